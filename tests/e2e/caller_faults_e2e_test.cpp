// Callers who go at any moment, and callers who flood the line. A caller
// on a TCP connection hangs up at a random point of a visit (the art, the
// menus, typing, saving): by closing, by a reset, or by closing only the
// sending half. The door ends with code 1 as soon as its exit report has
// been shown, and every file it and the BBS share is whole. A flood of keys, telnet commands and
// broken UTF-8 leaves the door's memory where it was and the door answering.
#include "tests/e2e/doorprocess.h"

#include "platform/runtime/runtime.h"
#include "records/history.h"
#include "records/linerstore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";
constexpr int64_t ReportPauseMs = 1500; // the exit report of a lost carrier

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A connected TCP pair on the loopback: [0] the caller's end, [1] the door's.
bool TcpPair(int fds[2]) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    fds[0] = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fds[0], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    fds[1] = accept(listener, nullptr, nullptr);
    close(listener);
    return fds[1] >= 0;
}

enum class Way { Close, Reset, HalfClose };
const char* WayName(Way w) {
    return w == Way::Close ? "close" : w == Way::Reset ? "reset" : "half-close";
}

// The files of the door directory and the node, byte for byte.
struct Files {
    std::map<std::string, std::string> bytes;
};
Files Snapshot(const DoorSite& site, const std::string& node) {
    Files f;
    for (const std::string& dir : {site.DoorDir(), node, site.RaDir()})
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) f.bytes[e.path().string()] = ReadFile(e.path().string());
    return f;
}

// One visit: the caller's steps, each a text to send and what to wait for.
struct Step {
    const char* send;
    const char* await;
};
constexpr Step Visit[] = {
    {"", ArtMark},  {"\r", "Sign with handle"}, {"\r", "Enter to save line"},
    {"hello", "o"}, {"\r", "Save the line"},    {"\r", ArtMark}, // the line saved, the next screen
};
constexpr int StepCount = sizeof Visit / sizeof Visit[0];

TEST(CallerFaults, AHangUpAtAnyPointEndsWithCodeOneAndLeavesTheFilesWhole) {
    DoorSite site;
    std::string node = site.MakeNode("node1", {"--name", "Ann Caller"});
    // A first visit creates the wall, so every later one starts from files
    // that are all there.
    {
        DoorRun run = StartDoor(site, node);
        Caller c(run.caller);
        ASSERT_TRUE(c.ReadUntil(ArtMark));
        c.Send("\x1b");
        ASSERT_EQ(WaitExit(run), pc::ExitNormal);
    }

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (Way way : {Way::Close, Way::Reset, Way::HalfClose}) {
        for (int round = 0; round < 6; ++round) {
            // Round 0 goes before the door has sent anything; the others at
            // a random step and a random number of bytes into its answer.
            const int step = round == 0 ? -1 : static_cast<int>(random() % StepCount);
            const size_t extra = round == 0 ? 0 : random() % 1500;
            SCOPED_TRACE(std::string(WayName(way)) + " after step " + std::to_string(step) +
                         " and " + std::to_string(extra) + " bytes");
            const Files before = Snapshot(site, node);
            int fds[2];
            ASSERT_TRUE(TcpPair(fds));
            DoorRun run = StartDoorOnLink(site, node, fds[1], fds[0], "");
            Caller c(run.caller);
            for (int s = 0; s <= step; ++s) {
                c.Send(Visit[s].send);
                if (s < step) {
                    ASSERT_TRUE(c.ReadUntil(Visit[s].await)) << "step " << s;
                }
            }
            if (step >= 0) c.ReadUntilCount(c.Mark() + extra, 300);

            const int64_t gone = NowMs();
            if (way == Way::Reset) {
                linger l{1, 0};
                setsockopt(run.caller, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                close(run.caller);
                run.caller = -1;
            } else if (way == Way::Close) {
                close(run.caller);
                run.caller = -1;
            } else {
                shutdown(run.caller, SHUT_WR);
                c.ReadToEnd(6000); // the door writes on until it notices
            }
            EXPECT_EQ(WaitExit(run, 10000), pc::ExitCarrierLost);
            const int64_t took = NowMs() - gone;
            // The exit report pauses 1.5 s on the local screen; the hang-up
            // itself is noticed at the next supervision tick.
            EXPECT_LT(took, ReportPauseMs + 1000)
                << "the door ended only " << took << " ms after the hang-up";

            // Every file is as it was, except the wall and its history,
            // which hold the line when the save came before the hang-up.
            const Files after = Snapshot(site, node);
            const std::string historyPath = site.DoorDir() + "/vexline.hst";
            for (const auto& [path, bytes] : before.bytes) {
                ASSERT_TRUE(after.bytes.count(path)) << path << " is gone";
                if (path.ends_with("/vexline.dat") || path == historyPath) continue;
                if (path.ends_with("/USERDOES.1")) continue;
                EXPECT_TRUE(after.bytes.at(path) == bytes) << path << " changed";
            }
            for (const auto& [path, bytes] : after.bytes)
                EXPECT_TRUE(before.bytes.count(path) || path.ends_with("/USERDOES.1") ||
                            path == historyPath)
                    << path << " is new";
            const std::string wall = after.bytes.at(site.DoorDir() + "/vexline.dat");
            ASSERT_EQ(wall.size(), sizeof(liner::LinerStoreRecord));
            liner::LinerStoreRecord w;
            std::memcpy(static_cast<void*>(&w), wall.data(), sizeof w);
            liner::HistoryFile history;
            ASSERT_TRUE(history.OpenToRead(historyPath)) << history.Problem();
            EXPECT_EQ(history.Problem(), "");
            int onWall = 0;
            for (int k = 0; k < liner::SlotCount; ++k) {
                if (w.Names[k].empty()) break;
                EXPECT_EQ(w.Names[k].str() + ": " + w.Lines[k].str(), "Ann Caller: hello");
                ++onWall;
            }
            // Every line of the wall is in the history.
            EXPECT_GE(history.Count(), static_cast<uint32_t>(onWall));
            for (const liner::HistoryEntry& e : history.Read(1, history.Count())) {
                EXPECT_TRUE(e.intact) << "line " << e.number;
                EXPECT_EQ(e.record.Name.str() + ": " + e.record.Line.str(), "Ann Caller: hello");
            }
        }
    }
}

// Resident memory of a process at its peak, in kilobytes.
long PeakKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Sends bytes while reading whatever the door says, so neither side waits
// for the other; false when the door stopped taking them for 10 s.
bool Pump(Caller& caller, int fd, std::string_view bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int64_t lastProgress = NowMs();
    bool ok = true;
    while (!bytes.empty()) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        poll(&p, 1, 100);
        if (p.revents & POLLIN) caller.ReadWhatIsThere();
        if (p.revents & POLLOUT) {
            ssize_t n = write(fd, bytes.data(), std::min<size_t>(bytes.size(), 65536));
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
                lastProgress = NowMs();
            }
        }
        if (p.revents & (POLLERR | POLLHUP) || NowMs() - lastProgress > 10000) {
            ok = false;
            break;
        }
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ok;
}

