#include "liner/rundoor.h"

#include "console/cdplayer.h"
#include "console/consolestate.h"
#include "console/statuspage.h"
#include "console/swap.h"
#include "directvideo/directvideo.h"
#include "echo/doorecho.h"
#include "kit/context/dropfiles.h"
#include "kit/context/kitstartup.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/showfile.h"
#include "liner/exitreport.h"
#include "liner/haltnotice.h"
#include "liner/leave.h"
#include "liner/linerstate.h"
#include "liner/mainmenu.h"
#include "liner/notice.h"
#include "liner/plaindoor.h"
#include "liner/publishconsole.h"
#include "liner/screendump.h"
#include "liner/userdoes.h"
#include "liner/wall.h"
#include "liner/wallsave.h"
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/fossil/fossil.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/intr.h"
#include "platform/pc/keys.h"
#include "platform/pc/mscdex.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"

#include <cstdio>

namespace liner {

void ProbeDesqview() {
    pc::Registers r;
    r.ax = 0x2B01;
    r.cx = 0x4445; // "DESQ"
    r.dx = 0x5351;
    pc::MsDos(r);
    if (pc::Lo(r.ax) == 0xFF) return;
    pc::Registers v;
    v.ax = 0xFE00;
    v.es = pc::Mem(pc::BiosSeg, pc::BdaVideoMode) == 7 ? pc::MonoSeg : pc::ColorSeg;
    v.di = 0;
    pc::Intr(0x10, v);
}

void StartVexline() {
    // The run-time library and the local console: the PC's services, the
    // FOSSIL driver for the caller's link, the sysop's screen and keyboard.
    pc::InstallPcServices();
    pc::InstallFossilDriver();
    pc::DisplayChoice display;
    display.linkUsesStandardStreams = pc::FossilUsesStandardStreams();
    pc::StartDisplay(display);
    pc::InitTextConsole();
    ProbeDesqview();
    pc::InstallCdRomExtensions();
    console::CdInit();
    dv::InitDirectVideo();
    InstallFinalScreenDump(); // tests only: VEX_SCREEN_DUMP
    kit::StartKit();
    console::InitSwapper();
    InstallScreenDump(); // tests only: VEX_SCREEN_DUMP
}

namespace {

// The sysop's terminal was kept free because the caller's link could have
// been the program's standard streams (some port of the driver is). A local
// log-on talks to nobody, and a caller on a port with another link (COM1 on
// a serial device, the other ports on stdio) leaves them free as well: the
// terminal is the sysop's local screen after all.
bool TerminalIsFreeForLocalScreen() {
    if (!kit::TerminalState.LocalMode &&
        pc::FossilPortUsesStandardStreams(kit::TerminalState.ComPort))
        return false;
    return pc::ActiveDisplay() == pc::DisplayKind::Headless && pc::FossilUsesStandardStreams() &&
           pc::StandardStreamsAreTerminals();
}

// In a local log-on the sysop at the local keyboard is the caller: without a
// terminal for the local screen (and without a key script, as tests give)
// nobody could use the door or leave it, and it would wait for the caller's
// whole time. It ends at once instead, as when that terminal goes away.
void RequireLocalKeyboard() {
    if (!kit::TerminalState.LocalMode || pc::ActiveDisplay() != pc::DisplayKind::Headless ||
        pc::HeadlessKeysQueued() > 0)
        return;
    std::fprintf(stderr, "vexline: a local log-on (COM0 in DORINFO1.DEF) needs the sysop's "
                         "terminal for its screen and keys, and there is none: standard input "
                         "and output are not a usable terminal, and VEX_LOCAL_TTY names no "
                         "usable one. Ending.\n");
    pc::Halt(pc::ExitBreak);
}

} // namespace

void ClaimTerminalForLocalScreen() {
    static bool claimed = false;
    if (claimed) return;
    claimed = true;
    if (TerminalIsFreeForLocalScreen())
        pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Terminal));
    RequireLocalKeyboard();
}

void RunCycle() {
    ResetCycle();
    console::RestartPending = false;
    kit::DoorState.ExitHook = Trapexit;
    kit::DoorState.ThisNode = "001";
    kit::DoorState.DoorName = DoorTitle;
    kit::GetDorinfo();
    ClaimTerminalForLocalScreen();
    if (!kit::TerminalState.LocalMode && !kit::OpenComm()) {
        pc::ConWrite("\x07");
        pc::ConWriteLn("\xFE FOSSIL NOT LOCATED.");
        pc::Halt(0);
    }
    LoadFiles();
    SaveStore(DoorWallFiles(), StoreChange::Rewrite);
    WriteUserDoes(ActivityText);
    kit::ClearScreen();
    console::ShowStatusPage(1);
    // A caller without ANSI gets the door as lines, top to bottom.
    const bool plain = PlainCaller();
    if (plain) {
        DrawPlainScreen();
    } else {
        kit::ShowFile("vexline.ans", kit::DoorState.ProgramDir.view());
        DrawMainMenu();
        // The files were read at the start of the cycle and the wall again
        // by its save: the wall is drawn as that save found it.
        DrawSlots(LinerStore, false);
        ParkMenuCursor();
    }
    // The console is shared for viewers once the caller's first screen has
    // gone to the line: setting up the share's socket does not hold it up.
    pc::Idle(0);
    PublishConsole();
    do {
        if (plain)
            PlainMainMenuKey();
        else
            MainMenu();
    } while (LinerState.LastKey != pc::KeyEsc && !console::RestartPending);
}

void RunDoor() {
    LinerState.AddAllowed = true;
    do {
        RunCycle();
    } while (console::RestartPending);
    LeaveDoor();
}

void VexlineMain() {
    StartVexline();
    InstallHaltNotice();
    WatchCallerDuringStoreWaits();
    const pc::UtcReading now = pc::TheClock().Utc();
    echo::TakeInAtStart(now.seconds, now.offsetMinutes);
    LinerStateDefaults();
    RunDoor();
}

} // namespace liner
