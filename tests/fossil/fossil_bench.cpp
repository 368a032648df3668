// Benchmark of the FOSSIL driver over a socket pair: write system calls per
// kilobyte and throughput for a 64 KB ANSI file sent the way the door's file
// display sends it (one block write per character, a status call before
// each), against cat of the same file into the same kind of socket; and the
// processor time of a receive that waits for a key.
#include "platform/fossil/fossil.h"
#include "platform/pc/intr.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

pc::Registers Call(uint8_t function, uint8_t al = 0) {
    pc::Registers r;
    r.ax = pc::Word(function, al);
    pc::Intr(0x14, r);
    return r;
}

void WriteBlock(const char* data, size_t n) {
    while (n) {
        pc::Registers r;
        r.ax = pc::Word(0x19, 0);
        r.cx = static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF));
        r.far = const_cast<char*>(data);
        Call(0x03);
        pc::Intr(0x14, r);
        data += r.ax, n -= r.ax;
    }
}

std::string AnsiFile(size_t size) {
    std::string s;
    const char* shades = "\xb0\xb1\xb2\xdb\xdc\xdf";
    for (int line = 0; s.size() < size; ++line) {
        s += "\x1b[1;3" + std::to_string(line % 8) + ";40m";
        for (int i = 0; i < 70; ++i)
            s += (i % 9 == 0) ? shades[(line + i) % 6] : char('A' + i % 26);
        s += "\r\n";
    }
    s.resize(size);
    return s;
}

struct Peer {
    int sv[2];
    size_t received = 0;
    std::thread reader;
    Peer() {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::exit(1);
        reader = std::thread([this] {
            char buf[65536];
            for (ssize_t k; (k = read(sv[0], buf, sizeof buf)) > 0;) received += size_t(k);
        });
    }
    ~Peer() {
        reader.join();
        close(sv[0]);
        close(sv[1]);
    }
};

void Driver(const char* label, const std::string& file, const char* options, size_t piece) {
    Peer peer;
    std::string config = "0=fd:" + std::to_string(peer.sv[1]) + options;
    if (!pc::ConfigureFossilDriver(config) || Call(0x1C).ax != 0x1954) std::exit(1);
    pc::ResetFossilStats();
    auto start = Clock::now();
    for (size_t at = 0; at < file.size(); at += piece)
        WriteBlock(file.data() + at, std::min(piece, file.size() - at));
    Call(0x08);
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    pc::FossilCounters c = pc::FossilStats();
    Call(0x06, 0); // hang up: the reader sees the end
    pc::ResetFossilDriver();
    double kb = file.size() / 1024.0;
    std::printf("%-34s %7.2f writes/KB  %6zu writes  %8.1f MB/s  (%zu bytes arrived)\n", label,
                c.writeCalls / kb, size_t(c.writeCalls), file.size() / s / 1e6,
                size_t(c.bytesWritten));
}

void Cat(const std::string& file) {
    char path[] = "/tmp/fossilbenchXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, file.data(), file.size()) != ssize_t(file.size())) std::exit(1);
    close(fd);
    Peer peer;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(peer.sv[1], 1);
        execlp("cat", "cat", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    shutdown(peer.sv[1], SHUT_RDWR);
    unlink(path);
    std::printf("%-34s %28s %8.1f MB/s  (process start included)\n", "cat of the file", "",
                file.size() / s / 1e6);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void KeyWait(int seconds) {
    Peer peer;
    if (!pc::ConfigureFossilDriver("0=fd:" + std::to_string(peer.sv[1])) || Call(0x1C).ax != 0x1954)
        std::exit(1);
    std::thread key([&] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        if (write(peer.sv[0], "k", 1) != 1) std::exit(1);
    });
    double cpu = CpuSeconds();
    auto start = Clock::now();
    uint8_t ch = pc::Lo(Call(0x02).ax);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = CpuSeconds() - cpu;
    key.join();
    Call(0x06, 0);
    pc::ResetFossilDriver();
    std::printf("receive waiting %.1f s for '%c': %.3f%% of one core\n", wall, ch,
                100 * cpu / wall);
}

} // namespace

int main(int argc, char** argv) {
    int wait = argc > 1 ? std::atoi(argv[1]) : 3;
    std::string file = AnsiFile(64 * 1024);
    std::printf("64 KB ANSI file to a socket peer\n");
    Driver("driver, one character per call", file, "", 1);
    Driver("driver, 80-character pieces", file, "", 80);
    Driver("driver, whole file in one call", file, "", file.size());
    Driver("driver, UTF-8, one per call", file, ",utf8", 1);
    Driver("driver, telnet, one per call", file, ",telnet", 1);
    Cat(file);
    KeyWait(wait);
    return 0;
}
