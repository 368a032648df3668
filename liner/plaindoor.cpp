#include "liner/plaindoor.h"

#include "console/consolestate.h"
#include "console/readdoorkey.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/state/textroutines.h"
#include "kit/terminal/dooroutput.h"
#include "liner/leave.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "liner/macros.h"
#include "liner/mainmenu.h"
#include "liner/notice.h"
#include "liner/pager.h"
#include "liner/plainline.h"
#include "liner/plainmenu.h"
#include "liner/wall.h"
#include "liner/wallsave.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "records/safetext.h"
#include "records/textfit.h"

#include <string>

namespace liner {

namespace {

uint8_t Foreground() {
    return Lo8(Config.Foreground);
}

void Line(uint8_t foreground, std::string_view text) {
    kit::WriteLnColor(0, foreground, 0, text);
}

// The new entry: made from the first free slot (a full wall scrolls in
// memory; the save scrolls the wall on disk), the signature, the typed line.
void PlaceNewLine() {
    int slot = FirstFreeSlot(LinerStore);
    if (slot == 0) {
        ScrollSlots(LinerStore);
        slot = SlotCount;
    }
    LinerState.NewSlot = static_cast<int16_t>(slot);
    LinerState.WallRow = static_cast<int16_t>(slot);
    LinerState.NewEntry = SlotEntry(LinerStore, slot);
    WallEntry& entry = LinerState.NewEntry;
    entry.Name = SafeNameText(LinerState.SignWithName ? DoorExitInfo.Name.view()
                                                      : DoorExitInfo.Handle.view());
    entry.Line = "";
    const std::string text = PlainEditLine(Lo8(Config.LengthLines));
    LinerState.EditBuffer = text;
    LinerState.AddAllowed = false;
    entry.Line = text;
}

// Add a line: sign, type, save; Esc and Abort leave the door, a line that
// could not be saved stays in the save choice, and a line the wall refused
// lets the caller add another.
void PlainAddALine() {
    if (!LinerState.AddAllowed) {
        Notice(SpentLineText, Foreground());
        kit::WriteColor(0, Foreground(), 0, PlainMainMenu().line);
        return;
    }
    if (!MaySign(DoorExitInfo.Name.view())) return;
    const int sign = AskPlain(PlainSignMenu());
    if (sign == 0) LeaveDoor();
    LinerState.SignChoice = static_cast<int16_t>(sign);
    LinerState.SignWithName = sign == 1;
    LinerState.SignWithHandle = sign == 2;
    if (LinerState.SignWithHandle && !MaySign(DoorExitInfo.Handle.view())) return;
    PlaceNewLine();
    for (;;) {
        const int save = AskPlain(PlainSaveMenu());
        if (save == 0 || save == 2) LeaveDoor();
        LinerState.SaveChoice = 1;
        if (LinerState.NewEntry.Line.empty()) LeaveDoor();
        if (SaveNewLine() || LinerState.AddAllowed) break;
    }
    console::RestartPending = true;
}

} // namespace

void DrawPlainWall() {
    LinerState.WallRow = 0;
    LinerState.CurrentColor = Config.FirstColor;
    uint8_t lastColor = 7;
    const size_t most = Lo8(Config.LengthLines);
    for (int k = 0; k < SlotCount && !LinerStore.Names[k].empty(); ++k) {
        const std::string name =
            SafeNameText(PadVisible(SafeNameText(LinerStore.Names[k].view()), WallNameWidth));
        kit::WriteColor(0, Foreground(), 0, name + "  ");
        DrawLine(LinerStore.Lines[k].view(), LinerStore.Colors[k].view(), most, lastColor);
        kit::WriteLnColor(0, 7, 0, "");
        LinerState.WallRow = static_cast<int16_t>(LinerState.WallRow + 1);
    }
    if (LinerState.WallRow == 0) Line(Foreground(), EmptyWallText);
}

void DrawPlainScreen() {
    Line(11, PlainTitle);
    Line(7, "");
    DrawPlainWall();
    Line(7, "");
    kit::WriteColor(0, Foreground(), 0, PlainMainMenu().line);
}

void PlainMainMenuKey() {
    bool extended = false;
    const char key = console::ReadDoorKey(extended);
    LinerState.LastKey = extended ? 0 : key;
    if (extended) return;
    // The cycle ends: the next screen, or the closing lines, on a fresh line.
    if (key == pc::KeyEsc || (key == GraveAccent && SysopAddsALine())) {
        kit::SendCrLf();
        return;
    }
    const PlainMenu menu = PlainMainMenu();
    const int item = PlainPick(menu, key);
    if (item == 0) return;
    EchoPlainChoice(menu, item);
    switch (item) {
    case 1: PlainAddALine(); break;
    case 2: ShowPlainHelp(); break;
    case 4:
        ShowHistory();
        LinerState.LastKey = 0;
        console::RestartPending = true;
        break;
    default: LeaveDoor();
    }
}

void ShowPlainHelp() {
    const PlainMenu main = PlainMainMenu(), sign = PlainSignMenu(), save = PlainSaveMenu();
    auto key = [](const PlainMenu& m, int option) {
        const PlainOption& o = m.options[option - 1];
        return std::string(1, o.key) + " (" + o.text + ")";
    };
    const uint8_t text = 7, head = 15, fg = Foreground();
    kit::ClearScreen();
    Line(11, "VEX-LINER HELP");
    Line(text, "");
    Line(text, "Hello " + kit::ProperCase(kit::DoorState.UserFirstName.view()) +
                   ", the wall shows the last thirteen lines that callers left.");
    Line(text, "You may add one line on every visit.");
    Line(text, "");
    Line(head, "Adding a line");
    Line(fg, "  1. Press " + key(main, 1) + " at the menu.");
    Line(fg, "  2. Sign it: " + key(sign, 1) + " or " + key(sign, 2) + ".");
    Line(fg, "  3. Type your line and press Enter; Backspace takes back the last letter.");
    Line(fg, "     A line holds at most " + std::to_string(Lo8(Config.LengthLines)) +
                 " characters and at most four digits.");
    Line(fg, "  4. Press " + key(save, 1) + ". " + save.options[1].text +
                 ", or Esc at any prompt, leaves the door");
    Line(fg, "     at once, and the line is not saved.");
    Line(text, "");
    Line(head, "Earlier lines");
    Line(fg, "  Press " + key(main, 4) + " at the menu to read every line saved, newest first;");
    Line(fg, "  N shows older lines, P newer ones, Esc brings you back to the wall.");
    if (Config.MacrosOn) {
        Line(text, "");
        Line(head, "Words that change for every reader");
        Line(fg, "  @NAME@ @HANDLE@ @FIRST@ @LAST@ @LOCATION@ @CALLS@  facts about the reader");
        Line(fg, "  @SECURITY@ @LEFT@ @TIME@ @DATE@ @VOICE@ @DATA@     and the moment");
        Line(fg, "  Write Hi @FIRST@! and every caller is greeted by name.");
    }
    Line(text, "");
    kit::WriteColor(0, text, 0,
                    "You have " + std::to_string(kit::TerminalState.TimeLeft) +
                        " minutes left. Any key takes you back to the wall.");
    bool extended = false;
    console::ReadDoorKey(extended);
    kit::SendCrLf(); // a teletype's form feed does not go back to column 1
    LinerState.MenuItem = 0;
    LinerState.LastKey = 0;
    console::RestartPending = true;
}

} // namespace liner
