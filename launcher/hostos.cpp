#include "launcher/hostos.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher {

namespace {

class RealDescriptors : public Descriptors {
  public:
    bool IsOpen(int fd) const override { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }
    std::string Target(int fd) const override {
        char buf[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return {};
        return std::string(buf, static_cast<size_t>(n));
    }
    bool SameFile(int a, int b) const override {
        struct stat sa {
        }, sb{};
        if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
};

class RealReporting : public Reporting {
  public:
    void StandardError(const std::string& text) override {
        (void)!write(STDERR_FILENO, text.data(), text.size());
    }
    void SystemLog(const std::string& text) override {
        openlog("vexline-launch", LOG_PID, LOG_USER);
        syslog(LOG_ERR, "%s", text.c_str());
        closelog();
    }
    void Write(int fd, const std::string& text) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t at = 0;
        while (at < text.size() && std::chrono::steady_clock::now() < deadline) {
            ssize_t put = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno == ENOTSOCK) {
                signal(SIGPIPE, SIG_IGN);
                put = write(fd, text.data() + at, text.size() - at);
            }
            if (put > 0) {
                at += static_cast<size_t>(put);
            } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
            } else {
                return;
            }
        }
    }
    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

volatile pid_t doorPid = 0;

// A SIGTERM or SIGHUP the host sends the launcher is meant for the door.
void Forward(int sig) {
    if (doorPid > 0) kill(doorPid, sig);
}

} // namespace

const Descriptors& ProcessDescriptors() {
    static const RealDescriptors real;
    return real;
}

Reporting& ProcessReporting() {
    static RealReporting real;
    return real;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir, std::string& message) {
    // A pipe closed on exec tells the parent whether the door started.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        message = std::string("cannot start the door: ") + std::strerror(errno);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        message = std::string("cannot start the door: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        int err = 0;
        if (chdir(dir.c_str()) != 0) {
            err = errno;
        } else {
            std::vector<char*> argv, envp;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            err = errno;
        }
        const char stage = 0;
        (void)!write(report[1], &stage, 1);
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    char stage = 1;
    int err = 0;
    bool failed = read(report[0], &stage, 1) == 1 && read(report[0], &err, sizeof err) > 0;
    close(report[0]);
    // Ctrl-C at the terminal reaches the door too and is the door's to
    // handle; SIGTERM and SIGHUP are passed on. The launcher waits for the
    // door's end either way.
    doorPid = pid;
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, Forward);
    signal(SIGHUP, Forward);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    doorPid = 0;
    if (failed) {
        message = "cannot run " + program + " in " + dir + ": " + std::strerror(err);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

std::string OwnDirectory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string s(buf, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/'));
}

} // namespace launcher
