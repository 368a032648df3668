// The launcher's few Linux services behind a narrow interface, so that the
// choice of the caller's link and the refusals can be tested with fakes:
// what an inherited descriptor is, where a refusal is told, the process's
// environment, and running the door as a child process.
#pragma once
#include "launcher/rundoor.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher {

class Descriptors {
  public:
    virtual ~Descriptors() = default;
    // True when descriptor fd is open in this process.
    virtual bool IsOpen(int fd) const = 0;
    // What the descriptor refers to ("/dev/ttyS0", "socket:[1234]"), or "".
    virtual std::string Target(int fd) const = 0;
    // True when descriptors a and b are open on the same file (one terminal,
    // one socket, one pipe).
    virtual bool SameFile(int a, int b) const = 0;
};

// The real descriptors of this process.
const Descriptors& ProcessDescriptors();

// Where a refusal is told (refusal.h).
class Reporting {
  public:
    virtual ~Reporting() = default;
    virtual void StandardError(const std::string& text) = 0;
    // One entry in the system log (syslog, as vexline-launch, an error).
    virtual void SystemLog(const std::string& text) = 0;
    // Writes text to descriptor fd: a line of a few bytes, not waited on
    // for more than about a second.
    virtual void Write(int fd, const std::string& text) = 0;
    virtual void Pause(int ms) = 0;
};

// The real ones.
Reporting& ProcessReporting();

// Runs program with args (args[0] is its name) and the environment env in
// directory dir, waits for it and returns its exit code (128 + the signal
// when a signal ended it); -1 with message set when it could not start.
// Meanwhile SIGTERM and SIGHUP are passed on to it as SuperviseDoor does
// (a door that does not go on SIGHUP gets SIGTERM after 3 s, SIGKILL 5 s
// after that); Ctrl-C is the door's to handle.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir, std::string& message);

// This process's environment, "NAME=value" each.
std::vector<std::string> ProcessEnvironment();

// The directory this program was started from (its real location, links
// resolved), without a trailing slash.
std::string OwnDirectory();

} // namespace launcher

// --- The stand-alone telnet node's call (telnetcall.h) ---

namespace launcher {

// A lock that other calls see: the file at path (made, mode 0600, when it
// is not there; never through a symbolic link) locked without waiting. The
// descriptor while it is held (the lock ends with the last process that
// has it: this one and the guard it forks), LockBusy when another call
// holds it, LockFailed when the file cannot be made or locked.
constexpr int LockBusy = -1, LockFailed = -2;
int TakeLock(const std::string& path);
// Gives the lock up; with remove, the file goes first (while it is still
// held, so that nobody holds a lock on a file that is gone).
void GiveUpLock(int fd, const std::string& path, bool remove);

// The numeric address of descriptor fd's peer when it is a network socket,
// else "".
std::string PeerAddress(int fd);

// A private directory (mode 0700) that is made when missing, or one of this
// user's that is there (made private). False, with the reason, otherwise.
bool PrivateDirectory(const std::string& dir, std::string& why);
// A new directory of its own under parent, named prefix and six more
// characters; "" with the reason in why when it cannot be made.
std::string NewDirectory(const std::string& parent, const std::string& prefix, std::string& why);

// From now on SIGTERM, SIGHUP and SIGINT are noted rather than ending the
// program, and SIGPIPE is ignored; EndSignal is the first one noted (0:
// none yet), LastEndSignal the last, EndSignalCount how many came. The
// noted signals and SIGCHLD make WakeDescriptor readable (for a poll);
// DrainWake empties it.
void CatchEndSignals();
int EndSignal();
int LastEndSignal();
int EndSignalCount();
int WakeDescriptor();
void DrainWake();

// The caller's line during the node's prompt: the standard streams as a
// telnet connection (with utf8, of a UTF-8 terminal), through the FOSSIL
// driver's link. Texts are CP437.
class CallerLink {
  public:
    CallerLink();
    ~CallerLink();
    CallerLink(const CallerLink&) = delete;
    CallerLink& operator=(const CallerLink&) = delete;
    bool Open(bool utf8, std::string& error);
    void Send(const std::string& text);
    // The next byte the caller typed (telnet commands removed), or one of
    // these when none comes: the caller hung up; ms went by; an end signal.
    static constexpr int Gone = -1, TimedOut = -2, Ended = -3;
    int Next(int ms);
    // Sends what is queued (a second at most) and puts the line back as
    // the door will find it.
    void Close();

  private:
    struct State;
    State* state_;
};

// What the door's supervision does besides running it: prepare, in this
// process once the guard stands (the node's files); finish, at the end of
// the call, here or, when this process was killed, in the guard after the
// door has gone (the wall's count, the node directory's removal).
struct Supervision {
    std::function<bool(std::string& error)> prepare;
    std::function<void()> finish;
};

// Runs the door of command and waits for its end, so that no end of the
// call leaves the door running or the node's files behind:
// - a guard process (a fork of this one, without the caller's line) runs
//   finish when this process ends before saying it is done, after ending
//   the door (SIGTERM, SIGKILL after 5 s);
// - the door gets SIGTERM when this process ends (its parent-death signal);
// - SIGTERM or SIGINT here are passed on to the door as SIGTERM, SIGHUP as
//   SIGHUP, followed by SIGTERM after 3 s; a door still there 5 s after its
//   SIGTERM is killed.
// Returns the door's exit code (128 + the signal that ended it), or -1
// with error set when prepare failed or the door could not start; finish
// has run either way. CatchEndSignals must have run.
int SuperviseDoor(const DoorCommand& command, const Supervision& supervision, std::string& error);

} // namespace launcher
