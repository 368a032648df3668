// Running the door: as the launcher's child (RunProgram), or supervised
// with a guard for the telnet node's call (SuperviseDoor); both pass the end
// signals on and end a door that does not go.
#include "launcher/hostos.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms < 0 ? 0 : ms > 60000 ? 60000 : static_cast<int>(ms);
}

// Waits until pid (a process that is not a child of this one) has ended,
// at most ms; true when it has.
bool WaitGone(pid_t pid, int pidfd, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        while (true) {
            const int n = poll(&p, 1, MsUntil(deadline));
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }
    while (kill(pid, 0) == 0 || errno != ESRCH) {
        if (Clock::now() >= deadline) return false;
        usleep(50 * 1000);
    }
    return true;
}

// The guard: the node's process tells it the door's number ("D <pid>")
// and, at a clean end, "done". The end of its pipe without "done" means
// the node's process is gone: the door is ended and the call finished here.
[[noreturn]] void Guard(int pipeIn, const std::function<void()>& finish) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(sig, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    // The caller's line is not the guard's: the connection closes when the
    // node's process and the door are gone.
    if (int null = open("/dev/null", O_RDWR); null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        if (null > 1) close(null);
    }
    pid_t door = 0;
    int pidfd = -1;
    std::string said;
    char buf[64];
    while (true) {
        const ssize_t n = read(pipeIn, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = said.find('\n')) != std::string::npos; said.erase(0, end + 1)) {
            const std::string line = said.substr(0, end);
            if (line == "done") _exit(0);
            if (line.rfind("D ", 0) == 0) {
                door = static_cast<pid_t>(std::atoi(line.c_str() + 2));
                pidfd = static_cast<int>(syscall(SYS_pidfd_open, door, 0));
            }
        }
    }
    if (door > 0) {
        kill(door, SIGTERM);
        if (!WaitGone(door, pidfd, 5000)) {
            kill(door, SIGKILL);
            WaitGone(door, pidfd, 2000);
        }
    }
    finish();
    _exit(0);
}

void Tell(int fd, const std::string& text) {
    (void)!write(fd, text.data(), text.size());
}

// Waits for the door (a child), passing on the end signals noted
// meanwhile: SIGTERM and SIGINT as SIGTERM, SIGHUP as SIGHUP with SIGTERM
// after 3 s; a door still there 5 s after its SIGTERM is killed. Reaps the
// guard when it ends first. Returns the door's wait status.
int WaitDoor(pid_t door, pid_t guard) {
    int seen = 0, status = 0, next = 0;
    Clock::time_point escalateAt = Clock::time_point::max();
    while (true) {
        const pid_t got = waitpid(door, &status, WNOHANG);
        if (got == door) return status;
        if (got < 0 && errno != EINTR) return 0;
        if (guard > 0) waitpid(guard, nullptr, WNOHANG); // a killed guard leaves no zombie
        if (EndSignalCount() != seen) {
            seen = EndSignalCount();
            const bool hangUp = LastEndSignal() == SIGHUP && next != SIGKILL;
            kill(door, hangUp ? SIGHUP : SIGTERM);
            next = hangUp ? SIGTERM : SIGKILL;
            escalateAt = Clock::now() + std::chrono::seconds(hangUp ? 3 : 5);
        } else if (Clock::now() >= escalateAt) {
            kill(door, next);
            escalateAt =
                next == SIGTERM ? Clock::now() + std::chrono::seconds(5) : Clock::time_point::max();
            next = SIGKILL;
        }
        pollfd p{WakeDescriptor(), POLLIN, 0};
        poll(&p, WakeDescriptor() >= 0 ? 1 : 0,
             escalateAt == Clock::time_point::max() ? 1000 : MsUntil(escalateAt));
        DrainWake();
    }
}

int ExitCode(int status) {
    return WIFEXITED(status)     ? WEXITSTATUS(status)
           : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                 : -1;
}

} // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir, std::string& message) {
    // A pipe closed on exec tells the parent whether the door started.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        message = std::string("cannot start the door: ") + std::strerror(errno);
        return -1;
    }
    // A SIGTERM or SIGHUP the host sends from now on is meant for the door.
    CatchEndSignals();
    pid_t pid = fork();
    if (pid < 0) {
        message = std::string("cannot start the door: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD, SIGPIPE}) signal(sig, SIG_DFL);
        int err = 0;
        if (chdir(dir.c_str()) != 0) {
            err = errno;
        } else {
            std::vector<char*> argv, envp;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            err = errno;
        }
        const char stage = 0;
        (void)!write(report[1], &stage, 1);
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    char stage = 1;
    int err = 0;
    bool failed = read(report[0], &stage, 1) == 1 && read(report[0], &err, sizeof err) > 0;
    close(report[0]);
    // Ctrl-C at the terminal reaches the door too and is the door's to
    // handle; SIGTERM and SIGHUP are passed on. The launcher waits for the
    // door's end either way.
    signal(SIGINT, SIG_IGN);
    const int status = WaitDoor(pid, 0);
    if (failed) {
        message = "cannot run " + program + " in " + dir + ": " + std::strerror(err);
        return -1;
    }
    return ExitCode(status);
}

int SuperviseDoor(const DoorCommand& command, const Supervision& supervision, std::string& error) {
    int toGuard[2];
    if (pipe2(toGuard, O_CLOEXEC) != 0) {
        error = std::string("cannot start the call's guard: ") + std::strerror(errno);
        supervision.finish();
        return -1;
    }
    const pid_t guard = fork();
    if (guard < 0) {
        error = std::string("cannot start the call's guard: ") + std::strerror(errno);
        close(toGuard[0]);
        close(toGuard[1]);
        supervision.finish();
        return -1;
    }
    if (guard == 0) {
        close(toGuard[1]);
        Guard(toGuard[0], supervision.finish);
    }
    close(toGuard[0]);
    const int guardLine = toGuard[1];
    auto done = [&](int code) {
        supervision.finish();
        Tell(guardLine, "done\n");
        close(guardLine);
        return code;
    };
    if (!supervision.prepare(error)) return done(-1);

    const pid_t self = getpid();
    const pid_t door = fork();
    if (door < 0) {
        error = std::string("cannot start the door: ") + std::strerror(errno);
        return done(-1);
    }
    if (door == 0) {
        // The door goes when this process goes, however it goes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self) _exit(1);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD, SIGPIPE}) signal(sig, SIG_DFL);
        std::vector<char*> argv, envp;
        for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : command.env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (chdir(command.dir.c_str()) == 0)
            execve(command.program.c_str(), argv.data(), envp.data());
        std::fprintf(stderr, "vexline-launch: cannot run %s in %s: %s\n", command.program.c_str(),
                     command.dir.c_str(), std::strerror(errno));
        _exit(127);
    }
    Tell(guardLine, "D " + std::to_string(door) + "\n");

    const int code = ExitCode(WaitDoor(door, guard));
    return done(code);
}

} // namespace launcher
