// The sysop's local screen and keyboard.
//
// The local screen is the visible 80 x 25 page of text video memory (the
// mode, segment, page and cursor of CurrentVideo in bios.h); the programs
// write into video memory and never into the terminal. A display backend
// shows that page and feeds the sysop's keys into the BIOS keyboard buffer,
// as the keyboard interrupt of a PC does:
//
// - the terminal backend (ncursesw) on the program's own terminal or on a
//   named terminal device: it renders the page when the program is about to
//   wait (the idle hook) and, during long output, whenever MaybeRender finds
//   that DisplayFrameMs have passed; it reads the terminal's bytes itself and
//   decodes them into PC keys (keydecode.h). Ctrl-C typed on it is
//   Ctrl-Break (RaiseBreak), not a key.
// - the headless backend: no terminal at all; video memory is kept as
//   always, and keys come from a script (the Headless* functions below, or
//   the variable VEX_HEADLESS_KEYS).
//
// The terminal is put back (endwin) at the end of the program: the terminal
// backend is the run-time's end-of-program hook, which gives the terminal
// back after the exit chain and then writes the run-time error message, if
// any, on it; and StartDisplay registers StopDisplay with atexit for ends
// that do not pass through the run-time. Calling StopDisplay earlier is
// allowed and harmless.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

enum class DisplayKind {
    Automatic, // choose as ChooseDisplay says
    Terminal,  // the program's own terminal (standard input and output)
    Device,    // a terminal device such as /dev/pts/3 or /dev/tty2
    Headless,  // no terminal
};

struct DisplayChoice {
    DisplayChoice(DisplayKind k = DisplayKind::Automatic) : kind(k) {}
    DisplayKind kind;
    // For Automatic: true when the caller's link runs over the program's
    // standard streams (the FOSSIL driver's FossilUsesStandardStreams()), so
    // that the terminal on them belongs to the caller.
    bool linkUsesStandardStreams = false;
    // For Device: the device; empty takes the variable VEX_LOCAL_TTY.
    std::string device;
    // The terminal type; empty takes VEX_LOCAL_TERM for a device, then TERM.
    std::string termType;
};

// The backend that StartDisplay takes for a choice: Terminal when standard
// input and output are terminals not taken by the caller's link, else
// Device when localTty (VEX_LOCAL_TTY) names one, else Headless. Explicit
// kinds are kept, except a Device without a device name, which is Headless.
DisplayKind ChooseDisplay(const DisplayChoice& choice, bool stdinIsTty, bool stdoutIsTty,
                          const char* localTty);

// True when the program's standard input and output are both terminals.
bool StandardStreamsAreTerminals();

// Starts the chosen backend (stopping one already running). A terminal that
// cannot be used (a dumb terminal, a device that does not open) gives a
// message on standard error and the headless backend. A terminal type that
// terminfo does not know is replaced by xterm-256color, else vt100, with a
// note on standard error.
void StartDisplay(const DisplayChoice& choice = {});
// For a program that cannot run without a terminal: starts the terminal
// backend on the program's own standard input and output, or nothing at all
// and returns false with the reason in why (they are not a terminal, or the
// terminal cannot be used).
bool StartOwnTerminal(std::string& why);
void StopDisplay();
// The backend running now; Headless when none was started.
DisplayKind ActiveDisplay();

// Brings the terminal up to date with video memory now.
void RenderNow();
// Renders when DisplayFrameMs have passed since the last rendering; cheap
// enough to be called for every character written.
void MaybeRender();
constexpr int DisplayFrameMs = 40;

// A second watcher of the page (the console share, consoleshare.h): called
// by RenderNow and, at the same bounded rate, by MaybeRender, whichever
// backend runs. nullptr removes it.
using PageWatcher = void (*)();
void SetPageWatcher(PageWatcher watcher);

// When the terminal backend stops, the rows above the cursor (a program's
// closing lines, its last report) are printed on the terminal it gives back,
// as a console keeps them. KeepScreenOnExit(false) leaves them out.
void KeepScreenOnExit(bool keep);

// The descriptor of the terminal device the sysop's screen is drawn on
// (the Device backend), -1 otherwise. For the Terminal backend the sysop's
// terminal is the program's own standard input and output.
int SysopTerminalFd();

// Gives the terminal back for a child program (normal modes, cursor shown)
// and takes it again afterwards with a full redraw. Nothing on headless.
void SuspendDisplay();
void ResumeDisplay();

// Lends the terminal to a program of another process that runs on it (a
// door's child program on a viewer's terminal): the display suspended as
// SuspendDisplay does, and the terminal's keyboard signals (interrupt,
// quit, stop) ignored by this program meanwhile, so that they reach only
// the program on it. TakeTerminalBack undoes both.
void LendTerminal();
void TakeTerminalBack();

// --- the headless backend's keyboard ------------------------------------------------
//
// Queued keys reach the BIOS keyboard buffer one at a time, when a program
// looks for a key (a key test, a key wait) and the buffer is empty: a patient
// typist, so that a program that empties the buffer loses no scripted key.
// The key 2E03h (Ctrl-C) raises Ctrl-Break instead, as on the terminal.
//
// Script syntax (HeadlessQueueScript and VEX_HEADLESS_KEYS; "@file" in the
// variable reads the script from that file): UTF-8 text is typed as it
// stands (translated to CP437, with the US keyboard's scan codes; a line
// break is Enter), and angle brackets hold a key name of KeyByName in
// keydecode.h ("<F1>", "<S-F1>", "<C-F1>", "<M-j>", "<PgUp>", "<Enter>",
// "<Esc>"), a key word in hexadecimal ("<0x3B00>"), "<lt>" for "<", or
// "<wait N>": the next key comes N milliseconds (on the program's clock)
// after the program has taken the previous one.

void HeadlessQueueKey(uint16_t key);
// CP437 text, each character with the scan code of its key.
void HeadlessQueueText(std::string_view cp437);
// Queues a script; on an error queues nothing, returns false and tells why.
bool HeadlessQueueScript(std::string_view script, std::string* error = nullptr);
size_t HeadlessKeysQueued(); // keys (not waits) still queued
void HeadlessClearKeys();
int HeadlessBellCount(); // bells sounded since the headless backend started

// --- entry points of the two backends (for display.cpp) ------------------------------
namespace detail {
// Starts ncurses on the descriptors; with ownsFds they are closed at the end.
// termType null takes TERM; an unknown type is replaced as StartDisplay says.
bool StartTerminalBackend(int inFd, int outFd, bool ownsFds, const char* termType,
                          std::string& why);
// Gives the terminal back; then writes message (when not null) on it.
void StopTerminalBackend(const char* message = nullptr);
void SetKeepScreen(bool keep);
int TerminalFd();
void RenderTerminal();
void SuspendTerminal();
void ResumeTerminal();
void StartHeadlessBackend();
void StopHeadlessBackend();
} // namespace detail

} // namespace pc
