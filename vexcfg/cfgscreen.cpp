#include "vexcfg/cfgscreen.h"

#include "directvideo/directvideo.h"
#include "platform/display/textcon.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "vexcfg/cfgform.h"
#include "vexcfg/cfgstate.h"

#include <charconv>
#include <cstring>

namespace vexcfg {

namespace {

void SetCursorShape(uint16_t shape) {
    pc::Registers r;
    r.ax = 0x0100;
    r.cx = shape;
    pc::Intr(0x10, r);
}

uint8_t Low(int16_t v) {
    return static_cast<uint8_t>(v);
}

void ShowNumber(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
                int16_t value) {
    dv::WriteColorAt(column, row, foreground, background, NumberText(value).view());
}

} // namespace

pc::PString<6> NumberText(int16_t value) {
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int>(value));
    return pc::PString<6>(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

std::string_view MacrosText(uint8_t value) {
    switch (value) {
    case 0: return "OFF";
    case 1: return "ON\xFA";
    default: return {};
    }
}

void PutText(uint8_t column, uint8_t row, std::string_view text) {
    uint16_t ofs =
        static_cast<uint16_t>(dv::DirectVideo.PageOffset + (row - 1) * 160 + (column - 1) * 2);
    uint8_t attr = pc::TextConsole.TextAttr;
    for (char ch : text) {
        pc::SetMemW(dv::DirectVideo.VideoSeg, ofs,
                    static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(ch)));
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void DrawForm() {
    dv::WaitRetrace();
    std::memcpy(&pc::Mem(pc::ColorSeg, 0), CfgForm, FormBytes);
    for (int i = 0; i < liner::MenuTextCount; ++i)
        dv::WriteColorAt(19, static_cast<uint8_t>(6 + i), 7, 0,
                         (Config.*liner::MenuTexts[i]).view());
    for (int k = 0; k < liner::PositionCount; ++k) {
        auto row = static_cast<uint8_t>(6 + k);
        ShowNumber(69, row, 7, 0, Config.XPos[k]);
        ShowNumber(74, row, 7, 0, Config.YPos[k]);
    }
    ShowNumber(20, 15, Low(Config.ForegroundBar), 0, Config.ForegroundBar);
    ShowNumber(20, 16, Low(Config.ForegroundBar), Low(Config.BackgroundBar), Config.BackgroundBar);
    ShowNumber(20, 17, Low(Config.Foreground), 0, Config.Foreground);
    ShowNumber(46, 15, Low(Config.FirstColor), 0, Config.FirstColor);
    ShowNumber(46, 16, 7, 0, Config.LengthNames);
    ShowNumber(46, 17, 7, 0, Config.LengthLines);
    dv::WriteColorAt(46, 18, 7, 0, MacrosText(Config.MacrosOn));
    ShowNumber(46, 19, 7, 0, Config.MaxNumbers);
    dv::WaitRetrace();
}

void FieldCursor() {
    SetCursorShape(0x1F0D);
}
void NoCursor() {
    SetCursorShape(0x2000);
}

} // namespace vexcfg
