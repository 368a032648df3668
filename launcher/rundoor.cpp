#include "launcher/rundoor.h"

#include "launcher/hostos.h"

#include <filesystem>

namespace launcher {

namespace fs = std::filesystem;

std::string FindDoor(const std::string& named, const std::string& ownDir,
                     const std::string& installed, std::string& error) {
    std::string door = named;
    std::error_code ec;
    if (door.empty())
        door = fs::exists(ownDir + "/vexline", ec) ? ownDir + "/vexline" : ownDir + "/" + installed;
    door = fs::absolute(door).lexically_normal().string();
    // The door's own place, through any links: its setting and its wall
    // are beside the program itself (/usr/bin/vexline links to the
    // package's door directory).
    if (const fs::path real = fs::canonical(door, ec); !ec) door = real.string();
    if (!fs::is_regular_file(door, ec)) {
        error = "the door program " + door + " is not there (--door)";
        return {};
    }
    return door;
}

DoorCommand DoorCommandFor(const std::string& door, int node,
                           const std::vector<std::string>& parameters,
                           const std::vector<std::string>& inherited, const std::string& ra,
                           const std::string& fossil, const std::string& nodeDir) {
    DoorCommand c;
    c.program = door;
    c.args = {door, std::to_string(node)};
    c.args.insert(c.args.end(), parameters.begin(), parameters.end());
    for (const std::string& var : inherited)
        if (var.rfind("RA=", 0) != 0 && var.rfind("VEX_FOSSIL=", 0) != 0) c.env.push_back(var);
    c.env.push_back("RA=" + ra);
    c.env.push_back("VEX_FOSSIL=" + fossil);
    c.dir = nodeDir;
    return c;
}

DoorRun RunDoor(const DoorCommand& command, SteadyNow now) {
    DoorRun r;
    const auto started = now();
    r.code = RunProgram(command.program, command.args, command.env, command.dir, r.error);
    if (r.code < 0) return r;
    r.minutesSpent =
        static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(now() - started).count());
    r.ok = true;
    return r;
}

} // namespace launcher
