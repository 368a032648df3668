// The launcher's setting, its choice of the caller's link (over a fake of
// the process's descriptors), where a refusal is told, the node files it
// writes from the facts, and the write-back into the host's drop file.
#include "launcher/link.h"
#include "launcher/refusal.h"
#include "launcher/settings.h"
#include "launcher/writeback.h"
#include "tools/nodefiles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace launcher;

class FakeDescriptors : public Descriptors {
  public:
    std::map<int, std::string> open; // descriptor, what it refers to
    bool IsOpen(int fd) const override { return open.count(fd) != 0; }
    std::string Target(int fd) const override {
        auto it = open.find(fd);
        return it == open.end() ? std::string{} : it->second;
    }
    // Descriptors open on one file have the same target.
    bool SameFile(int a, int b) const override {
        return IsOpen(a) && IsOpen(b) && Target(a) == Target(b);
    }
};

class FakeReporting : public Reporting {
  public:
    std::string error, log, written;
    int writtenTo = -1, paused = 0;
    void StandardError(const std::string& text) override { error += text; }
    void SystemLog(const std::string& text) override { log += text + "|"; }
    void Write(int fd, const std::string& text) override {
        writtenTo = fd;
        written += text;
    }
    void Pause(int ms) override { paused += ms; }
};

TEST(LauncherSettings, KeysAndValues) {
    SettingsResult r = ReadSettings("# the board\n"
                                    "sysop = Jane Doe\n"
                                    "\n"
                                    "bbs-name=Night Owl\n"
                                    "command1 = /usr/bin/top\n"
                                    "command10 = /usr/local/bin/who-is-on *N\n"
                                    "chat = /usr/bin/mychat\n"
                                    "doorsys-link = /dev/ttyUSB0\n"
                                    "telnet = yes\n"
                                    "utf8 = on\n"
                                    "telnet-reserved-name = Admin\n"
                                    "telnet-reserved-name =  The Sysop  \n"
                                    "telnet-line-interval = 0\n",
                                    "t.conf");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.settings.sysop, "Jane Doe");
    EXPECT_EQ(r.settings.bbsName, "Night Owl");
    EXPECT_EQ(r.settings.commands[0], "/usr/bin/top");
    EXPECT_EQ(r.settings.commands[9], "/usr/local/bin/who-is-on *N");
    EXPECT_EQ(r.settings.commands[1], "");
    EXPECT_EQ(r.settings.chat, "/usr/bin/mychat");
    EXPECT_EQ(r.settings.doorsysLink, "/dev/ttyUSB0");
    EXPECT_TRUE(r.settings.telnet);
    EXPECT_TRUE(r.settings.utf8);
    EXPECT_EQ(r.settings.reservedNames, (std::vector<std::string>{"Admin", "The Sysop"}));
    EXPECT_EQ(r.settings.lineIntervalMinutes, 0);
    // The telnet node's defaults: no names reserved but the sysop's, one
    // line per source address in ten minutes.
    r = ReadSettings("", "t.conf");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.settings.reservedNames.empty());
    EXPECT_EQ(r.settings.lineIntervalMinutes, 10);
}

TEST(LauncherSettings, MistakesNameTheLine) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"sysop Jane\n", "t.conf line 1: 'key = value' expected"},
        {"\nsysops = Jane\n", "t.conf line 2: unknown key 'sysops'"},
        {"command11 = x\n", "unknown key 'command11'"},
        {"command0 = x\n", "unknown key 'command0'"},
        {"utf8 = maybe\n", "the value of 'utf8' does not fit"},
        {"sysop = " + std::string(36, 'x') + "\n", "the value of 'sysop' does not fit"},
        {"command1 = " + std::string(61, 'x') + "\n", "the value of 'command1' does not fit"},
        {"doorsys-link = stdio;*=/etc/passwd\n", "the value of 'doorsys-link' does not fit"},
        {"doorsys-link = stdio,telnet\n", "the value of 'doorsys-link' does not fit"},
        {"telnet-line-interval = soon\n", "the value of 'telnet-line-interval' does not fit"},
        {"telnet-line-interval = 10081\n", "the value of 'telnet-line-interval' does not fit"},
        {"telnet-reserved-name = " + std::string(26, 'x') + "\n",
         "the value of 'telnet-reserved-name' does not fit"},
        {"telnet-reserved-name =\n", "the value of 'telnet-reserved-name' does not fit"},
    };
    for (const Case& c : cases) {
        SettingsResult r = ReadSettings(c.text, "t.conf");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << ": " << r.error;
    }
}

