// vexline_speed_bench [RUNS [IDLE-SECONDS]]: the real vexline program
// against the least that the same work can cost, both measured in this run
// on this machine:
//   1. start to the last byte of the main screen, empty wall and a full wall
//      of 13 coloured lines, against a tiny C program (anchor_writer) that
//      writes the same bytes into the same kind of socket;
//   2. the help screen of 4 KB, 64 KB and 1 MB of ANSI art, Enter to its last
//      byte, against `cat` of the same file into a socket;
//   3. peak resident memory of a session with the sysop's local screen (the
//      door on a pseudo-terminal), against a bare static C program;
//   4. processor time while the door waits at its main menu, local screen
//      shown;
//   5. key to echo in the line editor, against a socket-pair ping-pong.
// RUNS (default 20) is the number of runs per timed row; IDLE-SECONDS
// (default 60) the length of the idle measurement. Prints one table.
//
// For profiling: VEX_BENCH_ONLY=help runs only the help rows (=main only the
// main screen's), and
// VEX_BENCH_LAUNCHER (words split at blanks, e.g. "perf record -g -o
// /tmp/door.data --") is put in front of every run of the door.
#include "bench/support/ansi_art.h"
#include "bench/support/full_wall.h"
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace doore2e;
using benchsupport::FillWall;

constexpr const char* ArtMark = " vexline door suite ";
constexpr const char* HelpEnd = "END OF THE HELP SCREEN";

