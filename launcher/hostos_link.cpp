// The caller's line during the telnet node's prompt, through the FOSSIL
// driver's link.
#include "launcher/hostos.h"

#include "platform/fossil/link.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>

namespace launcher {

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms < 0 ? 0 : ms > 60000 ? 60000 : static_cast<int>(ms);
}

} // namespace

struct CallerLink::State {
    std::unique_ptr<pc::fossil::Link> link;
};

CallerLink::CallerLink() : state_(new State) {}
CallerLink::~CallerLink() {
    Close();
    delete state_;
}

bool CallerLink::Open(bool utf8, std::string& error) {
    pc::fossil::PortSetting setting;
    setting.kind = pc::fossil::LinkKind::Stdio;
    setting.telnet = true;
    setting.utf8 = utf8;
    state_->link = std::make_unique<pc::fossil::Link>(setting);
    if (!state_->link->Open(error)) {
        state_->link.reset();
        return false;
    }
    state_->link->Activate(); // offers to echo and to go without go-ahead
    return true;
}

void CallerLink::Send(const std::string& text) {
    if (!state_->link) return;
    state_->link->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int CallerLink::Next(int ms) {
    pc::fossil::Link* link = state_->link.get();
    if (!link) return Gone;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<pollfd> fds;
    while (true) {
        uint8_t ch = 0;
        if (link->Read(&ch, 1) == 1) return ch;
        if (!link->Connected()) return Gone;
        if (EndSignal()) return Ended;
        const int left = MsUntil(deadline);
        if (left == 0) return TimedOut;
        fds.clear();
        link->Want(fds);
        const size_t wanted = fds.size();
        if (WakeDescriptor() >= 0) fds.push_back({WakeDescriptor(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), left) < 0 && errno != EINTR) return Gone;
        DrainWake();
        link->Ready(fds.data(), wanted);
    }
}

void CallerLink::Close() {
    if (!state_->link) return;
    state_->link->Finish(1000);
    state_->link->Close();
    state_->link.reset();
}

} // namespace launcher
