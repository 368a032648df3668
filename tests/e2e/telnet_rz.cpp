// A caller's telnet client that receives a file with the real rz: what a
// BBS terminal with ZMODEM does, for the tests.
//
//   telnet_rz [--plain | --nvt] [--before FILE] [--seconds N] FD DIR
//
// FD is the caller's end of the connection (a socket). The client answers
// the door's telnet negotiation (it agrees to BINARY both ways, or with
// --nvt refuses it and codes CR as CR NUL, RFC 854), removes the commands
// and undoubles byte 255 from what it receives, doubles 255 in what it
// sends, and puts a telnet command (NOP, a window-size subnegotiation)
// before every piece it sends, as clients do at any time. --plain is a raw
// connection without telnet. When the decoded stream brings the start of
// a ZMODEM transfer (ZRQINIT, "**" ZDLE "B00"), it starts rz in DIR and
// relays from there on; everything received before goes to the --before
// file. Exits with rz's exit code, 2 for a usage error, 3 when no transfer
// began or rz did not end within N seconds (default 60).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
                        NOP = 241;
constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, NAWS = 31;
const std::string ZrqInit = "**\x18"
                            "B00";

struct Options {
    bool plain = false, nvt = false;
    std::string before;
    int seconds = 60;
    int fd = -1;
    std::string dir;
};

class Telnet {
  public:
    explicit Telnet(const Options& o) : o_(o) {}

    // Decodes what the door sent; answers go to reply.
    void Decode(const unsigned char* in, size_t n, std::string& data, std::string& reply) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char b = in[i];
            if (o_.plain) {
                data += char(b);
                continue;
            }
            switch (state_) {
            case Cr:
                state_ = Data;
                if (b == 0) break; // CR NUL is a CR
                [[fallthrough]];
            case Data:
                if (b == IAC) {
                    state_ = Iac;
                } else {
                    data += char(b);
                    if (b == '\r' && !doorBinary_) state_ = Cr;
                }
                break;
            case Iac:
                if (b == IAC) {
                    data += char(b);
                    state_ = Data;
                } else if (b >= WILL) {
                    command_ = b;
                    state_ = Option;
                } else {
                    state_ = b == SB ? Sub : Data;
                }
                break;
            case Option: Answer(command_, b, reply), state_ = Data; break;
            case Sub: state_ = b == IAC ? SubIac : Sub; break;
            case SubIac: state_ = b == SE ? Data : Sub; break;
            }
        }
    }

    // Codes what rz sends.
    std::string Encode(const unsigned char* in, size_t n) {
        std::string out;
        if (o_.plain) return std::string(reinterpret_cast<const char*>(in), n);
        out += char(IAC), out += char(NOP);
        if (!sentSize_) {
            sentSize_ = true;
            out += std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9);
        }
        for (size_t i = 0; i < n; ++i) {
            out += char(in[i]);
            if (in[i] == IAC) out += char(IAC);
            if (in[i] == '\r' && !weBinary_) out += char(0);
        }
        return out;
    }

  private:
    enum State { Data, Cr, Iac, Option, Sub, SubIac };

    void Send(std::string& reply, unsigned char command, unsigned char option) {
        reply += char(IAC), reply += char(command), reply += char(option);
    }
    void Answer(unsigned char command, unsigned char option, std::string& reply) {
        bool binary = option == BINARY && !o_.nvt;
        switch (command) {
        case WILL: // the door will send option
            if (option == ECHO || option == SGA || binary) {
                if (option == BINARY && doorBinary_) break;
                if (option == BINARY) doorBinary_ = true;
                Send(reply, DO, option);
            } else {
                Send(reply, DONT, option);
            }
            break;
        case DO: // the door asks us to
            if (option == SGA || binary) {
                if (option == BINARY && weBinary_) break;
                if (option == BINARY) weBinary_ = true;
                Send(reply, WILL, option);
            } else if (option != NAWS) {
                Send(reply, WONT, option);
            }
            break;
        case WONT:
            if (option == BINARY) doorBinary_ = false;
            break;
        case DONT:
            if (option == BINARY) weBinary_ = false;
            break;
        }
    }

    const Options& o_;
    State state_ = Data;
    unsigned char command_ = 0;
    bool doorBinary_ = false, weBinary_ = false, sentSize_ = false;
};

bool SendAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = write(fd, s.data() + at, s.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

pid_t StartRz(const std::string& dir, int& toRz, int& fromRz) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        execlp("rz", "rz", "-b", "-y", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]), close(out[1]);
    toRz = in[1], fromRz = out[0];
    return pid;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string a = argv[i];
        if (a == "--plain") {
            o.plain = true;
        } else if (a == "--nvt") {
            o.nvt = true;
        } else if (a == "--before" && i + 1 < argc) {
            o.before = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            o.seconds = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    if (argc - i != 2) return false;
    o.fd = std::atoi(argv[i]);
    o.dir = argv[i + 1];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::fprintf(stderr, "usage: telnet_rz [--plain | --nvt] [--before FILE] [--seconds N] "
                             "FD DIR\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Telnet telnet(o);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
    std::string seen; // decoded, before rz runs
    pid_t rz = -1;
    int toRz = -1, fromRz = -1, status = 0;
    bool open = true;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "telnet_rz: %s\n", rz < 0 ? "no transfer began" : "rz timed out");
            if (rz > 0) kill(rz, SIGKILL), waitpid(rz, &status, 0);
            return 3;
        }
        if (rz > 0 && waitpid(rz, &status, WNOHANG) == rz) break;
        pollfd fds[2] = {{open ? o.fd : -1, POLLIN, 0}, {fromRz, POLLIN, 0}};
        if (poll(fds, 2, 50) <= 0) continue;
        if (fds[0].revents) {
            unsigned char buf[8192];
            ssize_t n = recv(o.fd, buf, sizeof buf, 0);
            if (n <= 0) {
                open = false;
                if (toRz >= 0) close(toRz), toRz = -1;
                if (rz < 0) {
                    std::fprintf(stderr, "telnet_rz: the door hung up before a transfer\n");
                    return 3;
                }
                continue;
            }
            std::string data, reply;
            telnet.Decode(buf, size_t(n), data, reply);
            if (!reply.empty()) SendAll(o.fd, reply);
            if (rz < 0) {
                seen += data;
                size_t at = seen.find(ZrqInit);
                if (at == std::string::npos) continue;
                if (!o.before.empty())
                    std::ofstream(o.before, std::ios::binary) << seen.substr(0, at);
                rz = StartRz(o.dir, toRz, fromRz);
                if (rz < 0) return 3;
                data = seen.substr(at);
            }
            if (toRz >= 0) WriteAll(toRz, data);
        }
        if (fds[1].revents) {
            unsigned char buf[8192];
            ssize_t n = read(fromRz, buf, sizeof buf);
            if (n > 0)
                SendAll(o.fd, telnet.Encode(buf, size_t(n)));
            else
                fromRz = -1;
        }
    }
    // rz's last words.
    unsigned char buf[8192];
    ssize_t n;
    while (fromRz >= 0 && (n = read(fromRz, buf, sizeof buf)) > 0)
        SendAll(o.fd, telnet.Encode(buf, size_t(n)));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}
