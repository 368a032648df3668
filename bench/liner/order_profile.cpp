// vexline_order_profile VALGRIND: the functions a call of the real vexline
// runs, for the link order of the door (liner/vexline.order). Two calls
// run under callgrind: a caller on a socket pair with the sysop's local
// screen on a pseudo-terminal, and one without a local screen; each reads
// the main screen, adds a line and saves it, opens the help screen, goes
// back and leaves with Esc; the help screen is 64 KB of ANSI art (as in the
// speed benchmark: it scrolls both screens), and the caller waits at the
// menu through a redraw of the status line. Prints the mangled names of the functions that
// ran, in the order callgrind first met them, one a line; then every
// variant of the C library's string functions that did (the program picks
// the variant for the processor it runs on, valgrind's is another one), the
// resolvers that pick them, and the allocator's functions (valgrind has its
// own). scripts/door-order.sh writes the file.
#include "bench/support/ansi_art.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <set>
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

constexpr const char* ScreenEnd = "\x1b[20;66H";
constexpr const char* HelpEnd = "END OF THE HELP SCREEN";

// Reads the caller's end (and drains the sysop's terminal) until text has
// come or timeoutMs passed.
bool Until(int caller, int terminal, std::string& got, const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    while (got.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd p[2] = {{caller, POLLIN, 0}, {terminal, POLLIN, 0}};
        if (poll(p, terminal >= 0 ? 2 : 1, 100) <= 0) continue;
        if (terminal >= 0 && (p[1].revents & POLLIN)) {
            if (read(terminal, buf, sizeof buf) < 0) {
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(caller, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    return true;
}

void Send(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
}

// One call under callgrind; with a terminal, the door's standard streams
// are a pseudo-terminal (the local screen).
void ProfiledCall(const DoorSite& site, const std::string& node, const std::string& valgrind,
                  const std::string& out, bool localScreen) {
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    if (localScreen && openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    const std::string program = site.DoorDir() + "/vexline";
    pid_t pid = fork();
    if (pid == 0) {
        if (localScreen) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
        } else {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0), dup2(devnull, 1), dup2(devnull, 2);
        }
        dup2(sv[1], 3);
        for (int fd = 4; fd < 64; ++fd) close(fd);
        if (chdir(node.c_str()) != 0) _exit(126);
        std::string ra = "RA=" + site.RaDir();
        std::string term = localScreen ? "TERM=xterm-256color" : "TERM=dumb";
        char* env[] = {ra.data(), const_cast<char*>("VEX_FOSSIL=COM1=fd:3;*=none"), term.data(),
                       const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        std::string outArg = "--callgrind-out-file=" + out;
        char* argv[] = {const_cast<char*>(valgrind.c_str()),
                        const_cast<char*>("--tool=callgrind"),
                        const_cast<char*>("-q"),
                        const_cast<char*>("--demangle=no"),
                        outArg.data(),
                        const_cast<char*>(program.c_str()),
                        const_cast<char*>("1"),
                        nullptr};
        execve(argv[0], argv, env);
        _exit(127);
    }
    if (localScreen) close(slave);
    close(sv[1]);
    const int caller = sv[0];
    std::string got;
    auto step = [&](const std::string& key, const std::string& want) {
        if (!key.empty()) Send(caller, key);
        if (!Until(caller, master, got, want, 60000))
            std::fprintf(stderr, "order profile: no \"%s\"\n", want.c_str());
        got.erase(0, got.find(want) + want.size());
    };
    step("", ScreenEnd);
    Until(caller, master, got, "\x01never\x01", 6000); // the status line's next slot
    step("\r", "Sign with handle");
    step("\r", "Enter to save line");
    step("a line for the link order\r", "Save the line");
    step("\r", ScreenEnd);
    step("\x1b[C", "\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    step("\r", HelpEnd);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    Send(caller, "\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Send(caller, "\x1b");
    Until(caller, master, got, "\x01never\x01", 8000); // to the end of the call
    int status = 0;
    waitpid(pid, &status, 0);
    close(caller);
    if (master >= 0) close(master);
}

// The functions of a callgrind output file that ran instructions of their
// own, in the order the file names them.
void RanFunctions(const std::string& file, std::vector<std::string>& order,
                  std::set<std::string>& seen) {
    std::ifstream in(file);
    std::map<std::string, std::string> names; // compressed id -> name
    std::string line, current;
    while (std::getline(in, line)) {
        const bool fn = line.rfind("fn=", 0) == 0, cfn = line.rfind("cfn=", 0) == 0;
        if (fn || cfn) {
            const size_t open = line.find('('), close = line.find(')');
            std::string name;
            if (open != std::string::npos && close != std::string::npos) {
                const std::string id = line.substr(open + 1, close - open - 1);
                if (close + 2 <= line.size()) names[id] = line.substr(close + 2);
                name = names[id];
            } else {
                name = line.substr(fn ? 3 : 4);
            }
            if (fn) current = name;
            continue;
        }
        if (line.rfind("calls=", 0) == 0) {
            std::getline(in, line); // the call's inclusive cost: not the caller's own
            continue;
        }
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                              line[0] == '-' || line[0] == '*'))
            continue;
        if (current.empty() || current.rfind("0x", 0) == 0) continue;
        if (seen.insert(current).second) order.push_back(current);
    }
}

// The program's function symbols (nm), for the string functions' variants.
std::vector<std::string> Symbols(const std::string& program) {
    std::vector<std::string> out;
    FILE* p = popen(("nm " + program).c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::istringstream words(buf);
        std::string a, type, name;
        if (!(words >> a >> type >> name)) continue;
        if (type == "t" || type == "T" || type == "i" || type == "W" || type == "w")
            out.push_back(name);
    }
    pclose(p);
    return out;
}

// "__memmove_avx_unaligned_erms" -> "__memmove": the C library's name of
// the function a variant implements, or "" for other names.
std::string VariantBase(const std::string& name) {
    static const char* const marks[] = {"_avx", "_evex", "_sse2", "_sse4", "_ssse3", "_erms"};
    if (name.rfind("__", 0) != 0) return {};
    size_t at = std::string::npos;
    for (const char* m : marks) at = std::min(at, name.find(m, 2));
    return at == std::string::npos ? std::string() : name.substr(0, at);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexline_order_profile VALGRIND\n");
        return 2;
    }
    DoorSite site;
    const std::string node = site.MakeNode("node1", {"--name", "Order Profile"});
    std::ofstream(site.DoorDir() + "/linehelp.ans", std::ios::binary)
        << benchsupport::MakeArt(size_t(64) << 10) << "\x1b[0;37;40m" << HelpEnd << "\r\n";
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (bool localScreen : {true, false}) {
        const std::string out = site.Root() + "/callgrind.out";
        ProfiledCall(site, node, argv[1], out, localScreen);
        RanFunctions(out, order, seen);
    }
    const std::vector<std::string> symbols = Symbols(site.DoorDir() + "/vexline");
    std::set<std::string> bases;
    for (const std::string& f : order)
        if (std::string b = VariantBase(f); !b.empty()) bases.insert(b);
    for (const std::string& s : symbols) {
        const bool variant = bases.count(VariantBase(s)) > 0;
        const bool resolver = s.size() > 6 && s.compare(s.size() - 6, 6, "_ifunc") == 0;
        if ((variant || resolver) && seen.insert(s).second) order.push_back(s);
    }
    // Run natively on every call, but not under valgrind, which stands in
    // for the C library's memory allocator and its threads' locks.
    for (const char* native :
         {"__libc_malloc", "_int_malloc", "__libc_free", "_int_free", "__libc_realloc",
          "__libc_calloc", "malloc_consolidate", "sysmalloc", "tcache_init", "__sbrk", "__brk",
          "___pthread_mutex_lock", "__pthread_mutex_lock", "__pthread_mutex_unlock",
          "___pthread_mutex_unlock", "__pthread_mutex_unlock_usercnt"})
        if (seen.insert(native).second) order.push_back(native);
    for (const std::string& f : order) std::printf("%s\n", f.c_str());
    return order.empty() ? 1 : 0;
}
