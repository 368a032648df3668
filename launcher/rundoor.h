// Running the door: which program, with what parameters and environment,
// in which directory; and how long it took.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace launcher {

// The door program: named (--door), else the vexline beside the launcher
// (a door directory made by install-door.sh), else the installed door
// (installed, relative to the launcher's directory ownDir). Absolute, with
// symbolic links resolved; "" with error set when it is not a regular file.
std::string FindDoor(const std::string& named, const std::string& ownDir,
                     const std::string& installed, std::string& error);

struct DoorCommand {
    std::string program;
    std::vector<std::string> args; // args[0] is the program
    std::vector<std::string> env;
    std::string dir;
};

// The door with the node number as its first parameter and the launcher's
// door parameters after it, in the node directory; its environment is the
// launcher's (inherited) with RA and VEX_FOSSIL set to ra and fossil.
DoorCommand DoorCommandFor(const std::string& door, int node,
                           const std::vector<std::string>& parameters,
                           const std::vector<std::string>& inherited, const std::string& ra,
                           const std::string& fossil, const std::string& nodeDir);

struct DoorRun {
    bool ok = false;
    int code = 0;         // the door's exit code (128 + the signal that ended it)
    int minutesSpent = 0; // whole minutes from start to end
    std::string error;    // when !ok: why it could not start
};

using SteadyNow = std::chrono::steady_clock::time_point (*)();

// Runs the door and waits for its end; now is the clock (a fake in tests).
DoorRun RunDoor(const DoorCommand& command, SteadyNow now = std::chrono::steady_clock::now);

} // namespace launcher
