#include "viewer/nodelist.h"

#include "platform/pc/cp437.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"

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

// A CP437 text for this terminal, padded to width characters.
std::string Column(std::string_view cp437, size_t width) {
    std::string out;
    for (char c : cp437) pc::AppendUtf8(out, pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
    if (cp437.size() < width) out.append(width - cp437.size(), ' ');
    return out;
}

bool AskStatus(const std::string& path, NodeLine& line) {
    int fd = pc::ConnectShare(path);
    if (fd < 0) return false;
    uid_t uid = 0;
    pid_t pid = 0;
    if (!pc::SharePeer(fd, uid, pid) || (uid != geteuid() && geteuid() != 0)) {
        close(fd); // not a door of this user
        return false;
    }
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
    if (!pc::ShareRunDirTrusted(dir, why)) return false;
    for (const std::string& node : pc::ShareNodesIn(dir)) {
        NodeLine line;
        if (AskStatus(pc::ShareSocketPath(dir, node), line)) nodes.push_back(line);
    }
    return true;
}

std::string FormatNodes(const std::vector<NodeLine>& nodes) {
    std::string out = Column("Node", 7) + Column("Caller", 27) + Column("Minutes", 9) + "Doing\n";
    for (const NodeLine& n : nodes)
        out += Column(n.node, 7) + Column(n.caller, 27) + Column(n.minutesLeft, 9) +
               Column(n.activity, 0) + "\n";
    return out;
}

} // namespace viewer
