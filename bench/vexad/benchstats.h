// What vexad's benchmarks measure, taken the same way for vexad and for the
// reference clients it is compared with: the CPU time of the client and of
// the display server over the measured frames, and how evenly the frames
// were shown (the share of intervals within 1 % of 1/70 s).
//
// A frame's interval is taken when its present returned (the display server
// has the frame); the same share is also given for the moments the clock
// woke the client to present ("handed"), which leaves out the server's time
// to take the frame.
//
// Each program prints its figures for a reader and one line
//   RESULT client=NAME size=WxH frames=N client_us=.. client_pct=..
//          server_us=.. server_pct=.. within1=.. handed1=.. rate=.. dropped=.. bytes=..
// for scripts/vexad-bench.sh, which puts the runs side by side.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexbench {

// CPU time (user and system, all threads) a process has used so far, in
// nanoseconds, from its POSIX CPU clock (the kernel's figure behind
// /proc/PID/stat, at full resolution); Pid 0 is this process. -1 when
// unknown.
int64_t CpuNs(pid_t pid);

// The command line every benchmark takes:
//   --frames N        frames measured (N - 1 intervals; default 1001)
//   --server-pid PID  the display server, whose CPU is measured alongside
//   --pid PID         (vexad_cpuwatch) the client to watch from outside
//   --seconds S       (vexad_cpuwatch) how long
//   --beside          (vexad_ref_pace) no window: the clock alone, run beside
//                     another client to see the same moments of the machine
struct Args {
    uint32_t frames = 1001;
    pid_t server = 0, pid = 0;
    double seconds = 0;
    bool beside = false;
};
Args ParseArgs(int argc, char** argv);

// The frames a client shows after settling (window mapping, first uploads).
inline constexpr uint32_t kWarmFrames = 35;

class Meter {
  public:
    explicit Meter(pid_t server, pid_t client = 0) : server_(server), client_(client) {}
    // Reserve room for the frames' times, then start the clocks.
    void Begin(uint32_t frames);
    // A frame: the clock woke the client at Woke, the present returned at
    // Shown (monotonic nanoseconds).
    void Frame(int64_t woke, int64_t shown) {
        woke_.push_back(woke);
        shown_.push_back(shown);
    }
    void End();
    // Prints the figures: Client names the program, How the way its frames
    // reach the screen; BytesPerFrame is what one frame hands the server.
    void Report(const std::string& client, int outW, int outH, size_t bytesPerFrame,
                const std::string& how) const;

  private:
    pid_t server_, client_;
    std::vector<int64_t> woke_, shown_;
    int64_t cpu0_ = 0, cpu1_ = 0, server0_ = -1, server1_ = -1, wall0_ = 0, wall1_ = 0;
};

} // namespace vexbench
