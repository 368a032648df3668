#include "platform/pc/idle.h"

#include "platform/pc/clock.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cerrno>

namespace pc {

namespace {
// Never destroyed: clients unregister from exit handlers (atexit) that may
// run after static objects are gone.
std::vector<IdleClient*>& Clients() {
    static auto* clients = new std::vector<IdleClient*>;
    return *clients;
}
BeforeIdleHook beforeIdle = nullptr;
// The longest wait of at most maxMs that ends when every client wants it to.
int WithinClientWakes(int maxMs) {
    for (IdleClient* c : Clients()) {
        int wake = c->WakeWithinMs();
        if (wake >= 0) maxMs = std::min(maxMs, wake);
    }
    return std::max(0, maxMs);
}

} // namespace

void RegisterIdleClient(IdleClient* client) {
    auto& c = Clients();
    if (std::find(c.begin(), c.end(), client) == c.end()) c.push_back(client);
}

void UnregisterIdleClient(IdleClient* client) {
    auto& c = Clients();
    c.erase(std::remove(c.begin(), c.end(), client), c.end());
}

void SetBeforeIdleHook(BeforeIdleHook hook) {
    beforeIdle = hook;
}

namespace {

// One poll over every client. Returns the number of ready descriptors.
int PollOnce(int timeout, bool wakeOnPending, bool& pending) {
    auto clients = Clients(); // a copy: Ready may register or unregister
    pending = false;
    if (wakeOnPending)
        for (IdleClient* c : clients) pending = c->Pending() || pending;
    if (pending) timeout = 0;

    // The signal wake first: a signal that came after the clients were
    // asked, just before poll() blocks, still ends the wait.
    std::vector<pollfd> fds;
    const int wake = SignalWakeFd();
    if (wake >= 0) fds.push_back({wake, POLLIN, 0});
    const size_t own = fds.size();
    std::vector<size_t> first(clients.size() + 1);
    for (size_t i = 0; i < clients.size(); ++i) {
        first[i] = fds.size();
        clients[i]->Want(fds);
    }
    first[clients.size()] = fds.size();

    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) n = 0;
    if (own && n > 0 && (fds[0].revents & POLLIN)) {
        DrainSignalWake();
        --n;
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        size_t count = first[i + 1] - first[i];
        clients[i]->Ready(count ? &fds[first[i]] : nullptr, count);
    }
    return n;
}

} // namespace

void Idle(int maxMs) {
    CheckBreak();
    if (beforeIdle) beforeIdle();
    maxMs = WithinClientWakes(maxMs);
    Clock& clock = TheClock();
    bool pending = false;
    int n = PollOnce(clock.IsFake() ? 0 : maxMs, true, pending);
    if (clock.IsFake() && !pending && n <= 0) clock.Pass(maxMs);
    CheckBreak();
}

void IdleSleep(int ms) {
    CheckBreak();
    if (beforeIdle) beforeIdle();
    Clock& clock = TheClock();
    if (clock.IsFake()) {
        bool pending = false;
        PollOnce(0, false, pending);
        clock.Pass(ms);
        return;
    }
    int64_t deadline = clock.MonotonicMs() + std::max(0, ms);
    for (;;) {
        int64_t left = deadline - clock.MonotonicMs();
        if (left <= 0) break;
        bool pending = false;
        PollOnce(static_cast<int>(left), false, pending);
        CheckBreak();
    }
}

} // namespace pc
