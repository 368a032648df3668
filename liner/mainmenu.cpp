#include "liner/mainmenu.h"

#include "console/consolestate.h"
#include "console/readdoorkey.h"
#include "console/statuspage.h"
#include "directvideo/directvideo.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/keywait.h"
#include "kit/terminal/showfile.h"
#include "kit/terminal/supervision.h"
#include "liner/leave.h"
#include "liner/linerstate.h"
#include "liner/notice.h"
#include "liner/pager.h"
#include "liner/screenpos.h"
#include "liner/wall.h"
#include "liner/wallsave.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "records/safetext.h"
#include "records/textfit.h"

#include <algorithm>
#include <string>

namespace liner {

namespace {

void DrawItem(int item, bool highlighted) {
    if (item < 0 || item > MenuTextCount) return;
    const int entry = item == 0 ? 1 : item; // OptionPos entry and text, 1-based
    uint8_t foreground, background = 0;
    if (item == 0) {
        foreground = 8;
        if (highlighted) background = Lo8(Config.BackgroundBar);
    } else if (highlighted) {
        foreground = Lo8(Config.ForegroundBar);
        background = Lo8(Config.BackgroundBar);
    } else {
        foreground = Lo8(Config.Foreground);
    }
    MoveTo(Config.XPos[OptionPos + entry - 1], Config.YPos[OptionPos + entry - 1]);
    // vexline.cfg may have been made by hand: its texts are shown as the
    // wall's names are, controls as stand-ins and whole colour codes kept.
    kit::WriteColor(background, foreground, 0, SafeNameText((Config.*MenuTexts[entry - 1]).view()));
}

// Item 1 is drawn dark grey (item 0) once the caller's line is spent.
int FirstItem() {
    return LinerState.AddAllowed ? 1 : 0;
}

void ClearPromptBar() {
    MoveTo(Config.XPos[LightbarPos], Config.YPos[LightbarPos]);
    kit::WriteColor(0, Lo8(Config.Foreground), 0, std::string(80, ' '));
    MoveTo(Config.XPos[LightbarPos], Config.YPos[LightbarPos]);
}

// The door's key without its extended flag: the menus look at the byte
// only, so the cursor keys' scan codes and the same letters "K" and "M"
// typed by the caller move alike.
char ReadKey() {
    bool extended = false;
    return console::ReadDoorKey(extended);
}

// A two-option sub-menu on the prompt bar (options first and first + 1):
// left and right move, Esc leaves the door, Enter returns the choice 1 or 2.
int SubMenu(int first, int16_t& choice) {
    HighlightItem(first);
    PlainItem(first + 1);
    choice = 1;
    for (;;) {
        char key = ReadKey();
        if (key == pc::ScanLeft || key == pc::ScanRight) {
            choice = static_cast<int16_t>(choice + (key == pc::ScanLeft ? -1 : 1));
            if (choice < 1) choice = 2;
            if (choice > 2) choice = 1;
            if (choice == 1) {
                HighlightItem(first);
                PlainItem(first + 1);
            } else {
                PlainItem(first);
                HighlightItem(first + 1);
            }
        } else if (key == pc::KeyEsc) {
            LeaveDoor();
        } else if (key == pc::KeyEnter) {
            return choice;
        }
    }
}

// A spent "Add a line" says why it does nothing. A line that could not be
// saved stays in the save choice until it is saved or given up; a line the
// wall refused lets the caller add another.
void AddALine() {
    if (!LinerState.AddAllowed) {
        Notice(SpentLineText, Lo8(Config.Foreground));
        ParkMenuCursor();
        return;
    }
    if (!MaySign(DoorExitInfo.Name.view())) return;
    ClearPromptBar();
    if (SubMenu(4, LinerState.SignChoice) == 1)
        LinerState.SignWithName = true;
    else
        LinerState.SignWithHandle = true;
    if (LinerState.SignWithHandle && !MaySign(DoorExitInfo.Handle.view())) return;
    AddLine();
    do {
        ClearPromptBar();
        if (SubMenu(6, LinerState.SaveChoice) == 2) LeaveDoor();
        if (LinerState.NewEntry.Line.empty()) LeaveDoor();
    } while (!SaveNewLine() && !LinerState.AddAllowed);
    console::RestartPending = true;
}

} // namespace

void HighlightItem(int item) {
    DrawItem(item, true);
}
void PlainItem(int item) {
    DrawItem(item, false);
}

void ParkMenuCursor() {
    const int entry = OptionPos + 2; // item 3, the last one drawn
    const int width = static_cast<int>(WithoutColorCodes(Config.QuitText.view()).size());
    const int column = Config.XPos[entry] + width;
    MoveTo(std::min(column, 80), Config.YPos[entry]);
}

bool SysopAddsALine() {
    // The caller's name as the drop-file reader read it: the kit's copy.
    if (kit::DoorState.ExitInfo.Name.view() != ConfigRa.Sysop.view()) return false;
    LinerState.AddAllowed = true;
    console::RestartPending = true;
    LinerState.LastKey = pc::KeyEsc;
    return true;
}

void DrawMainMenu() {
    for (int item = 1; item <= 3; ++item) {
        int drawn = item == 1 ? FirstItem() : item;
        if (item == LinerState.MenuItem)
            HighlightItem(drawn);
        else
            PlainItem(drawn);
    }
}

// The help screen's prompt plays until a key comes from either side; the key
// is dropped. The animation is a key wait of its own: the inactivity
// allowance starts afresh and runs down while it plays, and every frame's
// output watches the carrier and the time.
void ShowHelp() {
    kit::ClearScreen();
    kit::ShowFile("linehelp.ans", kit::DoorState.ProgramDir.view());
    pc::TextRec prompt;
    pc::Assign(prompt, kit::DoorState.ProgramDir.str() + "prompt.ans");
    pc::Reset(prompt);
    MoveTo(HelpPromptColumn, HelpPromptRow);
    console::ShowStatusPage(1);
    const uint8_t fg = Lo8(Config.Foreground);
    kit::RestartInactivity();
    {
        const kit::RaisedKeyWaiting waiting;
        do {
            std::string line;
            pc::ReadLn(prompt, line);
            kit::WriteLnColor(0, fg, 0, line);
            kit::Delay(HelpFrameMs);
            MoveTo(HelpPromptColumn, HelpPromptRow);
            if (line.empty()) pc::Reset(prompt);
        } while (!dv::DosKeyWaiting() && !kit::CharWaiting());
    }
    pc::Close(prompt);
    if (dv::DosKeyWaiting()) {
        if (pc::ReadKey() == 0) pc::ReadKey(); // an extended key is two reads
    } else {
        bool extended = false;
        console::ReadCallerKey(extended); // a cursor key's sequence whole
    }
    LinerState.MenuItem = 0;
    LinerState.LastKey = 0;
    console::RestartPending = true;
}

namespace {

// The history's pages; Esc there brings the main screen back whole.
void ShowHistoryPages() {
    ShowHistory();
    LinerState.LastKey = 0;
    console::RestartPending = true;
}

} // namespace

void MainMenu() {
    bool extended = false;
    LinerState.LastKey = console::ReadDoorKey(extended);
    if (!extended && (LinerState.LastKey == HistoryKey || LinerState.LastKey == 'H')) {
        ShowHistoryPages();
        return;
    }
    switch (LinerState.LastKey) {
    case GraveAccent: SysopAddsALine(); return;
    case pc::ScanLeft:
    case pc::ScanRight:
        LinerState.MenuItem = static_cast<int16_t>(LinerState.MenuItem +
                                                   (LinerState.LastKey == pc::ScanLeft ? -1 : 1));
        LinerState.LastKey = 0;
        if (LinerState.MenuItem < 1) LinerState.MenuItem = 3;
        if (LinerState.MenuItem > 3) LinerState.MenuItem = 1;
        DrawMainMenu();
        return;
    case pc::KeyEnter: break;
    default: return;
    }
    switch (LinerState.MenuItem) {
    case 1: AddALine(); break;
    case 2: ShowHelp(); break;
    case 3: LeaveDoor();
    default: break;
    }
}

} // namespace liner
