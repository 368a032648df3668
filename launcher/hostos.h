// The launcher's few Linux services behind a narrow interface, so that the
// choice of the caller's link and the refusals can be tested with fakes:
// what an inherited descriptor is, where a refusal is told, the process's
// environment, and running the door as a child process.
#pragma once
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
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir, std::string& message);

// This process's environment, "NAME=value" each.
std::vector<std::string> ProcessEnvironment();

// The directory this program was started from (its real location, links
// resolved), without a trailing slash.
std::string OwnDirectory();

} // namespace launcher
