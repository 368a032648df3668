// The stand-alone telnet node as a socket unit runs it: the configured
// vexline-telnet-node under systemd-socket-activate --inetd --accept on a
// loopback port, the door of the build, and callers on sockets, each from
// an address of its own on 127.0.0.0/8. Many callers at once get nodes and
// handles of their own; an address that left a line waits; every end of a
// call (the caller's, SIGTERM, SIGHUP, SIGKILL of any of the call's
// processes) leaves no node directory and no door behind.
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using doore2e::Caller;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& program) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/"})
        if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    return false;
}

int RunTool(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process of the machine: its parent and its command line.
struct Process {
    pid_t pid = 0, parent = 0;
    std::vector<std::string> argv;
};

std::vector<Process> Processes() {
    std::vector<Process> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        Process p;
        p.pid = std::stoi(name);
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        rest >> state >> p.parent;
        if (state == "Z") continue; // gone, not yet reaped
        std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        for (size_t at = 0; at < cmdline.size();) {
            size_t end = cmdline.find('\0', at);
            if (end == std::string::npos) end = cmdline.size();
            p.argv.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        all.push_back(p);
    }
    return all;
}

bool Alive(pid_t pid) {
    for (const Process& p : Processes())
        if (p.pid == pid) return true;
    return false;
}

// One call's processes: the node's (the launcher serving it), its guard
// and the door.
struct CallProcesses {
    pid_t node = 0, guard = 0, door = 0;
};

// A loopback port nobody listens on now.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool Listening(int port) {
    char hex[16];
    std::snprintf(hex, sizeof hex, ":%04X ", port);
    std::istringstream tcp(ReadFile("/proc/net/tcp"));
    for (std::string line; std::getline(tcp, line);)
        if (line.find(hex) != std::string::npos && line.find(" 0A ") != std::string::npos)
            return true;
    return false;
}

