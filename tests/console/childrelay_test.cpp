// The caller's programs (transfer protocol, chat) on the caller's real line:
// what the door sent comes first, a telnet link is relayed in binary, a real
// sz reaches a real rz behind a telnet client, and a caller who goes ends
// the child.
#include "console/childstreams.h"
#include "kit/state/terminalstate.h"
#include "platform/display/display.h"
#include "platform/runtime/dos.h"
#include "tests/fossil/link_fixture.h"
#include "tests/kit/fixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string WillBinary = "\xff\xfb\x00"s, DoBinary = "\xff\xfd\x00"s;
const std::string WontBinary = "\xff\xfc\x00"s, DontBinary = "\xff\xfe\x00"s;

// The caller's bytes without telnet negotiation (IAC and two more bytes);
// a doubled 255 stays as it came.
std::string WithoutNegotiation(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool iac = uint8_t(s[i]) == 0xFF && i + 1 < s.size();
        if (iac && uint8_t(s[i + 1]) == 0xFF) {
            out += s.substr(i++, 2);
            continue;
        }
        if (iac && i + 2 < s.size() && uint8_t(s[i + 1]) >= 0xFB) {
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class ChildRelayTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Headless));
        dir = fs::temp_directory_path() / ("vextest-relay-" + std::to_string(getpid()));
        fs::create_directories(dir / "rx");
        // The programs the test starts (sh, sz, the caller's rz) get
        // directories of the test's own.
        own = std::make_unique<kittest::OwnEnvironment>(dir.string());
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        kit::TerminalState.LocalMode = false;
        kit::TerminalState.ComPort = 0;
    }
    void TearDown() override {
        console::ResetChildStreams();
        pc::ResetFossilDriver();
        if (sv[0] >= 0) close(sv[0]);
        close(sv[1]);
        kit::TerminalState.LocalMode = true;
        own.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The door's port 0 on the socket pair, with options such as ",telnet".
    void Link(const std::string& options) {
        ASSERT_TRUE(pc::ConfigureFossilDriver("0=fd:" + std::to_string(sv[1]) + options));
        ASSERT_TRUE(fossiltest::Activate());
    }
    // A new line for the next case.
    void Reconnect() {
        pc::ResetFossilDriver();
        if (sv[0] >= 0) close(sv[0]);
        close(sv[1]);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    }
    // The caller's program run as the door runs it.
    void RunForCaller(const std::string& command) {
        console::DirectChildStreams(console::ChildFor::Caller);
        pc::Exec("/bin/sh", "/C " + command);
        console::ResetChildStreams();
    }
    // Reads what the caller gets until it holds text (or 5 s passed).
    std::string CallerReads(std::string& got, const std::string& text) {
        auto until = Clock::now() + std::chrono::seconds(5);
        char buf[4096];
        while (got.find(text) == std::string::npos && Clock::now() < until) {
            pollfd p{sv[0], POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = recv(sv[0], buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
    void CallerSends(const std::string& bytes) {
        ASSERT_EQ(send(sv[0], bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    fs::path dir;
    int sv[2] = {-1, -1};
    std::unique_ptr<kittest::OwnEnvironment> own;
};

// The door's screen clear, queued in the driver, reaches the caller before
// the protocol's first byte, on every kind of link.
TEST_F(ChildRelayTest, WhatTheDoorQueuedArrivesBeforeTheChild) {
    for (const char* options : {"", ",telnet", ",utf8", ",telnet,utf8"}) {
        SCOPED_TRACE(options);
        Link(options);
        std::string got;
        if (std::string(options).find("telnet") != std::string::npos)
            CallerSends(DoBinary + WillBinary); // a client that wants binary anyway
        ASSERT_EQ(fossiltest::WriteBlock("\x1b[2JBEFORE"), 10);
        RunForCaller("printf CHILD");
        CallerReads(got, "CHILD");
        std::string text = WithoutNegotiation(got);
        EXPECT_EQ(text.substr(0, 4), "\x1b[2J");
        EXPECT_NE(text.find("BEFORE"), std::string::npos);
        EXPECT_LT(text.find("BEFORE"), text.find("CHILD")) << text;
        Reconnect();
    }
}

// The telnet layer stays at work while the child has the line: 255 is
// doubled going out, the client's commands are removed coming in, nothing
// is translated, and CR is coded as the client's mode wants.
TEST_F(ChildRelayTest, ATelnetLinkIsRelayedInBinary) {
    struct Case {
        const char* name;
        std::string answer;   // the client's answer to the binary request
        std::string out;      // what the client gets for a \377 b CR NUL é
        std::string typed;    // what the client sends (telnet-coded)
        std::string received; // what the child reads
    };
    const std::string typed = "x\xff\xff\xff\xf1y\r\nz\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\r\0w"s;
    const Case cases[] = {
        {"binary", DoBinary + WillBinary,
         "a\xff\xff"
         "b\r\0\xc3\xa9"s,
         typed, "x\xffy\r\nz\r\0w"s},
        {"nvt", DontBinary + WontBinary,
         "a\xff\xff"
         "b\r\0\0\xc3\xa9"s,
         typed, "x\xffy\r\nz\rw"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link(",telnet,utf8");
        std::string got;
        std::thread caller([&] {
            // Answers the request, waits for the child's output, then types.
            CallerReads(got, DoBinary);
            CallerSends(c.answer);
            CallerReads(got, "\xc3\xa9");
            CallerSends(c.typed);
            CallerReads(got, "done");
        });
        RunForCaller("printf 'a\\377b\\r\\000\\303\\251'; head -c " +
                     std::to_string(c.received.size()) + " > '" + (dir / "got").string() +
                     "'; printf done");
        caller.join();
        EXPECT_EQ(ReadFile(dir / "got"), c.received);
        std::string text = WithoutNegotiation(got);
        EXPECT_NE(text.find(c.out + "done"), std::string::npos) << text;
        Reconnect();
    }
}

// A real sz sends a file that holds every byte value (runs of 255, CR NUL,
// CR LF, telnet commands) to a real rz behind a telnet client; the file
// arrives byte for byte.
TEST_F(ChildRelayTest, ARealSzReachesARealRzBehindATelnetClient) {
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    std::string data;
    for (int i = 0; i < 256; ++i) data += char(i);
    data += "\xff\xff\xff\r\0\r\n\xff\xf1\xff\xfb\x00**\x18"s
            "B00\r\n"s;
    std::mt19937 random(16);
    while (data.size() < 48 * 1024) data += char(random() % 4 ? random() & 0xFF : 0xFF);
    std::ofstream(dir / "send.bin", std::ios::binary) << data;
    struct Case {
        const char* link;
        const char* client; // telnet_rz option
    };
    const Case cases[] = {
        {",telnet", ""}, {",telnet", "--nvt"}, {",telnet,utf8", ""},
        {"", "--plain"}, {",utf8", "--plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " " + c.client);
        fs::remove(dir / "rx" / "send.bin");
        Link(c.link);
        pid_t client = fork();
        if (client == 0) {
            int fd = dup(sv[0]); // without close-on-exec
            std::string fdText = std::to_string(fd), rx = (dir / "rx").string();
            std::vector<const char*> argv = {VEX_TELNET_RZ, "--seconds", "20"};
            if (*c.client) argv.push_back(c.client);
            argv.insert(argv.end(), {fdText.c_str(), rx.c_str(), nullptr});
            execv(VEX_TELNET_RZ, const_cast<char**>(argv.data()));
            _exit(127);
        }
        ASSERT_GT(client, 0);
        close(sv[0]); // the client's now: sz sees the end when it goes
        sv[0] = -1;
        RunForCaller("cd '" + dir.string() + "' && sz -b send.bin");
        int status = 0;
        waitpid(client, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "rz's exit: " << status;
        EXPECT_TRUE(ReadFile(dir / "rx" / "send.bin") == data) << "the file differs";
        Reconnect();
    }
}

// A caller who hangs up while the child runs ends the child's streams; the
// door then finds the carrier gone. A caller who only stops reading is
// found out when the child's next byte cannot be sent.
TEST_F(ChildRelayTest, ACallerWhoGoesEndsTheChild) {
    struct Case {
        const char* child;
        int how; // the caller's shutdown
    };
    const Case cases[] = {
        {"cat > /dev/null", SHUT_RDWR},
        {"yes", SHUT_RDWR},
        {"sleep 0.5; printf x; cat > /dev/null", SHUT_RD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        Link(",telnet");
        std::thread caller([&] {
            std::string got;
            CallerReads(got, DoBinary);
            CallerSends(DontBinary + WontBinary);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            shutdown(sv[0], c.how);
        });
        auto start = Clock::now();
        RunForCaller(std::string("timeout 20 sh -c '") + c.child + "'");
        caller.join();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(fossiltest::Carrier());
        Reconnect();
    }
}

} // namespace
