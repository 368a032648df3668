#include "viewer/nodelist.h"

#include "platform/shareproto.h"
#include "platform/sharesocket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

namespace viewer {

namespace {

constexpr int AnswerMs = 1000;

bool AskStatus(const std::string& path, NodeLine& line) {
    int fd = pc::ConnectShare(path);
    if (fd < 0) return false;
    std::string hello;
    pc::share::AppendFrame(hello, pc::share::Frame::Hello, std::string(1, '\0'));
    bool ok = false;
    if (pc::SendShare(fd, hello)) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
        std::string in;
        pc::share::Message m;
        while (!ok && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int passed = -1;
            if (pc::ReceiveShare(fd, in, 4096, passed) <= 0) break;
            if (passed >= 0) close(passed);
            while (pc::share::TakeFrame(in, m))
                if (m.type == pc::share::Frame::Status) {
                    line = {pc::share::TextAt(m.payload, 0), pc::share::TextAt(m.payload, 1),
                            pc::share::TextAt(m.payload, 2), pc::share::TextAt(m.payload, 3)};
                    ok = true;
                }
        }
    }
    close(fd);
    return ok;
}

} // namespace

bool RunningNodes(const std::string& dir, std::vector<NodeLine>& nodes, std::string& why) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        if (errno == ENOENT) return true; // no door has run yet
        why = "cannot read " + dir + ": " + std::strerror(errno);
        return false;
    }
    closedir(d);
    for (const std::string& node : pc::ShareNodesIn(dir)) {
        NodeLine line;
        if (AskStatus(pc::ShareSocketPath(dir, node), line)) nodes.push_back(line);
    }
    return true;
}

std::string FormatNodes(const std::vector<NodeLine>& nodes) {
    std::string out;
    char row[256];
    std::snprintf(row, sizeof row, "%-6s %-26s %-8s %s\n", "Node", "Caller", "Minutes", "Doing");
    out += row;
    for (const NodeLine& n : nodes) {
        std::snprintf(row, sizeof row, "%-6s %-26s %-8s %s\n", n.node.c_str(), n.caller.c_str(),
                      n.minutesLeft.c_str(), n.activity.c_str());
        out += row;
    }
    return out;
}

} // namespace viewer