class TelnetNode : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Exists("systemd-socket-activate")) GTEST_SKIP() << "no systemd-socket-activate";
        root = site.Root();
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/run");
        fs::copy_file(VEX_TELNET_NODE_SCRIPT, root + "/bin/vexline-telnet-node");
        fs::permissions(root + "/bin/vexline-telnet-node", fs::perms::owner_all);
        fs::create_symlink(VEX_LAUNCH, root + "/bin/vexline-launch");
        // The launcher's setting beside the door: a reserved name, and the
        // default interval of one line per address.
        std::ofstream(site.DoorDir() + "/vexline-launch.conf") << "telnet-reserved-name = Admin\n";
        ASSERT_EQ(RunTool({doore2e::MkNodeTool(), root + "/template", "--ra", ".", "--port", "COM1",
                           "--sysop", "Sam Sysop"}),
                  0);
        port = FreePort();
        server = fork();
        if (server == 0) {
            setsid();
            int log = open((root + "/server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            const std::string listen = "127.0.0.1:" + std::to_string(port);
            const std::string tmp = "TMPDIR=" + root + "/run";
            const std::string run = "VEX_RUN_DIR=" + root + "/vexrun";
            const std::string script = root + "/bin/vexline-telnet-node";
            const std::string templ = root + "/template";
            const std::string door = site.DoorDir() + "/vexline";
            execlp("systemd-socket-activate", "systemd-socket-activate", "--inetd", "--accept",
                   "-l", listen.c_str(), "-E", tmp.c_str(), "-E", run.c_str(), script.c_str(),
                   templ.c_str(), door.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !Listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Listening(port)) << ReadFile(root + "/server.log");
    }

    void TearDown() override {
        if (server > 0) {
            // Whatever a failed test left: every process below the server.
            std::set<pid_t> below = {server};
            for (bool grew = true; grew;) {
                grew = false;
                for (const Process& p : Processes())
                    if (below.count(p.parent) && below.insert(p.pid).second) grew = true;
            }
            for (pid_t pid : below) kill(pid, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }

    // A caller from 127.0.0.<host>, at the handle prompt; its node number.
    std::unique_ptr<Caller> Connect(int host, int& node) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(host));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        fds.push_back(fd);
        auto caller = std::make_unique<Caller>(fd);
        node = 0;
        if (caller->ReadUntil("\r\n", 15000) && caller->ReadUntil("\r\n\r\n", 15000)) {
            std::smatch m;
            const std::string seen = caller->Received();
            if (std::regex_search(seen, m, std::regex("node ([0-9]+)\r\n"))) node = std::stoi(m[1]);
        }
        return caller;
    }

    // The node directories of the calls on line now.
    std::vector<std::string> NodeDirectories() const {
        std::vector<std::string> dirs;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root + "/run", ec))
            dirs.push_back(e.path().filename().string());
        return dirs;
    }

    // The processes of node n's call.
    CallProcesses Call(int n) const {
        CallProcesses call;
        const std::vector<Process> all = Processes();
        for (const Process& p : all)
            if (p.argv.size() == 2 && p.argv[0] == site.DoorDir() + "/vexline" &&
                p.argv[1] == std::to_string(n))
                call.door = p.pid, call.node = p.parent;
        for (const Process& p : all)
            if (call.node && p.parent == call.node && p.pid != call.door) call.guard = p.pid;
        return call;
    }

    bool WaitFor(const std::function<bool()>& done, int ms) {
        for (int i = 0; i < ms / 50; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    ~TelnetNode() override {
        for (int fd : fds) close(fd);
    }

    doore2e::DoorSite site;
    std::string root;
    int port = 0;
    pid_t server = -1;
    std::vector<int> fds;
};

constexpr const char* Prompt = "characters): ";

TEST_F(TelnetNode, FiftyCallersAtOnceEachWithANodeAndAHandleOfItsOwn) {
    constexpr int Callers = 50;
    std::vector<std::unique_ptr<Caller>> callers;
    std::set<int> nodes;
    for (int i = 0; i < Callers; ++i) {
        int node = 0;
        callers.push_back(Connect(10 + i, node));
        nodes.insert(node);
    }
    // Every call has a node number of its own, 1 to 50.
    EXPECT_EQ(nodes.size(), size_t{Callers});
    EXPECT_EQ(*nodes.begin(), 1);
    EXPECT_EQ(*nodes.rbegin(), Callers);
    for (int i = 0; i < Callers; ++i) {
        ASSERT_TRUE(callers[i]->ReadUntil(Prompt, 15000)) << i << ": " << callers[i]->Received();
        callers[i]->Send("Caller " + std::to_string(i) + "\r");
    }
    for (int i = 0; i < Callers; ++i)
        ASSERT_TRUE(callers[i]->ReadUntil("Add a line", 30000))
            << i << ": " << callers[i]->Received() << ReadFile(root + "/server.log");
    // Each door shares its console on a socket of its own, for the sysop.
    EXPECT_EQ(NodeDirectories().size(), size_t{Callers});
    // (The door sets its share up once the caller's first screen has left.)
    for (int n = 1; n <= Callers; ++n) {
        const std::string sock = root + "/vexrun/node" + std::to_string(n) + ".sock";
        for (int tries = 0; tries < 500 && !fs::exists(sock); ++tries) usleep(10000);
        EXPECT_TRUE(fs::exists(sock)) << n;
    }

    // A handle on line is not taken twice; the reserved and the sysop's
    // names are not taken (in any case, blanks around them); a handle of
    // controls and arrows is empty.
    int node = 0;
    std::unique_ptr<Caller> late = Connect(200, node);
    ASSERT_TRUE(late->ReadUntil(Prompt));
    late->Send("caller 7\r");
    EXPECT_TRUE(late->ReadUntil("on line on another node now"));
    late->Send("  ADMIN\r");
    EXPECT_TRUE(late->ReadUntil("That name is not free"));
    late->Send("sam  sysop\r\n");
    EXPECT_TRUE(late->ReadUntil("No handle was taken: goodbye."));
    EXPECT_EQ(late->Received().find("not free", late->Received().find("not free") + 1) ==
                  std::string::npos,
              false); // the sysop's name refused as well
    EXPECT_TRUE(late->ReadToEnd());
    std::unique_ptr<Caller> keys = Connect(201, node);
    ASSERT_TRUE(keys->ReadUntil(Prompt));
    const size_t mark = keys->Mark();
    keys->Send("\x1b[A\x01\x1bOB\r");
    EXPECT_TRUE(keys->ReadUntil("A handle takes 2 to 25 characters."));
    // Nothing of the keys is echoed, only the Enter.
    EXPECT_EQ(keys->Received().substr(mark, 18), "\r\nA handle takes 2");
    keys->HangUp();
    EXPECT_TRUE(keys->ReadToEnd());

    // Three callers leave a line, signed with their handles.
    for (int i = 0; i < 3; ++i) {
        Caller& c = *callers[i];
        c.Send("\r");
        ASSERT_TRUE(c.ReadUntil("Sign with handle"));
        c.Send("\r");
        ASSERT_TRUE(c.ReadUntil("Enter to save line"));
        c.Send("line of caller " + std::to_string(i) + "\r");
        ASSERT_TRUE(c.ReadUntil("Save the line"));
        c.Send("\r");
        // The wall shows it, the name filled up with dots.
        ASSERT_TRUE(c.ReadUntil("Caller " + std::to_string(i) + "\xFA", 15000));
    }
    for (auto& c : callers) c->Send("\x1b");
    for (int i = 0; i < Callers; ++i) EXPECT_TRUE(callers[i]->ReadToEnd(15000)) << i;
    EXPECT_TRUE(WaitFor([&] { return NodeDirectories().empty(); }, 5000))
        << ::testing::PrintToString(NodeDirectories());

    liner::LinerStoreRecord wall;
    const std::string bytes = ReadFile(site.DoorDir() + "/vexline.dat");
    ASSERT_EQ(bytes.size(), sizeof wall);
    std::memcpy(static_cast<void*>(&wall), bytes.data(), sizeof wall);
    std::set<std::string> signers;
    for (int slot = 0; slot < 3; ++slot) signers.insert(wall.Names[slot].str());
    EXPECT_EQ(signers, (std::set<std::string>{"Caller 0", "Caller 1", "Caller 2"}));

    // An address that left a line waits the interval; one that did not
    // comes in, one call at a time.
    std::unique_ptr<Caller> again = Connect(10, node);
    EXPECT_TRUE(again->ReadUntil("One line per address in 10 minutes")) << again->Received();
    EXPECT_TRUE(again->ReadUntil("Please call again in 10 minutes."));
    EXPECT_TRUE(again->ReadToEnd());
    std::unique_ptr<Caller> looker = Connect(20, node);
    ASSERT_TRUE(looker->ReadUntil(Prompt)) << looker->Received();
    std::unique_ptr<Caller> twin = Connect(20, node);
    EXPECT_TRUE(twin->ReadUntil("Another call from your address is on line now"));
    EXPECT_TRUE(twin->ReadToEnd());
    looker->HangUp();
    EXPECT_TRUE(looker->ReadToEnd());
}

TEST_F(TelnetNode, EveryEndOfACallTakesItsDoorAndItsDirectory) {
    // One call per end, all at once.
    enum class End { HangUp, TermNode, HupNode, KillNode, KillDoor, TermDoor, KillGuard };
    const std::vector<std::pair<End, const char*>> ends = {
        {End::HangUp, "the caller hangs up"},
        {End::TermNode, "SIGTERM to the node's process (socat's at a hang-up)"},
        {End::HupNode, "SIGHUP to the node's process"},
        {End::KillNode, "SIGKILL of the node's process"},
        {End::KillDoor, "SIGKILL of the door"},
        {End::TermDoor, "SIGTERM to the door"},
        {End::KillGuard, "SIGKILL of the guard, then the caller leaves"},
    };
    std::vector<std::unique_ptr<Caller>> callers;
    std::vector<int> nodes;
    for (size_t i = 0; i < ends.size(); ++i) {
        int node = 0;
        callers.push_back(Connect(static_cast<int>(100 + i), node));
        nodes.push_back(node);
        ASSERT_TRUE(callers[i]->ReadUntil(Prompt)) << callers[i]->Received();
        callers[i]->Send("Ender " + std::to_string(i) + "\r");
    }
    std::vector<CallProcesses> calls;
    for (size_t i = 0; i < ends.size(); ++i) {
        ASSERT_TRUE(callers[i]->ReadUntil("Add a line", 20000)) << ends[i].second;
        calls.push_back(Call(nodes[i]));
        ASSERT_TRUE(calls[i].node && calls[i].guard && calls[i].door) << ends[i].second;
    }
    ASSERT_EQ(NodeDirectories().size(), ends.size());
    for (size_t i = 0; i < ends.size(); ++i) {
        const CallProcesses& p = calls[i];
        switch (ends[i].first) {
        case End::HangUp: callers[i]->HangUp(); break;
        case End::TermNode: kill(p.node, SIGTERM); break;
        case End::HupNode: kill(p.node, SIGHUP); break;
        case End::KillNode: kill(p.node, SIGKILL); break;
        case End::KillDoor: kill(p.door, SIGKILL); break;
        case End::TermDoor: kill(p.door, SIGTERM); break;
        case End::KillGuard:
            kill(p.guard, SIGKILL);
            callers[i]->Send("\x1b");
            break;
        }
    }
    for (size_t i = 0; i < ends.size(); ++i) {
        const CallProcesses& p = calls[i];
        EXPECT_TRUE(
            WaitFor([&] { return !Alive(p.door) && !Alive(p.node) && !Alive(p.guard); }, 10000))
            << ends[i].second;
        EXPECT_TRUE(callers[i]->ReadToEnd(2000)) << ends[i].second;
    }
    EXPECT_TRUE(WaitFor([&] { return NodeDirectories().empty(); }, 2000))
        << ::testing::PrintToString(NodeDirectories());
}

} // namespace
