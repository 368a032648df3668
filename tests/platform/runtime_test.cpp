// The exit chain, halts inside exit procedures, run-time errors, the I/O
// check and the signals.
#include "platform/pc/idle.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string trace;
pc::ExitProcType savedA, savedB;

void ExitA() {
    pc::ExitProc = savedA;
    trace += "A" + std::to_string(pc::ExitCode);
}
void ExitB() {
    pc::ExitProc = savedB;
    trace += "B" + std::to_string(pc::ExitCode);
    pc::Halt(pc::ExitHungUp); // as a hang-up inside the door's exit routine does
    trace += "never";
}
void InstallBoth() {
    savedA = pc::ExitProc;
    pc::ExitProc = ExitA;
    savedB = pc::ExitProc;
    pc::ExitProc = ExitB;
}

TEST(ExitChain, NewestFirstAndHaltInsideChangesTheCode) {
    trace.clear();
    int code = pc::RunAsProgram([] {
        InstallBoth();
        pc::Halt(pc::ExitTimeUp);
    });
    EXPECT_EQ(trace, "B2A10");
    EXPECT_EQ(code, pc::ExitHungUp);
    EXPECT_EQ(pc::ExitProc, nullptr);
}

TEST(ExitChain, ReturningFromMainIsExitCodeZero) {
    trace.clear();
    int code = pc::RunAsProgram([] {
        savedA = pc::ExitProc;
        pc::ExitProc = ExitA;
    });
    EXPECT_EQ(trace, "A0");
    EXPECT_EQ(code, pc::ExitNormal);
}

TEST(RunError, SetsCodeAndAddressAndPrintsTheMessage) {
    testing::internal::CaptureStdout();
    int code = pc::RunAsProgram([] { pc::RunError(204); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 204);
    EXPECT_TRUE(pc::ErrorAddrSet);
    ASSERT_EQ(out.size(), std::string("Runtime error 204 at 0000:0000.\n").size()) << out;
    EXPECT_EQ(out.substr(0, 21), "Runtime error 204 at ");
    EXPECT_EQ(out[25], ':');
}

TEST(IoCheck, CheckedOpenInAMissingDirectoryIsRunTimeError3) {
    testing::internal::CaptureStdout();
    int code = pc::RunAsProgram([] {
        pc::FileRec f;
        pc::Assign(f, "/nonexistent-dir-vex/none.dat");
        pc::Reset(f, 1);
    });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 3); // the directory is missing: path not found
    EXPECT_NE(out.find("Runtime error 003"), std::string::npos);
}

TEST(IoCheck, UncheckedFailureWaitsForIOResultAndBlocksLaterOperations) {
    int code = pc::RunAsProgram([] {
        pc::IoCheckOff off;
        pc::FileRec f;
        pc::Assign(f, "/tmp/vex-missing-file-for-test.dat");
        pc::Reset(f, 1);
        pc::Close(f); // skipped: the failure was not read yet
        EXPECT_EQ(pc::IOResult(), 2);
        EXPECT_EQ(pc::IOResult(), 0);
        pc::Close(f);
        EXPECT_EQ(pc::IOResult(), 103); // not open
    });
    EXPECT_EQ(code, pc::ExitNormal);
}

TEST(Break, RaisedBreakEndsWith255AtTheNextCheck) {
    trace.clear();
    int code = pc::RunAsProgram([] {
        savedA = pc::ExitProc;
        pc::ExitProc = ExitA;
        pc::RaiseBreak();
        pc::CheckBreak();
        trace += "never";
    });
    EXPECT_EQ(code, pc::ExitBreak);
    EXPECT_EQ(trace, "A255");
}

TEST(ErrnoMapping, CommonErrorsGetTheirDosNumbers) {
    struct Case {
        int err, dos;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EROFS, 5}, {ENOSPC, 101}};
    for (auto c : cases) EXPECT_EQ(pc::DosErrorFromErrno(c.err), c.dos) << c.err;
}

} // namespace

namespace {

int childExit = -1;

TEST(ChildProgram, CtrlCAtTheTerminalWhileAChildRunsIsTheChildsOnly) {
    // The child interrupts its parent as a terminal's Ctrl-C would reach
    // the whole foreground group; the door must not take it as Ctrl-Break:
    // the break check after the child finds nothing to end the program for.
    static char name[] = "runtime_test";
    static char* argv[] = {name, nullptr};
    int code = pc::RunProgram(1, argv, [] {
        pc::Exec("/bin/sh", "/C kill -INT $PPID; exit 3");
        childExit = pc::DosExitCode();
        pc::CheckBreak();
    });
    EXPECT_EQ(code, pc::ExitNormal);
    EXPECT_EQ(childExit, 3);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

namespace {

int64_t waitedMs[2] = {-1, -1};
bool hungUp = false;

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A hang-up is noted, not fatal, and ends a wait at once: one that came
// before the wait began as well as one that comes while it blocks.
TEST(HangUp, IsNotedAndEndsAWaitAtOnce) {
    static char name[] = "runtime_test";
    static char* argv[] = {name, nullptr};
    pc::SetHangUpSeen(false);
    int code = pc::RunProgram(1, argv, [] {
        raise(SIGHUP);
        int64_t start = SteadyMs();
        pc::Idle(3000);
        waitedMs[0] = SteadyMs() - start;
        hungUp = pc::HangUpSeen();

        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            usleep(200000);
            kill(parent, SIGHUP);
            _exit(0);
        }
        start = SteadyMs();
        pc::Idle(3000);
        waitedMs[1] = SteadyMs() - start;
        waitpid(child, nullptr, 0);
    });
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    pc::SetHangUpSeen(false);
    EXPECT_EQ(code, pc::ExitNormal);
    EXPECT_TRUE(hungUp);
    EXPECT_LT(waitedMs[0], 100);
    EXPECT_GE(waitedMs[1], 150);
    EXPECT_LT(waitedMs[1], 1000);
}

} // namespace
