#include "platform/idle.h"

#include "platform/clock.h"
#include "platform/runtime.h"

#include <algorithm>
#include <cerrno>

namespace pc {

namespace {
std::vector<IdleClient*>& Clients() {
    static std::vector<IdleClient*> clients;
    return clients;
}
BeforeIdleHook beforeIdle = nullptr;
} // namespace

void RegisterIdleClient(IdleClient* client) {
    auto& c = Clients();
    if (std::find(c.begin(), c.end(), client) == c.end()) c.push_back(client);
}

void UnregisterIdleClient(IdleClient* client) {
    auto& c = Clients();
    c.erase(std::remove(c.begin(), c.end(), client), c.end());
}

void SetBeforeIdleHook(BeforeIdleHook hook) { beforeIdle = hook; }

void Idle(int maxMs) {
    CheckBreak();
    if (beforeIdle) beforeIdle();
    auto clients = Clients(); // a copy: Ready may register or unregister
    bool pending = false;
    for (IdleClient* c : clients) pending = c->Pending() || pending;
    Clock& clock = TheClock();
    int timeout = pending ? 0 : std::max(0, maxMs);
    if (clock.IsFake()) timeout = 0;

    std::vector<pollfd> fds;
    std::vector<size_t> first(clients.size() + 1);
    for (size_t i = 0; i < clients.size(); ++i) {
        first[i] = fds.size();
        clients[i]->Want(fds);
    }
    first[clients.size()] = fds.size();

    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) n = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        size_t count = first[i + 1] - first[i];
        clients[i]->Ready(count ? &fds[first[i]] : nullptr, count);
    }
    if (clock.IsFake() && !pending && n <= 0) clock.Pass(maxMs);
    CheckBreak();
}

} // namespace pc
