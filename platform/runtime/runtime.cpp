#include "platform/runtime/runtime.h"

#include "platform/runtime/dos.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace pc {

ExitProcType ExitProc = nullptr;
int ExitCode = 0;
bool ErrorAddrSet = false;
CodeAddress ErrorAddr;
int InOutRes = 0;
bool IoChecking = true;

namespace {

// The unwinding that carries a Halt to the exit chain. Deliberately not
// derived from std::exception, so nothing catches it by accident.
struct HaltUnwind {};

volatile sig_atomic_t breakFlag = 0;
volatile sig_atomic_t hangUpFlag = 0;
bool haltInProgress = false;
EndOfProgramHook endOfProgram = nullptr;
void (*finalExitStep)() = nullptr;
int wakePipe[2] = {-1, -1};

// A byte into the wake pipe; a full pipe has its byte already.
void WakeWaits() {
    if (wakePipe[1] < 0) return;
    const int saved = errno;
    const char byte = 1;
    (void)!write(wakePipe[1], &byte, 1);
    errno = saved;
}

extern "C" void OnBreakSignal(int) {
    breakFlag = 1;
    WakeWaits();
}

// A hang-up sent by a program (the BBS, the launcher) says that the caller
// is gone. The kernel's, when a terminal hangs up, is left to whatever reads
// that terminal: the caller's link sees its end there, the sysop's display
// its own.
extern "C" void OnHangUpSignal(int, siginfo_t* info, void*) {
    if (!info || info->si_code != SI_KERNEL) hangUpFlag = 1;
    WakeWaits();
}

void HandleSignal(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocking wait returns and sees the signal
    sigaction(signal, &sa, nullptr);
}

void HandleHangUp() {
    struct sigaction sa {};
    sa.sa_sigaction = OnHangUpSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO; // no SA_RESTART, as above
    sigaction(SIGHUP, &sa, nullptr);
}

void BreakOnSignal(int signal) {
    HandleSignal(signal, OnBreakSignal);
}

void OpenWakePipe() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
}

extern "C" char __executable_start;

CodeAddress AddressOf(const void* returnAddress) {
    // The code address as an offset into the program image, shown in the
    // segment:offset shape of a real-mode program.
    auto base = reinterpret_cast<uintptr_t>(&__executable_start);
    auto at = reinterpret_cast<uintptr_t>(returnAddress);
    uintptr_t rel = at >= base ? at - base : at;
    CodeAddress a;
    a.segment = static_cast<uint16_t>(rel >> 16);
    a.offset = static_cast<uint16_t>(rel);
    return a;
}

[[noreturn]] void Unwind() {
    throw HaltUnwind{};
}

int Terminate() {
    haltInProgress = true;
    while (ExitProc) {
        ExitProcType p = ExitProc;
        ExitProc = nullptr;
        try {
            p();
        } catch (const HaltUnwind&) {
            // A halt inside an exit procedure: its code stands, the rest
            // of the chain still runs.
        }
    }
    if (void (*step)() = finalExitStep) {
        finalExitStep = nullptr;
        try {
            step();
        } catch (const HaltUnwind&) {
        }
    }
    char message[64];
    if (ErrorAddrSet)
        std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.", ExitCode & 0xFF,
                      ErrorAddr.segment, ErrorAddr.offset);
    if (endOfProgram)
        endOfProgram(ErrorAddrSet ? message : nullptr);
    else if (ErrorAddrSet)
        std::printf("%s\n", message);
    std::fflush(stdout);
    haltInProgress = false;
    int code = ExitCode & 0xFF;
    return code;
}

int RunBody(void (*body)()) {
    ExitCode = ExitNormal;
    ErrorAddrSet = false;
    InOutRes = 0;
    try {
        body();
        ExitCode = ExitNormal;
    } catch (const HaltUnwind&) {
    }
    return Terminate();
}

} // namespace

void Halt(int code) {
    ExitCode = code;
    ErrorAddrSet = false;
    Unwind();
}

__attribute__((noinline)) void RunError(int code) {
    ExitCode = code;
    ErrorAddrSet = true;
    ErrorAddr = AddressOf(__builtin_return_address(0));
    Unwind();
}

int DosErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return ioFileNotFound;
    case ENOTDIR: return ioPathNotFound;
    case ENAMETOOLONG: return ioPathNotFound;
    case ELOOP: return ioPathNotFound;
    case EMFILE:
    case ENFILE: return ioTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY: return ioAccessDenied;
    case EBADF: return ioInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ioDiskFull;
    case ENXIO:
    case ENODEV: return ioInvalidDrive;
    case EIO: return ioHardwareFailure;
    default: return ioAccessDenied;
    }
}

int IOResult() {
    int r = InOutRes;
    InOutRes = 0;
    return r;
}

__attribute__((noinline)) void SetIoResult(int code) {
    if (code == 0) return;
    InOutRes = code;
    if (IoChecking) {
        InOutRes = 0;
        ExitCode = code;
        ErrorAddrSet = true;
        ErrorAddr = AddressOf(__builtin_return_address(0));
        Unwind();
    }
}

void SetEndOfProgramHook(EndOfProgramHook hook) {
    endOfProgram = hook;
}

void SetFinalExitStep(void (*step)()) {
    finalExitStep = step;
}

void RaiseBreak() {
    breakFlag = 1;
}

bool HangUpSeen() {
    return hangUpFlag != 0;
}

void SetHangUpSeen(bool seen) {
    hangUpFlag = seen ? 1 : 0;
}

void BreakOnHangUp() {
    BreakOnSignal(SIGHUP);
}

int SignalWakeFd() {
    return wakePipe[0];
}

void DrainSignalWake() {
    if (wakePipe[0] < 0) return;
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
}

void CheckBreak() {
    if (breakFlag && !haltInProgress) {
        breakFlag = 0;
        Halt(ExitBreak);
    }
}

int RunProgram(int argc, char** argv, void (*main)()) {
    SetArgs(argc, argv);
    OpenWakePipe();
    std::signal(SIGPIPE, SIG_IGN);
    BreakOnSignal(SIGINT);
    BreakOnSignal(SIGTERM);
    // A hang-up does not kill the program: the caller's link sees it as a
    // lost carrier, and the door ends as it does then.
    HandleHangUp();
    return RunBody(main);
}

int RunAsProgram(void (*body)()) {
    breakFlag = 0;
    return RunBody(body);
}

} // namespace pc
