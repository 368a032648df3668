// The real vexline-launch as a BBS starts it: with a fake door, what the door
// is given and what comes back into the host's drop file; drop files and
// settings that are wrong stop it before anything is written; and a
// scripted BBS that takes a telnet caller on a loopback port and hands the
// socket to the real door through DOOR32.SYS.
#include "platform/runtime/nocase.h"
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"
#include "tests/launcher/doorsys_sample.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using doore2e::Caller;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Line(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    std::string line = text.substr(at, text.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

struct LaunchRun {
    int code = -1;
    std::string err;
};

// Runs the launcher with args and extra environment entries; keepFd stays
// open in it (-1: none).
LaunchRun Launch(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& logPath, int keepFd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(log, 2);
        for (int fd = 3; fd < 64; ++fd)
            if (fd != keepFd) close(fd);
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        std::vector<std::string> all = {"PATH=/usr/bin:/bin", "TERM=dumb"};
        all.insert(all.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        std::string program = VEX_LAUNCH;
        argv.push_back(program.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : all) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    LaunchRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(logPath);
    return r;
}

class Launcher : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "vextest-launch-XXXXXX").string();
        root = mkdtemp(templ.data());
        node = root + "/node 1"; // a blank in the path
        fs::create_directories(node);
        own = doore2e::OwnDirectories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The launcher with the test's own directories in its environment.
    LaunchRun Run(const std::vector<std::string>& args, std::vector<std::string> env) {
        env.insert(env.end(), own.begin(), own.end());
        return Launch(args, env, root + "/err.txt");
    }
    std::string root, node;
    std::vector<std::string> own;
};

std::string DoorSys(const std::string& port, const std::string& name) {
    std::string text;
    for (const std::string& l : launchertest::DoorSysSample(port, name)) text += l + "\r\n";
    return text;
}

