// The launcher's few Linux services behind a narrow interface, so that the
// choice of the caller's link can be tested with a fake: what an inherited
// descriptor is, the process's environment, and running the door as a
// child process.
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
};

// The real descriptors of this process.
const Descriptors& ProcessDescriptors();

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