TEST(LauncherLink, FromTheCommType) {
    FakeDescriptors fds;
    fds.open = {{5, "socket:[991]"}, {6, "/dev/ttyS1"}, {8, "/dev/pts/4"}, {9, "/dev/odd,name"}};
    Settings plain, utf8, onStdio;
    utf8.utf8 = true;
    onStdio.stdio = true;
    struct Case {
        const char* what;
        DropFormat format;
        CommType comm;
        int handle;
        const Settings& settings;
        std::string port, fossil;
    } cases[] = {
        {"local", DropFormat::Door32, CommType::Local, -1, plain, "COM0", "none"},
        {"telnet socket", DropFormat::Door32, CommType::Telnet, 5, plain, "COM1",
         "COM1=fd:5,telnet;*=none"},
        {"telnet socket, UTF-8", DropFormat::Door32, CommType::Telnet, 5, utf8, "COM1",
         "COM1=fd:5,telnet,utf8;*=none"},
        {"serial: the device", DropFormat::Door32, CommType::Serial, 6, plain, "COM1",
         "COM1=/dev/ttyS1;*=none"},
        {"serial on a pseudo-terminal", DropFormat::Door32, CommType::Serial, 8, plain, "COM1",
         "COM1=/dev/pts/4;*=none"},
        {"serial, a name the driver cannot take", DropFormat::Door32, CommType::Serial, 9, plain,
         "COM1", "COM1=fd:9;*=none"},
        {"serial, not a device", DropFormat::Door32, CommType::Serial, 5, plain, "COM1",
         "COM1=fd:5;*=none"},
        {"DOOR.SYS local", DropFormat::DoorSys, CommType::Local, -1, plain, "COM0", "none"},
        {"DOOR.SYS on a port: the standard streams", DropFormat::DoorSys, CommType::Serial, -1,
         plain, "COM1", "COM1=stdio;*=none"},
        {"--stdio: a socket handle is not used", DropFormat::Door32, CommType::Telnet, 77, onStdio,
         "COM1", "COM1=stdio;*=none"},
        {"--stdio, a local log-on stays local", DropFormat::Door32, CommType::Local, -1, onStdio,
         "COM0", "none"},
    };
    for (const Case& c : cases) {
        DropFacts f;
        f.format = c.format;
        f.comm = c.comm;
        f.handle = c.handle;
        LinkChoice l = ChooseLink(f, c.settings, fds);
        ASSERT_TRUE(l.ok) << c.what << ": " << l.error;
        EXPECT_EQ(l.port, c.port) << c.what;
        EXPECT_EQ(l.fossil, c.fossil) << c.what;
    }
}

TEST(LauncherLink, DoorSysLinkFromTheSetting) {
    FakeDescriptors fds;
    fds.open = {{4, "socket:[7]"}};
    DropFacts f;
    f.format = DropFormat::DoorSys;
    f.comm = CommType::Serial;
    Settings s;
    s.doorsysLink = "fd:4";
    s.telnet = true;
    EXPECT_EQ(ChooseLink(f, s, fds).fossil, "COM1=fd:4,telnet;*=none");
    s.doorsysLink = "/dev/ttyUSB0";
    s.telnet = false;
    EXPECT_EQ(ChooseLink(f, s, fds).fossil, "COM1=/dev/ttyUSB0;*=none");
    for (const char* bad : {"fd:5", "fd:", "fd:4x", "ttyS0"}) {
        s.doorsysLink = bad;
        LinkChoice l = ChooseLink(f, s, fds);
        EXPECT_FALSE(l.ok) << bad;
        EXPECT_NE(l.error.find(std::string("doorsys-link '") + bad), std::string::npos) << l.error;
    }
}

