// vexline_scale_bench [N...]: the door as a BBS with many nodes loads it,
// against the least that the same work can cost, both measured in this run
// on this machine.
//   1. N doors on one door directory (default N = 1, 16, 64, 256), each with
//      a scripted caller on loopback TCP who reads the main screen, adds a
//      line and leaves; all press the saving Enter together. Timed: from a
//      caller's Enter to the last byte of the confirming main screen (the
//      wall with the new line). Anchor: N processes (anchor_save) doing a
//      locked atomic save of a file of the wall's size at one moment.
//   2. One node: the same save on a TCP link against a Unix socket pair.
//   3. With valgrind: the instructions of a whole call (start, main screen,
//      Esc) under callgrind, empty wall and full wall.
// Every wall starts full, so every confirming screen is a full one (about
// 12.8 KB), and each caller's confirming screen must show the caller's own
// line; a line not saved counts as a failure. Prints one Markdown table.
//
// VEX_SCALE_ROUNDS overrides the rounds per N (default: 256 / N, at least
// 3, at most 30), VEX_SCALE_LINK_ROUNDS those of the TCP and Unix rows
// (default 30).
#include "bench/support/full_wall.h"
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace doore2e;

constexpr const char* ArtMark = " vexline door suite ";
// The main screen's last bytes: the cursor comes to rest behind the menu.
constexpr const char* ScreenEnd = "\x1b[20;66H";

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

std::string Fmt(const char* format, double a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// --- the links ------------------------------------------------------------------

enum class LinkKind { Tcp, Unix };

// A listening socket on loopback, for the callers' connections.
class Listener {
  public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 1024) != 0)
            std::perror("listen");
        socklen_t len = sizeof addr_;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &len);
    }
    ~Listener() { close(fd_); }
    // A connected pair: the caller's end and the door's.
    bool Pair(int& caller, int& door) const {
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(caller, reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_) != 0)
            return false;
        // The caller's own keys go out at once; what is measured is the door.
        int on = 1;
        setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        door = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return door >= 0;
    }

  private:
    int fd_ = -1;
    sockaddr_in addr_{};
};

bool MakePair(LinkKind kind, const Listener& listener, int& caller, int& door) {
    if (kind == LinkKind::Tcp) return listener.Pair(caller, door);
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    caller = sv[0], door = sv[1];
    return true;
}

// --- one scripted caller per door ------------------------------------------------

enum class Stage { MainScreen, Sign, Editor, Choice, Ready, Confirm, Done };

struct Call {
    DoorRun run;
    std::string name, line;
    std::string data;
    Stage stage = Stage::MainScreen;
    size_t mark = 0;
    double sentMs = 0, doneMs = 0;
    bool eof = false;
};