TEST(CallerFaults, FloodsOfKeysTelnetCommandsAndBrokenUtf8LeaveMemoryBounded) {
    DoorSite site;
    std::string node = site.MakeNode("node1");
    int fds[2];
    ASSERT_TRUE(TcpPair(fds));
    DoorRun run = StartDoorOnLink(site, node, fds[1], fds[0], ",telnet,utf8");
    Caller caller(run.caller, true);
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); }));
    const long start = PeakKb(run.pid);
    ASSERT_GT(start, 0);

    // Keys the main menu has no use for, telnet negotiation and
    // subnegotiations (one that never ends until its last byte), and UTF-8
    // cut short, overlong and outside Unicode; each kind ends whole, so the
    // arrow that follows each moves the menu's light bar once the door has
    // taken all of it, and the Esc at the end is an Esc.
    std::string keys, telnet, utf8;
    for (int i = 0; i < 1 << 18; ++i) keys += "xyz?"[i % 4];
    while (telnet.size() < (4u << 20)) {
        telnet += "\xff\xfd\x01\xff\xfb\x03\xff\xfe\x22\xff\xfc\x18\xff\xf1\xff\xf9";
        telnet += "\xff\xfa\x18";
        telnet += std::string(4000, 'A');
        telnet += "\xff\xf0";
    }
    while (utf8.size() < (2u << 20))
        utf8 += "\xc3\x28\xe2\x82\xf0\x9f\x98\xc0\xaf\xf8\x88\xed\xa0\x80\xff\xfe\xfe";
    utf8 += "a"; // ends any sequence left open
    int item = 1;
    for (const std::string* flood : {&keys, &telnet, &utf8}) {
        ASSERT_TRUE(Pump(caller, run.caller, *flood)) << "the door stopped reading";
        const size_t mark = caller.Mark();
        caller.Send(item == 1 ? "\x1b[C" : "\x1b[D");
        item = 3 - item;
        ASSERT_TRUE(caller.ReadUntilScreen(
            [item](const ScreenRows& s) { return LightBarMovedTo(s, item); }, 30000, mark))
            << "the door did not answer after the flood";
    }
    const long peak = PeakKb(run.pid);
    EXPECT_LT(peak - start, 4096) << "peak memory grew from " << start << " kB to " << peak
                                  << " kB";

    // The door still answers: Esc ends the visit.
    const size_t mark = caller.Mark();
    caller.Send("\x1b");
    EXPECT_TRUE(caller.ReadToEnd(20000));
    EXPECT_EQ(WaitExit(run, 20000), pc::ExitNormal);
    EXPECT_NE(caller.Received().find("\x1b[2J", mark), std::string::npos);
}

} // namespace
