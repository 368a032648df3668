// The sysop's Alt-U with the real door: the BBS's protocol is the real sz,
// the caller a telnet client that runs the real rz (telnet_rz). The file
// arrives byte for byte on a plain link and on telnet links, the screen
// clear before the transfer reaches the caller before the protocol does,
// and the door goes on afterwards.
#include "console/sendfile.h"
#include "platform/runtime/runtime.h"
#include "tests/e2e/doorprocess.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace doore2e;
using namespace std::string_literals;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// CONFIG.RA's protocol command (a length-prefixed text).
void SetProtocol(const std::string& configRa, const std::string& command) {
    std::fstream f(configRa, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(console::ProtocolTemplateOffset);
    f.put(char(command.size()));
    f.write(command.data(), std::streamsize(command.size()));
}

pid_t StartClient(const DoorSite& site, int caller, const std::string& option, const fs::path& rx,
                  const fs::path& before) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (std::string e : site.Environment()) putenv(strdup(e.c_str()));
    int fd = dup(caller);
    std::string fdText = std::to_string(fd), rxText = rx.string(), beforeText = before.string();
    std::vector<const char*> argv = {VEX_TELNET_RZ, "--seconds", "30", "--before",
                                     beforeText.c_str()};
    if (!option.empty()) argv.push_back(option.c_str());
    argv.insert(argv.end(), {fdText.c_str(), rxText.c_str(), nullptr});
    execv(VEX_TELNET_RZ, const_cast<char**>(argv.data()));
    _exit(127);
}

TEST(DoorSendFile, AltUSendsTheFileWithSzToRzBehindTheCallersClient) {
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    struct Case {
        const char* fossil;
        const char* client; // telnet_rz option
    };
    const Case cases[] = {
        {"VEX_FOSSIL=stdio", "--plain"},
        {"VEX_FOSSIL=stdio,telnet", ""},
        {"VEX_FOSSIL=COM1=fd:3,telnet,utf8;*=none", "--nvt"},
    };
    std::string data;
    std::mt19937 random(16);
    while (data.size() < 100 * 1024) data += char(random() % 3 ? random() & 0xFF : 0xFF);
    data += "\r\0\r\n\xff\xf1\xff\xff"s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fossil);
        DoorSite site;
        std::string node = site.MakeNode("node1");
        std::ofstream(node + "/send.bin", std::ios::binary) << data;
        SetProtocol(site.RaDir() + "/CONFIG.RA", "sz -b");
        fs::path rx = fs::path(site.Root()) / "rx", before = fs::path(site.Root()) / "before";
        fs::create_directories(rx);
        DoorRun run =
            StartDoor(site, node, "1", {c.fossil, "VEX_HEADLESS_KEYS=<M-u>send.bin<Enter>"});
        ASSERT_GT(run.pid, 0);
        pid_t client = StartClient(site, run.caller, c.client, rx, before);
        int status = 0;
        waitpid(client, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "telnet_rz: " << status;
        EXPECT_TRUE(ReadFile(rx / "send.bin") == data) << "the file differs";

        // The notice, then the screen clear, then the protocol.
        std::string seen = ReadFile(before);
        size_t notice = seen.find("SYSOP IS TRYING TO SEND YOU A FILE");
        ASSERT_NE(notice, std::string::npos);
        EXPECT_NE(seen.find("\x1b[2J", notice), std::string::npos)
            << "the screen clear came after the transfer";

        // The main screen again; Esc ends the door.
        Caller caller(run.caller);
        EXPECT_TRUE(caller.ReadUntil(" vexline door suite ", 15000));
        caller.Send("\x1b");
        EXPECT_TRUE(caller.ReadToEnd());
        EXPECT_EQ(WaitExit(run), pc::ExitNormal) << ReadFile(run.log);
    }
}

// The caller hangs up as the transfer begins: the protocol's streams end,
// and the door finds the carrier gone and ends with code 1.
TEST(DoorSendFile, ACallerWhoHangsUpDuringTheTransferEndsTheDoor) {
    if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
    DoorSite site;
    std::string node = site.MakeNode("node1");
    std::ofstream(node + "/send.bin", std::ios::binary) << std::string(1 << 20, '\xff');
    SetProtocol(site.RaDir() + "/CONFIG.RA", "sz -b");
    DoorRun run = StartDoor(site, node, "1",
                            {"VEX_FOSSIL=stdio,telnet", "VEX_HEADLESS_KEYS=<M-u>send.bin<Enter>"});
    ASSERT_GT(run.pid, 0);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil("**\x18"
                                 "B00",
                                 15000));
    caller.HangUp();
    EXPECT_EQ(WaitExit(run, 20000), pc::ExitCarrierLost) << ReadFile(run.log);
}

} // namespace