void Send(Call& c, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = send(c.run.caller, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// The position after text in the caller's bytes from from, or npos.
size_t After(const Call& c, std::string_view text, size_t from) {
    size_t at = c.data.find(text, from);
    return at == std::string::npos ? at : at + text.size();
}

// The main screen complete after from: the art, then the cursor's rest.
bool MainScreenAfter(const Call& c, size_t from) {
    size_t art = After(c, ArtMark, from);
    return art != std::string::npos && After(c, ScreenEnd, art) != std::string::npos;
}

// One step of a caller: what it waits for has come; answers and moves on.
void Step(Call& c) {
    switch (c.stage) {
    case Stage::MainScreen:
        if (!MainScreenAfter(c, 0)) return;
        Send(c, "\r");
        c.stage = Stage::Sign;
        return;
    case Stage::Sign:
        if (After(c, "Sign with handle", 0) == std::string::npos) return;
        Send(c, "\r");
        c.stage = Stage::Editor;
        return;
    case Stage::Editor:
        if (After(c, "Enter to save line", 0) == std::string::npos) return;
        Send(c, c.line + "\r");
        c.stage = Stage::Choice;
        return;
    case Stage::Choice:
        if (After(c, "Save the line", 0) == std::string::npos) return;
        c.stage = Stage::Ready;
        return;
    case Stage::Confirm:
        if (!MainScreenAfter(c, c.mark)) return;
        c.doneMs = NowMs();
        c.stage = Stage::Done;
        return;
    case Stage::Ready:
    case Stage::Done: return;
    }
}

// Reads every caller's link until each has reached stage (or timeoutMs has
// passed, or for settleMs only when settleMs > 0), stepping them on.
bool Drive(std::vector<Call>& calls, Stage until, int timeoutMs, int settleMs = 0) {
    const double end = NowMs() + (settleMs > 0 ? settleMs : timeoutMs);
    std::vector<pollfd> fds(calls.size());
    char buf[65536];
    for (;;) {
        bool all = true;
        for (Call& c : calls) all = all && (c.stage == until || c.eof);
        if (all && settleMs <= 0) return true;
        const double left = end - NowMs();
        if (left <= 0) return settleMs > 0;
        for (size_t i = 0; i < calls.size(); ++i)
            fds[i] = {calls[i].eof ? -1 : calls[i].run.caller, POLLIN, 0};
        if (poll(fds.data(), fds.size(), static_cast<int>(left) + 1) <= 0) continue;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(calls[i].run.caller, buf, sizeof buf);
            if (n <= 0) {
                calls[i].eof = true;
                continue;
            }
            calls[i].data.append(buf, static_cast<size_t>(n));
            Step(calls[i]);
        }
    }
}

struct Round {
    std::vector<double> ms; // Enter to the confirming screen, each caller
    int failures = 0;       // callers without their line, or without a screen
};

// One round: n doors brought to their save choice, then every caller's
// saving Enter at once.
Round DoorRound(const DoorSite& site, const std::vector<std::string>& nodes, size_t n,
                LinkKind kind, const Listener& listener) {
    benchsupport::FillWall(site);
    static int round = 0;
    ++round;
    std::vector<Call> calls(n);
    for (size_t k = 0; k < n; ++k) {
        Call& c = calls[k];
        c.name = "Node " + std::to_string(k + 1);
        c.line = "round " + std::to_string(round) + " line of node " + std::to_string(k + 1);
        int caller = -1, door = -1;
        if (!MakePair(kind, listener, caller, door)) {
            std::fprintf(stderr, "no link for node %zu\n", k + 1);
            c.eof = true;
            continue;
        }
        c.run = StartDoorOnLink(site, nodes[k], door, caller, "", std::to_string(k + 1));
    }
    Round r;
    if (!Drive(calls, Stage::Ready, 120000))
        std::fprintf(stderr, "not every door came to the save\n");
    Drive(calls, Stage::Ready, 0, 200); // the prompts drawn to their end
    for (Call& c : calls) {
        if (c.stage != Stage::Ready) continue;
        c.mark = c.data.size();
        c.stage = Stage::Confirm;
        c.sentMs = NowMs();
        Send(c, "\r");
    }
    Drive(calls, Stage::Done, 60000);
    for (Call& c : calls) {
        const std::string_view shown =
            std::string_view(c.data).substr(std::min(c.mark, c.data.size()));
        const bool saved = c.stage == Stage::Done &&
                           shown.find(c.name + "\xFA") != std::string_view::npos &&
                           shown.find("could not be saved") == std::string_view::npos;
        if (saved)
            r.ms.push_back(c.doneMs - c.sentMs);
        else
            ++r.failures;
        Send(c, "\x1b");
    }
    for (Call& c : calls)
        if (c.run.pid > 0) WaitExit(c.run, 20000);
    return r;
}

// --- the anchor --------------------------------------------------------------------

std::vector<double> AnchorRound(const std::string& dir, size_t n) {
    std::filesystem::create_directories(dir);
    {
        liner::LinerStoreRecord wall{};
        std::ofstream(dir + "/anchor.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(&wall), sizeof wall);
    }
    int go[2], result[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0) return {};
    const std::string size = std::to_string(sizeof(liner::LinerStoreRecord));
    std::vector<pid_t> pids;
    for (size_t k = 0; k < n; ++k) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(go[0], 0);
            dup2(result[1], 1);
            execl(ANCHOR_SAVE, ANCHOR_SAVE, dir.c_str(), size.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    close(result[1]);
    // Every anchor started and waiting at its pipe, as the doors wait at
    // their save choice.
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + 2 * static_cast<int>(n)));
    const double start = NowMs();
    close(go[1]);
    std::vector<double> ms;
    int64_t ns = 0;
    while (ms.size() < n && read(result[0], &ns, sizeof ns) == sizeof ns)
        ms.push_back(static_cast<double>(ns) / 1e6 - start);
    close(result[0]);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    return ms;
}

// --- rows ---------------------------------------------------------------------------

struct Row {
    std::string what, door, anchor, ratio, goal;
};
std::vector<Row> table;

void ScaleRow(const DoorSite& site, const std::vector<std::string>& nodes, size_t n,
              const Listener& listener) {
    const int rounds = EnvInt("VEX_SCALE_ROUNDS", std::clamp(256 / static_cast<int>(n), 3, 30));
    std::vector<double> door, anchor;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        std::vector<double> a = AnchorRound(site.Root() + "/anchor", n);
        anchor.insert(anchor.end(), a.begin(), a.end());
        Round r = DoorRound(site, nodes, n, LinkKind::Tcp, listener);
        door.insert(door.end(), r.ms.begin(), r.ms.end());
        failures += r.failures;
    }
    const double d50 = Percentile(door, 0.5), d99 = Percentile(door, 0.99);
    const double a50 = Percentile(anchor, 0.5), a99 = Percentile(anchor, 0.99);
    std::fprintf(stderr, "N = %zu done (%d rounds)\n", n, rounds);
    table.push_back(
        {"save to confirming screen, N = " + std::to_string(n) + " (" +
             std::to_string(door.size()) + " saves" +
             (failures ? ", " + std::to_string(failures) + " FAILED" : std::string()) + ")",
         "p50 " + Fmt("%.2f ms", d50) + ", p99 " + Fmt("%.2f ms", d99),
         "locked atomic save: p50 " + Fmt("%.2f ms", a50) + ", p99 " + Fmt("%.2f ms", a99),
         Fmt("p50 %.2fx", d50 / a50) + Fmt(", p99 %.2fx", d99 / a99), "p50 <= 2x, p99 <= 3x"});
}

