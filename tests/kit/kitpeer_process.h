// Running the kit's test program kitpeer as its own process with its link
// on one end of a socket pair, and a scripted telnet caller on the other
// end. Shared by the end-to-end test and the benchmark.
#pragma once
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kitpeer {

struct Process {
    pid_t pid = -1;
    int link = -1; // the caller's end of the link (-1 without a link)
    int out = -1;  // the program's standard output
    int err = -1;  // its standard error
};

// Starts program in directory dir with VEX_FOSSIL set to fossilConfig. The
// program's end of the link is descriptor 3.
inline Process Start(const std::string& program, const std::string& dir,
                     const std::string& fossilConfig, const std::vector<std::string>& args,
                     bool withLink = true) {
    Process p;
    int sv[2] = {-1, -1}, out[2], err[2];
    if (withLink && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return p;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return p;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (withLink) {
            if (sv[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(sv[1], 3);
        }
        setenv("VEX_FOSSIL", fossilConfig.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    p.pid = pid;
    if (withLink) {
        close(sv[1]);
        p.link = sv[0];
    }
    close(out[1]);
    close(err[1]);
    p.out = out[0];
    p.err = err[0];
    return p;
}

// Waits up to timeoutMs for the program to end; its exit code, or -1 when
// it had to be killed. usage receives the child's processor time.
inline int WaitExit(pid_t pid, int timeoutMs, rusage* usage = nullptr) {
    rusage ru{};
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t r = wait4(pid, &status, WNOHANG, &ru);
        if (r == pid) {
            if (usage) *usage = ru;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &ru);
            return -1;
        }
        usleep(10000);
    }
}

// Everything until end of file (or timeoutMs without data).
inline std::string ReadAll(int fd, int timeoutMs = 10000) {
    std::string s;
    char buf[4096];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return s;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return s;
        s.append(buf, static_cast<size_t>(n));
    }
}

inline void SendAll(int fd, const std::string& bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        put += static_cast<size_t>(n);
    }
}

// The caller's telnet client: what arrives is split into data and telnet
// commands (IAC IAC is a data byte 255).
class TelnetCaller {
  public:
    explicit TelnetCaller(int fd) : fd_(fd) {}

    std::string data;     // data bytes received so far
    std::string commands; // telnet commands received, raw

    // Reads until at least count data bytes are there, or timeoutMs pass
    // without anything arriving, or the connection ends. True when reached.
    bool ReadData(size_t count, int timeoutMs = 10000) {
        uint8_t buf[65536];
        while (data.size() < count) {
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, timeoutMs) <= 0) return false;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            for (ssize_t i = 0; i < n; ++i) Feed(buf[i]);
        }
        return true;
    }

  private:
    void Feed(uint8_t b) {
        switch (state_) {
        case 0:
            if (b == 255)
                state_ = 1;
            else
                data += static_cast<char>(b);
            break;
        case 1: // after IAC
            if (b == 255) {
                data += static_cast<char>(b);
                state_ = 0;
            } else {
                commands += '\xFF';
                commands += static_cast<char>(b);
                state_ = b >= 251 ? 2 : b == 250 ? 3 : 0;
            }
            break;
        case 2: // option of WILL, WONT, DO, DONT
            commands += static_cast<char>(b);
            state_ = 0;
            break;
        case 3: // subnegotiation until IAC SE
            commands += static_cast<char>(b);
            if (b == 255) state_ = 4;
            break;
        case 4:
            commands += static_cast<char>(b);
            state_ = b == 240 ? 0 : 3;
            break;
        }
    }

    int fd_;
    int state_ = 0;
};

} // namespace kitpeer
