// Backend selection and the render pacing shared by the backends.
#include "platform/display/display.h"

#include "platform/display/textcon.h"
#include "platform/runtime/runtime.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace pc {

namespace {

DisplayKind active = DisplayKind::Headless;
bool started = false;
bool atexitDone = false;
std::chrono::steady_clock::time_point lastRender;
PageWatcher pageWatcher = nullptr;

// The keyboard signals' handlers while the terminal is lent.
constexpr int KeyboardSignals[] = {SIGINT, SIGQUIT, SIGTSTP};
struct sigaction keptHandlers[std::size(KeyboardSignals)];
bool lent = false;

bool OnTerminal() {
    return started && active != DisplayKind::Headless;
}

const char* EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

bool StartOnDevice(const std::string& device, const char* term, std::string& why) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open " + device;
        return false;
    }
    if (!isatty(fd)) {
        close(fd);
        why = device + " is not a terminal";
        return false;
    }
    return detail::StartTerminalBackend(fd, fd, true, term, why);
}

// After the exit chain: the terminal goes back to the shell, and a run-time
// error message appears on it, where the sysop reads it.
void EndOfProgram(const char* message) {
    SetEndOfProgramHook(nullptr);
    if (!OnTerminal()) {
        if (message) std::printf("%s\n", message);
        return;
    }
    detail::StopTerminalBackend(message);
    started = false;
    active = DisplayKind::Headless;
}

// The backend of kind has started (the headless one is started here).
void Started(DisplayKind kind) {
    if (!atexitDone) {
        std::atexit(StopDisplay);
        atexitDone = true;
    }
    if (kind == DisplayKind::Headless)
        detail::StartHeadlessBackend();
    else
        SetEndOfProgramHook(EndOfProgram);
    // Long console output reaches the terminal at a bounded rate, not only
    // when the program next waits.
    SetOutputHook(MaybeRender);
    active = kind;
    started = true;
    lastRender = std::chrono::steady_clock::now();
}

} // namespace

DisplayKind ChooseDisplay(const DisplayChoice& choice, bool stdinIsTty, bool stdoutIsTty,
                          const char* localTty) {
    bool haveLocalTty = localTty && *localTty;
    switch (choice.kind) {
    case DisplayKind::Terminal:
    case DisplayKind::Headless: return choice.kind;
    case DisplayKind::Device:
        return !choice.device.empty() || haveLocalTty ? DisplayKind::Device : DisplayKind::Headless;
    case DisplayKind::Automatic: break;
    }
    if (stdinIsTty && stdoutIsTty && !choice.linkUsesStandardStreams) return DisplayKind::Terminal;
    if (haveLocalTty) return DisplayKind::Device;
    return DisplayKind::Headless;
}

bool StandardStreamsAreTerminals() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void StartDisplay(const DisplayChoice& choice) {
    StopDisplay();
    const char* localTty = std::getenv("VEX_LOCAL_TTY");
    DisplayKind kind = ChooseDisplay(choice, isatty(STDIN_FILENO), isatty(STDOUT_FILENO), localTty);
    std::string why;
    bool ok = false;
    if (kind == DisplayKind::Terminal) {
        const char* term = choice.termType.empty() ? nullptr : choice.termType.c_str();
        ok = detail::StartTerminalBackend(STDIN_FILENO, STDOUT_FILENO, false, term, why);
    } else if (kind == DisplayKind::Device) {
        std::string device = choice.device.empty() ? localTty : choice.device;
        std::string term =
            choice.termType.empty() ? EnvOr("VEX_LOCAL_TERM", EnvOr("TERM", "")) : choice.termType;
        ok = StartOnDevice(device, term.empty() ? nullptr : term.c_str(), why);
    }
    if (kind != DisplayKind::Headless && !ok) {
        std::fprintf(stderr, "Local display: %s; running without a local screen.\n", why.c_str());
        kind = DisplayKind::Headless;
    }
    Started(kind);
}

bool StartOwnTerminal(std::string& why) {
    StopDisplay();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        why = std::string(isatty(STDIN_FILENO) ? "standard output" : "standard input") +
              " is not a terminal";
        return false;
    }
    if (!detail::StartTerminalBackend(STDIN_FILENO, STDOUT_FILENO, false, nullptr, why))
        return false;
    Started(DisplayKind::Terminal);
    return true;
}

int SysopTerminalFd() {
    return ActiveDisplay() == DisplayKind::Device ? detail::TerminalFd() : -1;
}

void KeepScreenOnExit(bool keep) {
    detail::SetKeepScreen(keep);
}

void StopDisplay() {
    if (!started) return;
    if (active == DisplayKind::Headless) {
        detail::StopHeadlessBackend();
    } else {
        SetEndOfProgramHook(nullptr);
        detail::StopTerminalBackend();
    }
    started = false;
    active = DisplayKind::Headless;
}

DisplayKind ActiveDisplay() {
    return started ? active : DisplayKind::Headless;
}

void SetPageWatcher(PageWatcher watcher) {
    pageWatcher = watcher;
}

void RenderNow() {
    if (pageWatcher) pageWatcher();
    if (!OnTerminal()) return;
    lastRender = std::chrono::steady_clock::now();
    detail::RenderTerminal();
}

void MaybeRender() {
    if (!OnTerminal() && !pageWatcher) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastRender < std::chrono::milliseconds(DisplayFrameMs)) return;
    lastRender = now;
    if (pageWatcher) pageWatcher();
    if (OnTerminal()) detail::RenderTerminal();
}

void SuspendDisplay() {
    if (OnTerminal()) detail::SuspendTerminal();
}

void ResumeDisplay() {
    if (OnTerminal()) detail::ResumeTerminal();
}

void LendTerminal() {
    if (lent) return;
    lent = true;
    SuspendDisplay();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (size_t i = 0; i < std::size(KeyboardSignals); ++i)
        sigaction(KeyboardSignals[i], &ignore, &keptHandlers[i]);
}

void TakeTerminalBack() {
    if (!lent) return;
    lent = false;
    for (size_t i = 0; i < std::size(KeyboardSignals); ++i)
        sigaction(KeyboardSignals[i], &keptHandlers[i], nullptr);
    ResumeDisplay();
}

} // namespace pc