void LinkRow(const DoorSite& site, const std::vector<std::string>& nodes,
             const Listener& listener) {
    const int rounds = EnvInt("VEX_SCALE_LINK_ROUNDS", 30);
    std::vector<double> tcp, unix;
    for (int i = 0; i < rounds; ++i) {
        Round t = DoorRound(site, nodes, 1, LinkKind::Tcp, listener);
        Round u = DoorRound(site, nodes, 1, LinkKind::Unix, listener);
        tcp.insert(tcp.end(), t.ms.begin(), t.ms.end());
        unix.insert(unix.end(), u.ms.begin(), u.ms.end());
    }
    const double t50 = Percentile(tcp, 0.5), u50 = Percentile(unix, 0.5);
    std::fprintf(stderr, "TCP and Unix links done\n");
    table.push_back(
        {"save to confirming screen, one node, TCP link (" + std::to_string(tcp.size()) + " saves)",
         "p50 " + Fmt("%.2f ms", t50) + Fmt(", max %.2f ms", Percentile(tcp, 1)),
         "Unix socket pair: p50 " + Fmt("%.2f ms", u50) + Fmt(", max %.2f ms", Percentile(unix, 1)),
         Fmt("%.2fx", t50 / u50), "<= 1.2x"});
}

// The total of a callgrind output file: its "summary:" or "totals:" line.
long long CallgrindTotal(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    long long total = -1;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0) total = std::atoll(line.c_str() + 8);
        if (total < 0 && line.rfind("totals:", 0) == 0) total = std::atoll(line.c_str() + 7);
    }
    return total;
}

long long InstructionsOfACall(const DoorSite& site, const std::string& node, bool fullWall) {
    if (fullWall)
        benchsupport::FillWall(site);
    else
        std::filesystem::remove(site.DoorDir() + "/vexline.dat");
    const std::string out = site.Root() + "/callgrind.out";
    std::filesystem::remove(out);
    DoorRun run = StartDoor(site, node, "1", {}, true,
                            {VALGRIND, "--tool=callgrind", "-q", "--callgrind-out-file=" + out});
    Caller caller(run.caller);
    if (!caller.ReadUntil(ScreenEnd, 120000)) std::fprintf(stderr, "callgrind: no main screen\n");
    caller.Send("\x1b");
    caller.ReadUntilIdle(2000, 60000);
    WaitExit(run, 60000);
    return CallgrindTotal(out);
}

void InstructionRow(const DoorSite& site, const std::string& node) {
    if (access(VALGRIND, X_OK) != 0) {
        table.push_back({"instructions of a whole call", "no valgrind", "", "", "<= 3 M"});
        return;
    }
    const long long empty = InstructionsOfACall(site, node, false);
    const long long full = InstructionsOfACall(site, node, true);
    std::fprintf(stderr, "callgrind done\n");
    table.push_back({"instructions of a whole call (start, main screen, Esc), callgrind",
                     Fmt("empty wall %.2f M", static_cast<double>(empty) / 1e6) +
                         Fmt(", full wall %.2f M", static_cast<double>(full) / 1e6),
                     "", "", "<= 3 M"});
}

} // namespace

int main(int argc, char** argv) {
    std::vector<size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(static_cast<size_t>(std::max(1, std::atoi(argv[i]))));
    if (counts.empty()) counts = {1, 16, 64, 256};
    const size_t most = *std::max_element(counts.begin(), counts.end());

    DoorSite site;
    std::vector<std::string> nodes;
    for (size_t k = 1; k <= most; ++k)
        nodes.push_back(
            site.MakeNode("node" + std::to_string(k), {"--name", "Node " + std::to_string(k)}));
    Listener listener;
    for (size_t n : counts) ScaleRow(site, nodes, n, listener);
    LinkRow(site, nodes, listener);
    InstructionRow(site, nodes[0]);

    std::printf("| Measure | vexline | Anchor (same run) | Ratio | Goal |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& r : table)
        std::printf("| %s | %s | %s | %s | %s |\n", r.what.c_str(), r.door.c_str(),
                    r.anchor.c_str(), r.ratio.c_str(), r.goal.c_str());
    return 0;
}
