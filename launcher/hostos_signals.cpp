// The end signals of the launcher's process: noted, and a poll woken by
// them (and by SIGCHLD) through a pipe.
#include "launcher/hostos.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace launcher {

namespace {

// The end signals and SIGCHLD wake a poll through this pipe.
int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t firstEnd = 0, endCount = 0, lastEnd = 0;

void Noted(int sig) {
    const int saved = errno;
    if (sig != SIGCHLD) {
        if (!firstEnd) firstEnd = sig;
        lastEnd = sig;
        endCount = endCount + 1;
    }
    const char byte = static_cast<char>(sig);
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
    errno = saved;
}

void DrainWakeInternal() {
    char buf[64];
    while (wakeRead >= 0 && read(wakeRead, buf, sizeof buf) > 0) {
    }
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = sig == SIGCHLD ? SA_NOCLDSTOP : 0;
    sigaction(sig, &sa, nullptr);
}

} // namespace

void CatchEndSignals() {
    if (wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) wakeRead = fds[0], wakeWrite = fds[1];
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) Handle(sig, Noted);
    signal(SIGPIPE, SIG_IGN);
}

int EndSignal() {
    return firstEnd;
}

int EndSignalCount() {
    return endCount;
}

int LastEndSignal() {
    return lastEnd;
}

int WakeDescriptor() {
    return wakeRead;
}

void DrainWake() {
    DrainWakeInternal();
}

} // namespace launcher