TEST_F(Launcher, DoorSysCallerOnTheStandardStreamsAndTheWriteBack) {
    // The sysop's setting beside nothing: named with --settings.
    WriteFile(root + "/launch.conf", "sysop = Jane Doe\ncommand1 = /usr/bin/top\n");
    const std::string name = "Bob \"O'Brien\" ../../x $(id)";
    WriteFile(node + "/DOOR.SYS", DoorSys("COM1:", name));
    WriteFile(node + "/dorinfo1.def", "stale\r\n"); // another case: must not be read
    LaunchRun r = Run({"--door", VEX_FAKE_DOOR, "--settings", root + "/launch.conf",
                       node + "/DOOR.SYS", "/debug"},
                      {"FAKE_DOOR_EXIT=7", "FAKE_DOOR_SECURITY=0", "FAKE_DOOR_MINUTES=5",
                       "VEX_FOSSIL=COM1=/dev/evil"});
    EXPECT_EQ(r.code, 7) << r.err; // the door's code
    const std::string seen = ReadFile(node + "/seen.txt");
    EXPECT_NE(seen.find("cwd=" + node + "\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("arg1=4\narg2=/debug\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("RA=" + node + "\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("VEX_FOSSIL=COM1=stdio;*=none\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("configra=yes"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DORINFO1.DEF\nVEXLINE BBS\r\nJane\r\nDoe\r\nCOM1\r\n38400 BAUD,N,8,1\r\n"
                        "0\r\nBob\r\n\"O'Brien\" ../../x $(id)\r\nLewisville, Tx.\r\n1\r\n110\r\n"
                        "126\r\n"),
              std::string::npos)
        << seen;
    EXPECT_FALSE(fs::exists(node + "/dorinfo1.def"));
    EXPECT_FALSE(fs::exists(root + "/x"));

    // CONFIG.RA from the setting: the sysop, the command, the system path.
    std::string ra = ReadFile(node + "/CONFIG.RA");
    ASSERT_EQ(ra.size(), 6331u);
    EXPECT_EQ(ra.substr(1374, 9), "\x08Jane Doe");
    EXPECT_EQ(ra.substr(1552, 13), "\x0c/usr/bin/top");
    EXPECT_EQ(ra.substr(3028, static_cast<uint8_t>(ra[3027])), node + "/");

    // Security 0 and five minutes more, less the minutes spent (none).
    const std::string back = ReadFile(node + "/DOOR.SYS");
    EXPECT_EQ(Line(back, 15), "0");
    EXPECT_EQ(Line(back, 18), "7860");
    EXPECT_EQ(Line(back, 19), "131");
    EXPECT_EQ(Line(back, 10), name);
    EXPECT_EQ(back.size(), DoorSys("COM1:", name).size() - 3 + 1);
}

TEST_F(Launcher, Door32LocalLogOnKeepsTheBbssConfigRa) {
    const std::string bbs = root + "/ra";
    fs::create_directories(bbs);
    WriteFile(bbs + "/config.ra", std::string(6331, '\0'));
    WriteFile(node + "/door32.sys", "0\n0\n0\nNight Owl\n1\nSysop Self\n\n255\n600\n1\n2\n");
    LaunchRun r = Run({"--door", VEX_FAKE_DOOR, node + "/door32.sys"},
                      {"RA=" + bbs, "FAKE_DOOR_EXIT=0", "FAKE_DOOR_MINUTES=-30"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string seen = ReadFile(node + "/seen.txt");
    EXPECT_NE(seen.find("RA=" + bbs + "\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("VEX_FOSSIL=none\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Night Owl\r\nSysop\r\n\r\nCOM0\r\n"), std::string::npos) << seen;
    EXPECT_FALSE(fs::exists(node + "/CONFIG.RA"));
    const std::string back = ReadFile(node + "/door32.sys");
    EXPECT_EQ(back, "0\n0\n0\nNight Owl\n1\nSysop Self\n\n255\n570\n1\n2\n");
}

// Hosts write the drop file's name in their own case (DOOR32.SYS where the
// sysop's command line says door32.sys): the launcher reads the file that
// is there and writes back into it.
TEST_F(Launcher, TheDropFileInTheCaseTheHostWroteIt) {
    const std::string door32 = "0\n0\n0\nNight Owl\n1\nSysop Self\n\n255\n600\n1\n2\n";
    struct Case {
        std::string written, given, text;
    } cases[] = {
        {"DOOR32.SYS", "door32.sys", door32},
        {"door32.sys", "DOOR32.SYS", door32},
        {"Door.Sys", "DOOR.SYS", DoorSys("COM0:", "Ann Caller")},
    };
    for (const Case& c : cases) {
        fs::remove_all(node);
        fs::create_directories(node);
        WriteFile(node + "/" + c.written, c.text);
        LaunchRun r = Launch({"--door", VEX_FAKE_DOOR, node + "/" + c.given},
                             {"FAKE_DOOR_EXIT=0", "FAKE_DOOR_MINUTES=-30"}, root + "/err.txt");
        EXPECT_EQ(r.code, 0) << c.given << ": " << r.err;
        EXPECT_TRUE(fs::exists(node + "/seen.txt")) << c.given;
        // Written back into the host's file; no file of the other name.
        EXPECT_NE(ReadFile(node + "/" + c.written), c.text) << c.given;
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(node))
            files += pc::EqualNoCase(e.path().filename().string(), c.given) ? 1 : 0;
        EXPECT_EQ(files, 1u) << c.given;
    }
}

TEST_F(Launcher, WrongDropFilesAndSettingsStopItBeforeTheDoor) {
    WriteFile(node + "/door32.sys", "2\n9\n0\nBBS\n1\nAnn\nAnnie\n55\n37\n1\n3\n");
    WriteFile(node + "/door.sys", "COM1:\r\n38400\r\n");
    WriteFile(node + "/bad.conf", "sysop Jane\n");
    WriteFile(node + "/DOORINFO.TXT", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{node + "/door32.sys"}, "descriptor 9 (DOOR32.SYS line 2) is not open"},
        {{node + "/door.sys"}, "DOOR.SYS has 2 lines"},
        {{node + "/missing/door32.sys"}, "cannot read the drop file"},
        {{node + "/DOORINFO.TXT"}, "is neither a DOOR32.SYS nor a DOOR.SYS"},
        {{"--settings", node + "/bad.conf", node + "/door.sys"}, "bad.conf line 1"},
        {{"--door", root + "/nothing", node + "/door.sys"}, "the door program"},
        {{}, "usage: vexline-launch"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.empty() || args[0] != "--door")
            args.insert(args.begin(), {"--door", VEX_FAKE_DOOR});
        LaunchRun r = Run(args, {"FAKE_DOOR_EXIT=0"});
        EXPECT_EQ(r.code, 20) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(node + "/DORINFO1.DEF")) << c.message;
        EXPECT_FALSE(fs::exists(node + "/seen.txt")) << c.message;
    }
}

// A BBS in a few lines: listens on a loopback port, takes the caller, writes
// DOOR32.SYS with the socket's descriptor number and starts the launcher
// with that descriptor inherited.
TEST(ScriptedBbs, ATelnetCallerSeesTheWallAndAddsALine) {
    doore2e::DoorSite site;
    const std::string nodeDir = site.Root() + "/node7";
    fs::create_directories(nodeDir);

    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    int callerFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(callerFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int line = accept(listener, nullptr, nullptr); // inherited by what the BBS starts
    ASSERT_GE(line, 0);
    close(listener);
    WriteFile(nodeDir + "/door32.sys", "2\n" + std::to_string(line) +
                                           "\n38400\nScripted BBS\n5\nTed Telnet\nTeddy\n"
                                           "100\n45\n1\n7\n");
    pid_t bbs = fork();
    if (bbs == 0) {
        std::vector<std::string> env = site.Environment();
        env.push_back("VEX_SCREEN_DUMP=" + site.Root() + "/screen.bin");
        LaunchRun r = Launch({"--door", site.DoorDir() + "/vexline", nodeDir + "/door32.sys"}, env,
                             site.Root() + "/launch.txt", line);
        _exit(r.code);
    }
    close(line);

    Caller caller(callerFd);
    ASSERT_TRUE(caller.ReadUntil(" vexline door suite ")) << ReadFile(site.Root() + "/launch.txt");
    // The driver speaks telnet on the socket: it offers to echo.
    EXPECT_NE(caller.Received().find("\xFF\xFB\x01"), std::string::npos);
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Sign with handle"));
    caller.Send("\x1b[C\r"); // the handle
    ASSERT_TRUE(caller.ReadUntil("Enter to save line"));
    caller.Send("via door32\r");
    ASSERT_TRUE(caller.ReadUntil("Save the line"));
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Teddy\xFA"));
    ASSERT_TRUE(caller.ReadUntilScreen(
        [](const doore2e::ScreenRows& s) { return doore2e::MainScreenDrawn(s, 1); }));
    const std::string wallScreen = caller.Received();
    caller.Send("\x1b");
    EXPECT_TRUE(caller.ReadToEnd());
    close(callerFd);
    int status = 0;
    waitpid(bbs, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(site.Root() + "/launch.txt");

    liner::LinerStoreRecord wall;
    std::string bytes = ReadFile(site.DoorDir() + "/vexline.dat");
    ASSERT_EQ(bytes.size(), sizeof wall);
    std::memcpy(static_cast<void*>(&wall), bytes.data(), sizeof wall);
    EXPECT_EQ(wall.Names[0].str(), "Teddy");
    EXPECT_EQ(wall.Lines[0].str(), "via door32");
    // The caller's screen shows the new line on the wall.
    const doore2e::ScreenRows screen = doore2e::CallerScreen(wallScreen);
    bool shown = false;
    for (int row = 1; row <= 25; ++row)
        shown = shown || doore2e::RowText(screen, row).find("via door32") != std::string::npos;
    EXPECT_TRUE(shown);
    // The door wrote its activity file into the node directory and removed it.
    EXPECT_FALSE(fs::exists(nodeDir + "/USERDOES.7"));
}

} // namespace
