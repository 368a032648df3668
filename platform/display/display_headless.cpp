// The headless backend: no terminal, keys from a script.
#include "platform/display/display.h"
#include "platform/display/keydecode.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/runtime/runtime.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

namespace pc {

namespace {

constexpr uint16_t CtrlC = 0x2E03;
constexpr int64_t MaxWaitMs = 24 * 3600 * 1000;

struct Item {
    bool wait;
    uint16_t key;
    int64_t ms;
};

std::deque<Item> queue;
int64_t waitUntil = -1; // end of the wait at the front, once it has begun
int bells = 0;
bool running = false;

// Puts the next scripted key into the BIOS buffer when the program has taken
// the previous one. Returns whether it did.
bool Pump() {
    if (BiosKeyWaiting()) return false;
    int64_t now = TheClock().MonotonicMs();
    while (!queue.empty()) {
        Item& it = queue.front();
        if (!it.wait) break;
        if (waitUntil < 0) waitUntil = now + it.ms;
        if (now < waitUntil) return false;
        waitUntil = -1;
        queue.pop_front();
    }
    if (queue.empty()) return false;
    uint16_t key = queue.front().key;
    queue.pop_front();
    if (key == CtrlC) {
        RaiseBreak();
        return false;
    }
    return PushBiosKey(key);
}

void PumpHook() {
    Pump();
}
void CountBell() {
    ++bells;
}

class HeadlessInput : public IdleClient {
  public:
    void Want(std::vector<pollfd>&) override {}
    void Ready(const pollfd*, size_t) override {}
    bool Pending() override { return Pump(); }
    // The end of a scripted wait wakes the program waiting for the key.
    int WakeWithinMs() override {
        if (BiosKeyWaiting() || queue.empty()) return -1;
        const Item& it = queue.front();
        if (!it.wait) return 0;
        if (waitUntil < 0) return static_cast<int>(std::min<int64_t>(it.ms, MaxWaitMs));
        return static_cast<int>(std::max<int64_t>(0, waitUntil - TheClock().MonotonicMs()));
    }
};

HeadlessInput input;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool ParseNumber(std::string_view s, int base, int64_t max, int64_t& value) {
    if (s.empty()) return false;
    value = 0;
    for (char c : s) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : -1;
        if (d < 0) return false;
        value = value * base + d;
        if (value > max) return false;
    }
    return true;
}

// Text of a script: UTF-8 to keys, line breaks as Enter.
void TypeText(std::string_view text, std::vector<Item>& items) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
        bytes += text[i] == '\n' ? '\r' : text[i];
    }
    KeyDecoder d;
    d.Feed(bytes, 0);
    d.Expire();
    while (d.HasKey()) items.push_back({false, d.NextKey(), 0});
}

bool ParseToken(std::string_view tok, std::vector<Item>& items, std::string& why) {
    int64_t n;
    if (StartsWithNoCase(tok, "wait ")) {
        if (!ParseNumber(tok.substr(5), 10, MaxWaitMs, n)) {
            why = "bad wait <" + std::string(tok) + ">";
            return false;
        }
        items.push_back({true, 0, n});
        return true;
    }
    if (StartsWithNoCase(tok, "0x")) {
        if (tok.size() > 6 || !ParseNumber(tok.substr(2), 16, 0xFFFF, n) || n == 0) {
            why = "bad key word <" + std::string(tok) + ">";
            return false;
        }
        items.push_back({false, uint16_t(n), 0});
        return true;
    }
    uint16_t key;
    if (tok == "lt") {
        key = CharKey('<');
    } else if (!KeyByName(tok, key)) {
        why = "unknown key <" + std::string(tok) + ">";
        return false;
    }
    items.push_back({false, key, 0});
    return true;
}

void UseScriptFromEnvironment() {
    const char* v = std::getenv("VEX_HEADLESS_KEYS");
    if (!v || !*v) return;
    std::string script = v;
    if (script[0] == '@') {
        std::ifstream f(script.substr(1), std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "VEX_HEADLESS_KEYS: cannot read %s\n", script.c_str() + 1);
            return;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        script = ss.str();
    }
    std::string why;
    if (!HeadlessQueueScript(script, &why))
        std::fprintf(stderr, "VEX_HEADLESS_KEYS: %s; no keys queued\n", why.c_str());
}

} // namespace

void HeadlessQueueKey(uint16_t key) {
    queue.push_back({false, key, 0});
}

void HeadlessQueueText(std::string_view cp437) {
    for (unsigned char c : cp437) queue.push_back({false, CharKey(c), 0});
}

bool HeadlessQueueScript(std::string_view script, std::string* error) {
    std::vector<Item> items;
    std::string why;
    size_t i = 0;
    while (i < script.size()) {
        size_t lt = script.find('<', i);
        TypeText(script.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i),
                 items);
        if (lt == std::string_view::npos) break;
        size_t gt = script.find('>', lt + 1);
        if (gt == std::string_view::npos) {
            why = "'<' without '>' at " + std::to_string(lt + 1);
        } else if (gt == lt + 1) {
            why = "empty <> at " + std::to_string(lt + 1);
        } else {
            ParseToken(script.substr(lt + 1, gt - lt - 1), items, why);
        }
        if (!why.empty()) {
            if (error) *error = why;
            return false;
        }
        i = gt + 1;
    }
    queue.insert(queue.end(), items.begin(), items.end());
    return true;
}

size_t HeadlessKeysQueued() {
    size_t n = 0;
    for (const Item& it : queue) n += !it.wait;
    return n;
}

void HeadlessClearKeys() {
    queue.clear();
    waitUntil = -1;
}

int HeadlessBellCount() {
    return bells;
}

namespace detail {

void StartHeadlessBackend() {
    bells = 0;
    waitUntil = -1;
    RegisterIdleClient(&input);
    SetKeyPump(PumpHook);
    SetBellHook(CountBell);
    running = true;
    UseScriptFromEnvironment();
}

void StopHeadlessBackend() {
    if (!running) return;
    UnregisterIdleClient(&input);
    SetKeyPump(nullptr);
    SetBellHook(nullptr);
    running = false;
}

} // namespace detail

} // namespace pc
