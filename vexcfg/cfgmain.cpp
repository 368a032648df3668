#include "vexcfg/cfgmain.h"

#include "platform/display/textcon.h"
#include "platform/pc/intr.h"
#include "platform/pc/keys.h"
#include "vexcfg/cfgfields.h"
#include "vexcfg/cfgfile.h"
#include "vexcfg/cfgquit.h"
#include "vexcfg/cfgscreen.h"
#include "vexcfg/cfgstate.h"

namespace vexcfg {

namespace {

uint16_t startCursor = 0x0607;

void SaveStartCursor() {
    pc::Registers r;
    r.ax = 0x0300;
    pc::Intr(0x10, r);
    startCursor = r.cx;
}

// After every field: Esc as the last key ends the program.
void CheckEsc() {
    if (LastKey == pc::KeyEsc) SaveAndQuit();
}

void Number(const NumberField& field) {
    FieldCursor();
    StepNumber(field);
    CheckEsc();
}

} // namespace

void RestoreStartCursor() {
    pc::Registers r;
    r.ax = 0x0100;
    r.cx = startCursor;
    pc::Intr(0x10, r);
}

void FieldWalk() {
    for (;;) {
        for (int i = 1; i <= liner::MenuTextCount; ++i) {
            FieldCursor();
            EditCfgText(19, static_cast<uint8_t>(5 + i), i);
            CheckEsc();
        }
        for (const NumberField& f : PositionFields) Number(f);
        Number(ForegroundBarField);
        Number(BackgroundBarField);
        pc::TextBackground(0);
        Number(ForegroundField);
        Number(FirstColorField);
        pc::TextColor(7);
        Number(LengthNamesField);
        pc::TextColor(7);
        Number(LengthLinesField);
        FieldCursor();
        Config.MacrosOn = ToggleField(46, 18);
        CheckEsc();
        Number(MaxNumbersField);
    }
}

void VexCfgMain() {
    SaveStartCursor();
    LastKey = 0;
    LoadConfig();
    DrawForm();
    FieldWalk();
}

} // namespace vexcfg
