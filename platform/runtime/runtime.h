// The program-ending machinery of the run-time library.
//
// Exit procedures form a chain: a part that wants to run code at the end
// saves ExitProc, puts its own procedure there, and its procedure puts the
// saved one back before it returns. Halt(code) sets ExitCode and runs the
// chain, newest first. A Halt raised inside an exit procedure ends that
// procedure, changes ExitCode and the remaining procedures still run.
// RunError(n) is a Halt that also sets ErrorAddr (a segment:offset code
// address); when ErrorAddr is still set after the chain, the run-time error
// message is printed.
//
// Halt never returns: it unwinds to RunProgram with a C++ exception that no
// code of the system catches.
#pragma once
#include <cstdint>

namespace pc {

using ExitProcType = void (*)();

struct CodeAddress {
    uint16_t segment = 0, offset = 0;
};

extern ExitProcType ExitProc;
extern int ExitCode;
extern bool ErrorAddrSet; // ErrorAddr <> nil
extern CodeAddress ErrorAddr;

// The exit codes the programs end with, one set for all of them: the door
// kit's ends, the swapper's when it cannot restore the door's memory, and
// Ctrl-Break. A run-time error ends with its error number instead.
enum ExitCodeValue : int {
    ExitNormal = 0, // a planned end, and the halting messages
    ExitCarrierLost = 1,
    ExitTimeUp = 2,
    ExitInactive = 3,
    ExitNoDorinfo = 4,           // DORINFO1.DEF missing
    ExitNoExitInfo = 5,          // EXITINFO.BBS missing
    ExitDirectoryError = 6,      // a directory cannot be read or entered
    ExitCannotSend = 7,          // the driver takes no character
    ExitHungUp = 10,             // the door hung up the line
    ExitEmsRestoreFailed = 253,  // swap-in: an EMS page cannot be mapped
    ExitFileRestoreFailed = 254, // swap-in: the swap file cannot be read back
    ExitBlockRegrowFailed = 255, // swap-in: the memory block cannot grow back
    ExitBreak = 255,             // Ctrl-Break
};

[[noreturn]] void Halt(int code);
[[noreturn]] void RunError(int code);

// The run-time error numbers of the I/O check.
enum IoError : int {
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioTooManyFiles = 4,
    ioAccessDenied = 5,
    ioInvalidHandle = 6,
    ioInvalidDrive = 15,
    ioNoMoreFiles = 18,
    ioReadPastEnd = 100,
    ioDiskFull = 101, // disk write error
    ioNotAssigned = 102,
    ioNotOpen = 103,
    ioNotOpenForInput = 104,
    ioNotOpenForOutput = 105,
    ioInvalidNumeric = 106,
    ioDiskReadError = 154,
    ioHardwareFailure = 162,
};

// Maps an errno value to the DOS run-time error number.
int DosErrorFromErrno(int err);

// The I/O check. Every file operation of the run-time library records its
// result in InOutRes. With checking on ({$I+}, the default) a failure is a
// run-time error at once; with checking off the program reads the result
// with IOResult, and until it does, further file operations do nothing.
extern int InOutRes;
extern bool IoChecking;
int IOResult();
// Records a failure of a file operation (0 = success).
void SetIoResult(int code);

// Turns the I/O check off for the lifetime of the object ({$I-} ... {$I+}).
class IoCheckOff {
  public:
    IoCheckOff() : saved_(IoChecking) { IoChecking = false; }
    ~IoCheckOff() { IoChecking = saved_; }
    IoCheckOff(const IoCheckOff&) = delete;
    IoCheckOff& operator=(const IoCheckOff&) = delete;

  private:
    bool saved_;
};

// Ctrl-Break: SIGINT and Ctrl-C typed at the local keyboard raise it;
// CheckBreak (called at every key read and idle wait) ends the program with
// exit code 255 as an ordinary end.
void RaiseBreak();
void CheckBreak();

// A hang-up (SIGHUP) that a program sends says that the caller is gone: a
// BBS sends it when its caller hangs up, also while it keeps the caller's
// terminal open, and the launcher passes it on. From start-up on it is
// noted (a blocking wait returns) and HangUpSeen is true from then on; the
// caller's link reports its carrier lost. The kernel's SIGHUP for a
// terminal that hung up only wakes the waits: what reads that terminal
// sees the hang-up itself.
bool HangUpSeen();
// For tests: as if SIGHUP had come, or had not.
void SetHangUpSeen(bool seen);

// From now on a hang-up of the program's terminal (SIGHUP) raises
// Ctrl-Break instead; a blocking wait returns and sees the break. For a
// program that has nothing to do once its terminal is gone.
void BreakOnHangUp();

// A descriptor that becomes readable when a signal above arrives (-1 before
// start-up), so that a wait in poll() cannot miss one that comes just before
// it blocks; DrainSignalWake empties it.
int SignalWakeFd();
void DrainSignalWake();

// Runs after the exit chain with the run-time error message ("Runtime error
// 002 at 0000:1A2B.", or nullptr when there is none). The display gives the
// terminal back here and shows the message where the sysop reads it; without
// a hook the message goes to standard output.
using EndOfProgramHook = void (*)(const char* message);
void SetEndOfProgramHook(EndOfProgramHook hook);

// One step that runs after the whole exit chain, when ExitCode is final (an
// exit procedure may still change it), before the end-of-program hook.
// Null: none.
void SetFinalExitStep(void (*step)());

// Start-up of a program: records argv, installs the signal handling (SIGINT
// and SIGTERM are Ctrl-Break, SIGHUP is noted as a hang-up, SIGPIPE is
// ignored: a failed write reports a lost caller itself), runs main, then
// the exit chain. Returns the exit code for main() to return.
int RunProgram(int argc, char** argv, void (*main)());

// For tests: runs body as a whole program would (exit chain included) and
// returns its exit code, without touching signals or argv.
int RunAsProgram(void (*body)());

} // namespace pc