// The command put in front of the door, from VEX_BENCH_LAUNCHER.
std::vector<std::string> Launcher() {
    std::vector<std::string> words;
    const char* env = std::getenv("VEX_BENCH_LAUNCHER");
    std::istringstream in(env != nullptr ? env : "");
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

DoorRun RunDoor(const DoorSite& site, const std::string& node) {
    static const std::vector<std::string> launcher = Launcher();
    return doore2e::StartDoor(site, node, "1", {}, true, launcher);
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The caller's side for timed reads: appends what arrives and looks for a
// text only in the newest bytes, so a megabyte costs no more to watch than
// a kilobyte.
class Reader {
  public:
    explicit Reader(int fd) : fd_(fd) {}
    // Reads until text is among the bytes after from; false on time-out.
    bool Until(std::string_view text, size_t from, int timeoutMs = 30000) {
        const double until = NowMs() + timeoutMs;
        size_t look = from;
        for (;;) {
            size_t at = data_.find(text, look);
            if (at != std::string::npos) {
                found_ = at + text.size();
                return true;
            }
            if (data_.size() >= text.size()) look = std::max(look, data_.size() - text.size());
            if (!Some(static_cast<int>(until - NowMs()))) return false;
        }
    }
    bool Count(size_t n, int timeoutMs = 30000) {
        const double until = NowMs() + timeoutMs;
        while (data_.size() < n)
            if (!Some(static_cast<int>(until - NowMs()))) return false;
        return true;
    }
    void Idle(int ms) {
        while (Some(ms)) {
        }
    }
    void Send(std::string_view bytes) {
        if (write(fd_, bytes.data(), bytes.size()) < 0) std::perror("write");
    }
    size_t Size() const { return data_.size(); }
    size_t Found() const { return found_; }
    const std::string& Data() const { return data_; }

  private:
    bool Some(int timeoutMs) {
        if (timeoutMs <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[65536];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        data_.append(buf, static_cast<size_t>(n));
        return true;
    }
    int fd_;
    std::string data_;
    size_t found_ = 0;
};

// A program with one end of a fresh socket pair as descriptor (or 3);
// returns the pid, the other end in caller.
pid_t Spawn(const std::vector<std::string>& args, int socketAs, int& caller) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (socketAs != 1) dup2(devnull, 1);
        dup2(sv[1], socketAs);
        for (int fd = 4; fd < 64; ++fd) close(fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(sv[1]);
    caller = sv[0];
    return pid;
}

void Reap(pid_t pid, int fd) {
    if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
}

// ANSI art of about size bytes: lines of 64 blocks in changing colours,
// CR LF at each end, then a last line the caller's side waits for.
std::string MakeArt(size_t size) {
    return benchsupport::MakeArt(size) + "\x1B[0;37;40m" + HelpEnd + "\r\n";
}

struct Row {
    std::string what, door, anchor, ratio, goal;
};
std::vector<Row> table;

std::string Fmt(const char* format, double a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

// --- 1. the main screen ------------------------------------------------------

std::string MainScreenBytes(const DoorSite& site, const std::string& node) {
    DoorRun run = RunDoor(site, node);
    Reader reader(run.caller);
    reader.Until(ArtMark, 0);
    reader.Idle(1000);
    std::string bytes = reader.Data();
    shutdown(run.caller, SHUT_RDWR);
    WaitExit(run);
    return bytes;
}

double MainScreenRows(const char* what, const DoorSite& site, const std::string& node, int runs,
                      const std::string& anchor, double emptyMedian) {
    const std::string bytes = MainScreenBytes(site, node);
    const std::string file = site.Root() + "/screen.bin";
    WriteFile(file, bytes);
    std::vector<double> door, tiny;
    for (int i = 0; i < runs; ++i) {
        double start = NowMs();
        DoorRun run = RunDoor(site, node);
        Reader reader(run.caller);
        if (!reader.Count(bytes.size()))
            std::fprintf(stderr, "%s: only %zu of %zu bytes\n", what, reader.Size(), bytes.size());
        door.push_back(NowMs() - start);
        shutdown(run.caller, SHUT_RDWR);
        WaitExit(run);

        start = NowMs();
        int fd = -1;
        pid_t pid = Spawn({anchor, file}, 3, fd);
        Reader a(fd);
        a.Count(bytes.size());
        tiny.push_back(NowMs() - start);
        Reap(pid, fd);
    }
    double d = Median(door), t = Median(tiny);
    // The empty wall's screen within 1.2x of the writer, the full wall's
    // (some 750 characters in their own colours) within 1.3x.
    std::string goal = emptyMedian > 0 ? "<= 1.3x" : "<= 1.2x";
    std::string ratio = Fmt("%.2fx", d / t);
    if (emptyMedian > 0) ratio += Fmt("; %.2fx empty", d / emptyMedian);
    std::fprintf(stderr, "%s done\n", what);
    table.push_back({std::string(what) + " (" + std::to_string(bytes.size()) + " B), median",
                     Fmt("%.2f ms", d), Fmt("%.2f ms", t), ratio, goal});
    return d;
}

// --- 2. the help screen --------------------------------------------------------

void HelpRow(const DoorSite& site, const std::string& node, size_t size, int runs) {
    const std::string art = MakeArt(size);
    WriteFile(site.DoorDir() + "/linehelp.ans", art);
    const std::string file = site.Root() + "/help.ans";
    WriteFile(file, art);
    std::vector<double> door, cat;
    size_t sent = 0;
    for (int i = 0; i < runs; ++i) {
        DoorRun run = RunDoor(site, node);
        Reader reader(run.caller);
        reader.Until(ArtMark, 0);
        reader.Idle(150);
        reader.Send("\x1b[C"); // the menu's second item
        reader.Idle(100);
        const size_t mark = reader.Size();
        double start = NowMs();
        reader.Send("\r");
        if (!reader.Until(std::string(HelpEnd) + "\r\n", mark, 60000))
            std::fprintf(stderr, "help %zu: no end after %zu bytes\n", size, reader.Size() - mark);
        door.push_back(NowMs() - start);
        sent = reader.Found() - mark;
        shutdown(run.caller, SHUT_RDWR);
        WaitExit(run);

        start = NowMs();
        int fd = -1;
        pid_t pid = Spawn({"/bin/cat", file}, 1, fd);
        Reader c(fd);
        c.Count(art.size());
        cat.push_back(NowMs() - start);
        Reap(pid, fd);
    }
    std::fprintf(stderr, "help %zu done\n", size);
    double d = Median(door), c = Median(cat);
    double doorRate = static_cast<double>(sent) / d / 1000.0; // MB/s
    double catRate = static_cast<double>(art.size()) / c / 1000.0;
    table.push_back({"help screen " + std::to_string(art.size()) + " B, Enter to last byte",
                     Fmt("%.2f ms", d) + Fmt(", %.0f MB/s", doorRate) +
                         Fmt(", %.0f ns/B", d * 1e6 / static_cast<double>(sent)),
                     "cat " + Fmt("%.2f ms", c) + Fmt(", %.0f MB/s", catRate),
                     Fmt("%.2fx cat's rate", doorRate / catRate),
                     size >= (size_t(1) << 20) ? ">= 0.8x" : ">= 0.5x, linear"});
}

// --- 3 and 4. a session with the local screen -----------------------------------

long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Processor time of a process so far, in milliseconds.
double CpuMs(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void LocalScreenSession(const DoorSite& site, const std::string& node, int idleSeconds) {
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        table.push_back({"local screen session", "no pseudo-terminal", "", "", ""});
        return;
    }
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    const std::string program = site.DoorDir() + "/vexline";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
        dup2(sv[1], 3);
        for (int fd = 4; fd < 64; ++fd) close(fd);
        if (chdir(node.c_str()) != 0) _exit(126);
        std::string ra = "RA=" + site.RaDir();
        char* env[] = {ra.data(), const_cast<char*>("VEX_FOSSIL=COM1=fd:3;*=none"),
                       const_cast<char*>("TERM=xterm-256color"),
                       const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("1"), nullptr};
        execve(program.c_str(), argv, env);
        _exit(127);
    }
    close(slave), close(sv[1]);
    std::atomic<bool> stop{false};
    std::atomic<long> screenBytes{0};
    std::thread drain([&] { // the sysop's terminal reads everything
        char buf[65536];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            screenBytes += n;
        }
    });
    Reader reader(sv[0]);
    if (!reader.Until(ArtMark, 0)) std::fprintf(stderr, "local screen session: no main screen\n");
    reader.Idle(500);
    const double cpu0 = CpuMs(pid), wall0 = NowMs();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double cpu = CpuMs(pid) - cpu0, wall = NowMs() - wall0;
    reader.Send("\x1b[C");
    reader.Idle(100);
    const size_t mark = reader.Size();
    reader.Send("\r");
    if (!reader.Until(std::string(HelpEnd) + "\r\n", mark, 10000))
        std::fprintf(stderr, "local screen session: no help screen (%zu bytes after Enter)\n",
                     reader.Size() - mark);
    // The help prompt keeps moving: no pause in the output to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long hwm = StatusKb(pid, "VmHWM:");
    shutdown(sv[0], SHUT_RDWR);
    int status = 0;
    waitpid(pid, &status, 0);
    stop = true;
    drain.join();
    close(master), close(sv[0]);

    int in[2];
    if (pipe(in) != 0) return;
    pid_t bare = fork();
    if (bare == 0) {
        dup2(in[0], 0);
        close(in[1]);
        execl(ANCHOR_BARE, ANCHOR_BARE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long bareHwm = StatusKb(bare, "VmHWM:");
    close(in[1]);
    waitpid(bare, &status, 0);

    table.push_back({"peak RSS, session with the local screen (menu, 64 KB help)",
                     Fmt("%.2f MB", static_cast<double>(hwm) / 1024.0),
                     "bare static C " + Fmt("%.2f MB", static_cast<double>(bareHwm) / 1024.0),
                     Fmt("%.2fx", static_cast<double>(hwm) / static_cast<double>(bareHwm)),
                     "<= 2.0 MB"});
    table.push_back({"CPU at the main menu, local screen, " + std::to_string(idleSeconds) + " s",
                     Fmt("%.3f %%", 100.0 * cpu / wall) + Fmt(" (%.1f ms)", cpu), "0", "",
                     "<= 0.1 %"});
    std::fprintf(stderr, "local screen session: %ld bytes to the sysop's terminal\n",
                 screenBytes.load());
}

// --- 5. key to echo --------------------------------------------------------------

void EchoRow(const DoorSite& site, const std::string& node, int runs) {
    std::vector<double> echo;
    for (int r = 0; r < std::max(1, runs / 4); ++r) {
        DoorRun run = RunDoor(site, node);
        Reader reader(run.caller);
        reader.Until(ArtMark, 0);
        reader.Idle(150);
        reader.Send("\r");
        reader.Until("Sign with handle", 0);
        reader.Idle(100);
        reader.Send("\r");
        if (!reader.Until("Enter to save line", 0)) std::fprintf(stderr, "echo: no line editor\n");
        reader.Idle(150);
        // The echo of a letter is the letter in the current colour: the SGR
        // sequence's "m", the letter, the next sequence's ESC. Backspaces
        // clear the line again between rounds; they are not timed.
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (int k = 0; k < 40; ++k) {
                const char key = static_cast<char>('a' + k % 26);
                const std::string echoed = std::string("m") + key + "\x1b";
                size_t mark = reader.Size();
                double start = NowMs();
                reader.Send(std::string(1, key));
                if (reader.Until(echoed, mark, 2000)) echo.push_back(NowMs() - start);
                reader.Idle(3);
            }
            for (int k = 0; k < 40; ++k) {
                reader.Send("\b");
                reader.Idle(3);
            }
        }
        shutdown(run.caller, SHUT_RDWR);
        WaitExit(run);
    }

    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        char ch;
        while (read(sv[1], &ch, 1) == 1)
            if (write(sv[1], &ch, 1) != 1) break;
        _exit(0);
    }
    close(sv[1]);
    std::vector<double> pong;
    for (size_t i = 0; i < std::max<size_t>(echo.size(), 200); ++i) {
        char ch = 'x';
        double start = NowMs();
        if (write(sv[0], &ch, 1) != 1 || read(sv[0], &ch, 1) != 1) break;
        pong.push_back(NowMs() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(3)); // the same pauses
    }
    close(sv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double e = Median(echo), p = Median(pong);
    table.push_back(
        {"key to echo in the line editor (" + std::to_string(echo.size()) + " keys)",
         Fmt("%.0f us", e * 1000) + Fmt(" (p95 %.0f us)", Percentile(echo, 0.95) * 1000),
         "ping-pong " + Fmt("%.0f us", p * 1000) +
             Fmt(" (p95 %.0f us)", Percentile(pong, 0.95) * 1000),
         Fmt("%.2fx", e / p), "<= 4x"});
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    DoorSite site;
    const std::string node = site.MakeNode("node1");
    const char* only = std::getenv("VEX_BENCH_ONLY");
    if (only != nullptr && std::string(only) == "main") {
        double empty =
            MainScreenRows("main screen, empty wall", site, node, runs, ANCHOR_WRITER, 0);
        FillWall(site);
        MainScreenRows("main screen, full wall", site, node, runs, ANCHOR_WRITER, empty);
        for (const Row& r : table)
            std::printf("| %s | %s | %s | %s |\n", r.what.c_str(), r.door.c_str(), r.anchor.c_str(),
                        r.ratio.c_str());
        return 0;
    }
    if (only != nullptr && std::string(only) == "help") {
        for (size_t size : {size_t(4) << 10, size_t(64) << 10, size_t(1) << 20})
            HelpRow(site, node, size, runs);
        for (const Row& r : table)
            std::printf("| %s | %s | %s | %s |\n", r.what.c_str(), r.door.c_str(), r.anchor.c_str(),
                        r.ratio.c_str());
        return 0;
    }

    double empty = MainScreenRows("main screen, empty wall", site, node, runs, ANCHOR_WRITER, 0);
    FillWall(site);
    MainScreenRows("main screen, full wall", site, node, runs, ANCHOR_WRITER, empty);
    for (size_t size : {size_t(4) << 10, size_t(64) << 10, size_t(1) << 20})
        HelpRow(site, node, size, size > (size_t(64) << 10) ? std::max(1, runs / 4) : runs);
    WriteFile(site.DoorDir() + "/linehelp.ans", MakeArt(size_t(64) << 10));
    LocalScreenSession(site, node, idleSeconds);
    EchoRow(site, node, runs);

    std::printf("| Measure | vexline | Anchor (same run) | Ratio | Goal |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& r : table)
        std::printf("| %s | %s | %s | %s | %s |\n", r.what.c_str(), r.door.c_str(),
                    r.anchor.c_str(), r.ratio.c_str(), r.goal.c_str());
    return 0;
}
