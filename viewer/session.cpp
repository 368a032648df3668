#include "viewer/session.h"

#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/pc/cp437.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"
#include "platform/share/viewerlink.h"

#include <chrono>
#include <cstring>

namespace viewer {

namespace {

using pc::share::Frame;

constexpr int NoticeMs = 4000;
constexpr int FirstPageMs = 3000;
constexpr uint8_t NoticeColour = 0x4F; // white on red

// A text from the door, each byte shown as its CP437 glyph on this
// terminal: nothing a door sends reaches the terminal as a control code.
std::string Glyphs(std::string_view cp437) {
    std::string out;
    for (char c : cp437) pc::AppendUtf8(out, pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Session : public pc::IdleClient {
  public:
    pc::ViewerLink link;
    std::string node;
    pc::share::Page page; // the door's screen
    std::string notice[2];
    int64_t noticeUntil = 0;
    bool haveKeyboard = false;
    bool childRunning = false;
    bool ended = false;
    std::string closing;

    void Want(std::vector<pollfd>& fds) override {
        if (noticeUntil && NowMs() >= noticeUntil) {
            noticeUntil = 0;
            Show();
        }
        if (link.Descriptor() >= 0) fds.push_back({link.Descriptor(), POLLIN, 0});
    }
    void Ready(const pollfd* fds, size_t count) override {
        if (count && fds[0].revents) Receive();
    }

    void Send(Frame type, std::string_view payload = {}) {
        if (!link.Send(type, payload)) End("The connection to node " + node + " was lost.");
    }

    void End(std::string text) {
        if (ended) return;
        ended = true;
        closing = std::move(text);
    }

    void Receive() {
        if (!link.Receive()) {
            End("The door on node " + node + " has ended.");
            return;
        }
        pc::share::Message m;
        while (!ended && link.Take(m)) Handle(m);
    }

    void Handle(const pc::share::Message& m) {
        switch (m.type) {
        case Frame::Page:
            if (pc::share::ApplyPage(page, m.payload)) Show();
            break;
        case Frame::Changes:
            if (pc::share::ApplyChanges(page, m.payload)) Show();
            break;
        case Frame::Keyboard: {
            bool now = !m.payload.empty() && m.payload[0] == 1;
            if (haveKeyboard && !now)
                Notify("Another viewer has taken the keyboard: this one is read-only now.",
                       "Alt-K takes the keyboard back, Ctrl-] detaches.");
            haveKeyboard = now;
            break;
        }
        case Frame::Notice:
            Notify(pc::share::TextAt(m.payload, 0), pc::share::TextAt(m.payload, 1));
            break;
        case Frame::ChildBegins: GiveTerminal(); break;
        case Frame::ChildEnds: TakeTerminal(); break;
        case Frame::DoorEnds:
            End("The door on node " + node + " has ended" +
                (m.payload.empty() ? std::string(".") : " (" + Glyphs(m.payload) + ")."));
            break;
        default: break;
        }
    }

    // The child program of the door runs on this terminal: its normal modes
    // back, and the keyboard's signals away from the viewer meanwhile.
    // A door that was not given the terminal gets nothing of it: its
    // "child begins" is no reason to let go of the screen.
    void GiveTerminal() {
        if (childRunning || !link.PassedTerminal()) return;
        childRunning = true;
        pc::LendTerminal();
        Send(Frame::ChildReady);
    }

    void TakeTerminal() {
        if (!childRunning) return;
        childRunning = false;
        pc::TakeTerminalBack();
        Show();
    }

    void Notify(std::string top, std::string bottom) {
        notice[0] = std::move(top);
        notice[1] = std::move(bottom);
        noticeUntil = NowMs() + NoticeMs;
        Show();
    }

    // The door's page into this program's video memory, with a notice over
    // the status rows while one is up; the display draws what changed.
    void Show() {
        std::memcpy(&pc::PcMem[pc::Linear(pc::ColorSeg, 0)], page.cells, sizeof page.cells);
        if (noticeUntil) {
            for (int r = 0; r < 2; ++r) {
                uint8_t* row = &pc::PcMem[pc::Linear(pc::ColorSeg, uint16_t((23 + r) * 160))];
                for (int c = 0; c < pc::share::PageCols; ++c) {
                    row[2 * c] = c < int(notice[r].size()) ? uint8_t(notice[r][c]) : ' ';
                    row[2 * c + 1] = NoticeColour;
                }
            }
        }
        pc::SetMemW(pc::BiosSeg, pc::BdaCursorPos, uint16_t(page.cursorRow << 8 | page.cursorCol));
        pc::SetMemW(pc::BiosSeg, pc::BdaCursorShape, page.cursorShown ? 0x0607 : 0x2000);
        pc::MaybeRender();
    }

    void Key(uint16_t key) {
        if (key == TakeKey) {
            Send(Frame::Take);
            Notify("This viewer has the keyboard now.", "Ctrl-] detaches.");
            return;
        }
        std::string k{char(key & 0xFF), char(key >> 8)};
        Send(Frame::Key, k);
    }
};

Session* session = nullptr;
pc::ExitProcType savedExit = nullptr;

// Ctrl-C ends the viewer as Ctrl-Break ends a program: detached, the door
// goes on.
void SessionExit() {
    pc::ExitProc = savedExit;
    if (!session) return;
    pc::StopDisplay();
    if (pc::ExitCode == pc::ExitBreak) {
        std::fprintf(stdout, "Detached from node %s; the door goes on.\n", session->node.c_str());
        std::fflush(stdout);
        pc::ExitCode = 0;
    }
}

// Connects and waits for the first page; the door closes the connection
// of a viewer it does not let in.
bool Connect(Session& s, std::string& why) {
    const std::string dir = pc::ShareRunDir();
    uid_t owner = pc::EffectiveUser();
    if (pc::FindViewerRunDir(dir, why, owner) == pc::ViewerRunDir::Untrusted) return false;
    switch (s.link.Open(pc::ShareSocketPath(dir, s.node), true, owner)) {
    case pc::ViewerOpen::Open: break;
    case pc::ViewerOpen::Denied:
        why = "Node " + s.node +
              ": permission denied. Only the user the doors run as, or root, may attach.";
        return false;
    case pc::ViewerOpen::NoDoor:
        why = "No door is running on node " + s.node + " (" + dir + ").";
        return false;
    case pc::ViewerOpen::NotOurs:
        why = "Node " + s.node +
              ": the socket is not a door of the user the doors run as; not attached.";
        return false;
    case pc::ViewerOpen::NoAnswer:
        why = "Node " + s.node + ": the door does not answer.";
        return false;
    }
    pc::share::Message m;
    switch (s.link.Next(FirstPageMs, m)) {
    case pc::ViewerWait::Frame:
        if (m.type == Frame::Page && pc::share::ApplyPage(s.page, m.payload)) return true;
        why = "Node " + s.node + ": the door's answer makes no sense to this viewer.";
        return false;
    case pc::ViewerWait::Closed:
        why = "The door on node " + s.node +
              " refused this viewer: only the user the doors run as, or root, may attach.";
        return false;
    case pc::ViewerWait::Timeout: break;
    }
    // A door waits for its child programs without serving its socket.
    why = "Node " + s.node +
          ": the door does not answer (a shell or other child program of the sysop may be "
          "running there); try again later.";
    return false;
}

} // namespace

bool Attach(const std::string& node, std::string& closing) {
    Session s;
    s.node = node;
    if (!pc::ShareNodeNameValid(node)) {
        closing = "Not a node: " + node;
        return false;
    }
    if (!Connect(s, closing) || !pc::StandardStreamsAreTerminals()) {
        if (closing.empty()) closing = "vexview needs a terminal to show node " + node + " on.";
        return false;
    }
    pc::KeepScreenOnExit(false);
    pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Terminal));
    session = &s;
    savedExit = pc::ExitProc;
    pc::ExitProc = SessionExit;
    pc::RegisterIdleClient(&s);
    // What came along with the first page.
    pc::share::Message m;
    while (s.link.Take(m)) s.Handle(m);
    s.Show();
    pc::RenderNow();
    while (!s.ended) {
        pc::Idle(pc::IdleSliceMs);
        while (!s.ended && pc::BiosKeyWaiting()) {
            uint16_t key = pc::PopBiosKey();
            if (key == DetachKey)
                s.End("Detached from node " + node + "; the door goes on.");
            else
                s.Key(key);
        }
    }
    pc::UnregisterIdleClient(&s);
    if (pc::ExitProc == SessionExit) pc::ExitProc = savedExit;
    session = nullptr;
    pc::StopDisplay();
    s.link.Close();
    closing = s.closing;
    return true;
}

} // namespace viewer
