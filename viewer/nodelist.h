// vexview without a node: the running doors of this machine, one line each.
#pragma once
#include <string>
#include <vector>

namespace viewer {

struct NodeLine {
    std::string node, caller, minutesLeft, activity;
};

// Asks every door with a socket in the run directory for its status; a
// socket nobody answers on (a door that was killed) is left out. False when
// the run directory cannot be read (why says so).
bool RunningNodes(const std::string& dir, std::vector<NodeLine>& nodes, std::string& why);
// The table as printed.
std::string FormatNodes(const std::vector<NodeLine>& nodes);

} // namespace viewer
