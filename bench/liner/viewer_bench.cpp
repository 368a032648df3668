// vexline_viewer_bench [ROUNDS]: the real door with a caller on a socket
// pair and a viewer attached to its console share (this program plays the
// viewer on the socket, as vexview does). Measured, ROUNDS times each (default
// 50):
//
// - a caller's key (Right: the lightbar moves one item) until its change
//   reaches the viewer, and the bytes of that change (all its frames); anchor: the same key
//   until the door's answer reaches the caller;
// - a sysop key sent by the viewer (F1/F2: another status page) until the
//   change comes back to the viewer, and its bytes;
// - the bytes the viewer gets in 3 s of an idle door.
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace doore2e;
using pc::share::Frame;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ViewerEnd {
    int fd = -1;
    std::string in;
    size_t bytes = 0;
    // Reads until a Changes frame has come (true) or ms passed.
    bool NextChange(int ms, size_t* frameBytes = nullptr) {
        double until = NowMs() + ms;
        pc::share::Message m;
        for (;;) {
            while (pc::share::TakeFrame(in, m))
                if (m.type == Frame::Changes) {
                    if (frameBytes) *frameBytes = pc::share::HeaderBytes + m.payload.size();
                    return true;
                }
            int left = int(until - NowMs());
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            int passed = -1;
            size_t before = in.size();
            if (pc::ReceiveShare(fd, in, 65536, passed) <= 0) return false;
            bytes += in.size() - before;
        }
    }
    void Drain(int ms) {
        while (NextChange(ms)) {
        }
    }
};

void Report(const char* what, std::vector<double> ms, const std::vector<size_t>& bytes) {
    std::sort(ms.begin(), ms.end());
    size_t most = bytes.empty() ? 0 : *std::max_element(bytes.begin(), bytes.end());
    size_t least = bytes.empty() ? 0 : *std::min_element(bytes.begin(), bytes.end());
    std::printf("%-44s median %6.2f ms  max %6.2f ms", what, ms[ms.size() / 2], ms.back());
    if (!bytes.empty()) std::printf("  bytes %zu..%zu", least, most);
    std::printf("  (%zu rounds)\n", ms.size());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    DoorSite site;
    const std::string node = site.MakeNode("node1");
    const std::string runDir = site.Root() + "/run";
    DoorRun run = StartDoor(site, node, "1", {"VEX_RUN_DIR=" + runDir});
    Caller caller(run.caller);
    caller.ReadUntil(" vexline door suite ");
    caller.ReadUntilIdle(500);

    ViewerEnd v;
    v.fd = pc::ConnectShare(pc::ShareSocketPath(runDir, "1"));
    if (v.fd < 0) {
        std::fprintf(stderr, "no console share on node 1\n");
        return 1;
    }
    std::string hello;
    pc::share::AppendFrame(hello, Frame::Hello, std::string(1, '\1'));
    pc::SendShare(v.fd, hello);
    v.Drain(300);

    std::vector<double> toViewer, toCaller, sysop;
    std::vector<size_t> callerBytes, sysopBytes;
    for (int i = 0; i < rounds; ++i) {
        size_t mark = caller.Mark(), sent = v.bytes;
        double start = NowMs();
        caller.Send(i % 2 ? "\x1b[D" : "\x1b[C"); // Left, Right: the lightbar moves
        size_t frame = 0;
        if (!v.NextChange(2000, &frame)) std::fprintf(stderr, "round %d: no change\n", i);
        toViewer.push_back(NowMs() - start);
        while (caller.Mark() == mark && NowMs() - start < 2000) caller.ReadUntilCount(mark + 1, 50);
        toCaller.push_back(NowMs() - start);
        caller.ReadUntilIdle(30);
        v.Drain(30);
        callerBytes.push_back(v.bytes - sent); // every frame of the change
    }
    for (int i = 0; i < rounds; ++i) {
        std::string key;
        pc::share::AppendFrame(
            key, Frame::Key, i % 2 ? std::string("\0\x3B", 2) : std::string("\0\x3C", 2)); // F1, F2
        size_t sent = v.bytes;
        double start = NowMs();
        pc::SendShare(v.fd, key);
        size_t frame = 0;
        if (!v.NextChange(2000, &frame)) std::fprintf(stderr, "round %d: no page\n", i);
        sysop.push_back(NowMs() - start);
        v.Drain(30);
        sysopBytes.push_back(v.bytes - sent);
    }
    size_t before = v.bytes;
    v.Drain(3000);
    Report("caller key to the viewer", toViewer, callerBytes);
    Report("caller key to the caller (anchor)", toCaller, {});
    Report("viewer's sysop key back to the viewer", sysop, sysopBytes);
    std::printf("idle door, 3 s: %zu bytes to the viewer\n", v.bytes - before);
    close(v.fd);
    caller.HangUp();
    WaitExit(run);
    return 0;
}