TEST(LauncherLink, AHandleThatIsNotOpenIsRefused) {
    FakeDescriptors fds;
    for (CommType comm : {CommType::Telnet, CommType::Serial}) {
        DropFacts f;
        f.comm = comm;
        f.handle = 3;
        LinkChoice l = ChooseLink(f, Settings{}, fds);
        EXPECT_FALSE(l.ok);
        EXPECT_NE(l.error.find("descriptor 3 (DOOR32.SYS line 2) is not open"), std::string::npos)
            << l.error;
    }
}

TEST(LauncherRefusal, TheCallersLineAsFarAsItIsKnown) {
    FakeDescriptors fds;
    fds.open = {{0, "/dev/pts/4"},
                {1, "/dev/pts/4"},
                {2, "/dev/pts/4"},
                {7, "socket:[9]"},
                {5, "pipe:[3]"}};
    auto drop = [](DropFormat format, CommType comm, int handle, bool read = true) {
        DropResult r;
        r.facts.format = format;
        r.facts.comm = comm;
        r.facts.handle = handle;
        r.commRead = read;
        return r;
    };
    Settings stdioLink, fdLink, deviceLink;
    fdLink.doorsysLink = "fd:5";
    deviceLink.doorsysLink = "/dev/ttyS0";
    const DropResult socket7 = drop(DropFormat::Door32, CommType::Telnet, 7);
    const DropResult socket9 = drop(DropFormat::Door32, CommType::Telnet, 9);
    const DropResult noHandle = drop(DropFormat::Door32, CommType::Telnet, -1);
    const DropResult local = drop(DropFormat::Door32, CommType::Local, -1);
    const DropResult unread = drop(DropFormat::Door32, CommType::Local, -1, false);
    const DropResult doorSys = drop(DropFormat::DoorSys, CommType::Serial, -1);
    struct Case {
        const char* what;
        bool stdio;
        const DropResult* drop;
        const Settings* settings;
        int line;
    } cases[] = {
        {"nothing read yet", false, nullptr, nullptr, -1},
        {"nothing read yet, --stdio", true, nullptr, nullptr, 1},
        {"a drop file without its comm type, --stdio", true, &unread, nullptr, 1},
        {"a drop file without its comm type", false, &unread, nullptr, -1},
        {"DOOR32.SYS socket 7", false, &socket7, nullptr, 7},
        {"DOOR32.SYS socket 9, not open: the terminal of the streams", false, &socket9, nullptr, 1},
        {"DOOR32.SYS with --stdio", true, &socket9, nullptr, 1},
        {"DOOR32.SYS handle -1 on a host's socket", false, &noHandle, nullptr, 1},
        {"a local log-on: the sysop at the terminal", true, &local, nullptr, -1},
        {"DOOR.SYS on the stdio link", false, &doorSys, &stdioLink, 1},
        {"DOOR.SYS on fd:5", false, &doorSys, &fdLink, 5},
        {"DOOR.SYS on a device", false, &doorSys, &deviceLink, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallerLine(c.stdio, c.drop, c.settings, fds), c.line) << c.what;
    // An unusable handle with the standard output on a file or a pipe:
    // no caller's line known.
    fds.open[1] = "/var/log/bbs.log";
    EXPECT_EQ(CallerLine(false, &socket9, nullptr, fds), -1);
    fds.open[1] = "pipe:[3]";
    EXPECT_EQ(CallerLine(false, &noHandle, nullptr, fds), -1);
}

TEST(LauncherRefusal, TheReasonToTheLogAndTheSysopOneLineToTheCaller) {
    const std::string line = CallerRefusalLine;
    ASSERT_EQ(line.find('/'), std::string::npos);     // no path in it
    ASSERT_EQ(line.find("\r\n", 2), line.size() - 2); // one line
    struct Case {
        const char* what;
        std::map<int, std::string> open;
        int caller;
        bool toError;
    } cases[] = {
        {"no caller's line known", {{2, "/var/log/bbs.log"}}, -1, true},
        // A host that runs the launcher on a pseudo-terminal: standard error
        // is the caller's line, which gets the one line only.
        {"the caller on the standard streams, errors there too",
         {{1, "/dev/pts/4"}, {2, "/dev/pts/4"}},
         1,
         false},
        {"the caller on socket 7, errors to the host's log",
         {{2, "pipe:[1]"}, {7, "socket:[9]"}},
         7,
         true},
    };
    for (const Case& c : cases) {
        FakeDescriptors fds;
        fds.open = c.open;
        FakeReporting report;
        Refuse("DOOR32.SYS line 2 is '-1'", c.caller, fds, report, "usage: x\n");
        EXPECT_EQ(report.log, "vexline-launch: DOOR32.SYS line 2 is '-1'|") << c.what;
        EXPECT_EQ(report.error,
                  c.toError ? "vexline-launch: DOOR32.SYS line 2 is '-1'\nusage: x\n" : "")
            << c.what;
        EXPECT_EQ(report.writtenTo, c.caller) << c.what;
        EXPECT_EQ(report.written, c.caller >= 0 ? line : "") << c.what;
        EXPECT_EQ(report.paused, c.caller >= 0 ? CallerRefusalPauseMs : 0) << c.what;
    }
}

TEST(NodeFiles, DorinfoFromTheFacts) {
    nodefiles::CallFacts f;
    f.bbsName = "NIGHT OWL";
    f.sysop = "Jane van Doe";
    f.port = "COM1";
    f.baud = 115200;
    f.name = "Ann Caller";
    f.location = "";
    f.ansi = false;
    f.security = 55;
    f.minutesLeft = 37;
    EXPECT_EQ(kit::DorinfoText(nodefiles::DorinfoFor(f)),
              "NIGHT OWL\r\nJane\r\nvan Doe\r\nCOM1\r\n"
              "115200 BAUD,N,8,1\r\n0\r\nAnn\r\nCaller\r\n\r\n"
              "0\r\n55\r\n37\r\n");
    // A line end inside a text cannot make a line of its own.
    f.name = "Ann\r\n100\r\n9999";
    f.minutesLeft = -3;
    std::string text = kit::DorinfoText(nodefiles::DorinfoFor(f));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    EXPECT_NE(text.find("\r\nAnn\r\n 100  9999\r\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\r\n55\r\n0\r\n"));

    kit::ExitInfoRecord info = nodefiles::ExitInfoFor(f);
    EXPECT_EQ(+info.Baud, 65535);
    EXPECT_EQ(+info.Security, 55);
    EXPECT_EQ(+info.TimeLimit, 0);
}

TEST(LauncherWriteBack, TheDoorsChangesGoBack) {
    kit::ExitInfoRecord after;
    after.Security = 0; // locked out
    after.TimeLimit = 42;
    DoorOutcome o = OutcomeOf(after, 2);
    EXPECT_EQ(o.security, 0);
    EXPECT_EQ(o.minutesLeft, 40);
    after.TimeLimit = static_cast<uint16_t>(-5); // the sysop took more than was left
    EXPECT_EQ(OutcomeOf(after, 0).minutesLeft, 0);

    std::string doorsys;
    for (int n = 1; n <= 52; ++n) doorsys += "line" + std::to_string(n) + "\r\n";
    std::string back = WrittenBack(doorsys, DropFormat::DoorSys, {77, 12});
    std::string expected = doorsys;
    expected.replace(expected.find("line15\r"), 6, "77");
    expected.replace(expected.find("line18\r"), 6, "720");
    expected.replace(expected.find("line19\r"), 6, "12");
    EXPECT_EQ(back, expected);

    // DOOR32.SYS with LF line ends and no end on the last line.
    std::string door32 = "2\n7\n115200\nBBS\n1\nAnn\nAnnie\n55\n37\n1\n3";
    EXPECT_EQ(WrittenBack(door32, DropFormat::Door32, {60, 30}),
              "2\n7\n115200\nBBS\n1\nAnn\nAnnie\n60\n30\n1\n3");
    EXPECT_EQ(ReplaceLine("a\r\nb", 2, "c"), "a\r\nc");
    EXPECT_EQ(ReplaceLine("a\r\nb\r\n", 3, "c"), "a\r\nb\r\n");
}

} // namespace
