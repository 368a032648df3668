#include "viewer/nodelist.h"

#include "platform/pc/cp437.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"
#include "platform/share/viewerlink.h"

#include <chrono>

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

// A door that answers with its status in time; frames before it are
// passed over.
bool AskStatus(const std::string& path, uid_t owner, NodeLine& line) {
    using namespace std::chrono;
    pc::ViewerLink link;
    if (link.Open(path, false, owner) != pc::ViewerOpen::Open) return false;
    const auto deadline = steady_clock::now() + milliseconds(AnswerMs);
    pc::share::Message m;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || link.Next(int(left), m) != pc::ViewerWait::Frame) return false;
        if (m.type == pc::share::Frame::Status) {
            line = {pc::share::TextAt(m.payload, 0), pc::share::TextAt(m.payload, 1),
                    pc::share::TextAt(m.payload, 2), pc::share::TextAt(m.payload, 3)};
            return true;
        }
    }
}

} // namespace

bool RunningNodes(const std::string& dir, std::vector<NodeLine>& nodes, std::string& why) {
    uid_t owner = pc::EffectiveUser();
    switch (pc::FindViewerRunDir(dir, why, owner)) {
    case pc::ViewerRunDir::Missing: return true; // no door has run yet
    case pc::ViewerRunDir::Untrusted: return false;
    case pc::ViewerRunDir::Trusted: break;
    }
    for (const std::string& node : pc::ShareNodesIn(dir)) {
        NodeLine line;
        if (AskStatus(pc::ShareSocketPath(dir, node), owner, line)) nodes.push_back(line);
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
