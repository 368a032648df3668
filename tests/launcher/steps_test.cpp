// The launcher's steps one by one: the command line, the door program and
// the setting, the drop file, the node directory and its files, the door's
// command and run, and the write-back into the host's drop file.
#include "launcher/arguments.h"
#include "launcher/node.h"
#include "launcher/rundoor.h"
#include "launcher/settings.h"
#include "launcher/writeback.h"
#include "tests/launcher/scratchdir.h"
#include "tools/nodefiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace launcher;
using launchertest::ReadFile;
using launchertest::ScratchDir;
using launchertest::WriteFile;

TEST(LauncherArguments, OptionsThenTheDropFileThenTheDoorsParameters) {
    ArgumentsResult r = ReadArguments({"--door", "/d/vexline", "--settings", "s.conf", "--node-dir",
                                       "n", "--stdio", "x/door.sys", "/debug", "--stdio", "-x"});
    ASSERT_TRUE(r.ok);
    const Arguments& a = r.arguments;
    EXPECT_EQ(a.door, "/d/vexline");
    EXPECT_EQ(a.settingsFile, "s.conf");
    EXPECT_EQ(a.nodeDir, "n");
    EXPECT_TRUE(a.stdio);
    EXPECT_EQ(a.dropFile, "x/door.sys");
    EXPECT_EQ(a.doorParameters, (std::vector<std::string>{"/debug", "--stdio", "-x"}));

    r = ReadArguments({"DOOR32.SYS"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.arguments.dropFile, "DOOR32.SYS");
    EXPECT_FALSE(r.arguments.stdio);
    EXPECT_EQ(r.arguments.door, "");

    // After the drop file an option's name is the door's parameter.
    r = ReadArguments({"door.sys", "--door"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.arguments.door, "");
    EXPECT_EQ(r.arguments.doorParameters, std::vector<std::string>{"--door"});

    const std::vector<std::vector<std::string>> wrong = {
        {},                        // no drop file
        {"--stdio"},               // still none
        {"--door"},                // an option without its value
        {"--doors", "x", "d.sys"}, // an unknown option
        {"-", "door.sys"},         // a lone dash
        {"", "door.sys"},          // an empty word before the drop file
        {"--settings", "--stdio"}, // the value is taken, then no drop file
    };
    for (const auto& args : wrong)
        EXPECT_FALSE(ReadArguments(args).ok) << ::testing::PrintToString(args);
}

class LauncherSteps : public ::testing::Test {
  protected:
    ScratchDir scratch;
    const std::string& Root() const { return scratch.Path(); }
};

TEST_F(LauncherSteps, TheDoorProgram) {
    fs::create_directories(Root() + "/bin");
    fs::create_directories(Root() + "/lib/vexline");
    WriteFile(Root() + "/lib/vexline/vexline", "door");
    const std::string installed = "../lib/vexline/vexline";
    std::string error;
    // Nothing beside the launcher: the installed door, the path made normal.
    EXPECT_EQ(FindDoor("", Root() + "/bin", installed, error), Root() + "/lib/vexline/vexline");
    // A door directory: the door beside the launcher.
    WriteFile(Root() + "/bin/vexline", "door");
    EXPECT_EQ(FindDoor("", Root() + "/bin", installed, error), Root() + "/bin/vexline");
    // --door wins.
    EXPECT_EQ(FindDoor(Root() + "/lib/./vexline/vexline", Root() + "/bin", installed, error),
              Root() + "/lib/vexline/vexline");
    // A door reached through a link is the program it links to, where its
    // setting and its wall are (the package's /usr/bin/vexline).
    fs::remove(Root() + "/bin/vexline");
    fs::create_symlink("../lib/vexline/vexline", Root() + "/bin/vexline");
    EXPECT_EQ(FindDoor("", Root() + "/bin", installed, error), Root() + "/lib/vexline/vexline");
    for (const std::string& missing : {Root() + "/nothing", Root() + "/lib"}) {
        error.clear();
        EXPECT_EQ(FindDoor(missing, Root() + "/bin", installed, error), "");
        EXPECT_EQ(error, "the door program " + missing + " is not there (--door)");
    }
}

TEST_F(LauncherSteps, TheSettingNamedBesideTheDoorOrTheDefaults) {
    const std::string door = Root() + "/vexline";
    SettingsResult r = LoadSettings("", door, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.settings.sysop, "");
    EXPECT_EQ(r.settings.bbsName, "VEXLINE BBS");
    EXPECT_TRUE(r.settings.stdio);

    WriteFile(Root() + "/vexline-launch.conf", "sysop = Beside\n");
    WriteFile(Root() + "/named.conf", "sysop = Named\n");
    r = LoadSettings("", door, false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.settings.sysop, "Beside");
    EXPECT_FALSE(r.settings.stdio);
    r = LoadSettings(Root() + "/named.conf", door, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.settings.sysop, "Named");
    EXPECT_TRUE(r.settings.stdio);

    r = LoadSettings(Root() + "/missing.conf", door, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot read the setting " + Root() +
                           "/missing.conf: No such file or "
                           "directory");
    WriteFile(Root() + "/vexline-launch.conf", "\nsysop Jane\n");
    r = LoadSettings("", door, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, Root() + "/vexline-launch.conf line 2: 'key = value' expected");
}

TEST_F(LauncherSteps, TheDropFileByItsName) {
    WriteFile(Root() + "/Door32.Sys", "0\n0\n0\nBBS\n1\nAnn\n\n55\n37\n1\n3\n");
    WriteFile(Root() + "/door.sys", "COM1:\r\n");
    WriteFile(Root() + "/dorinfo1.def", "x\r\n");
    fs::create_directories(Root() + "/dir/door32.sys");
    // The name as the host writes it, in any case: the file that is there.
    for (const char* given : {"/Door32.Sys", "/DOOR32.SYS", "/door32.sys"}) {
        DropResult r = LoadDropFile(Root() + given, HandleUse::Checked);
        ASSERT_TRUE(r.ok) << given << ": " << r.error;
        EXPECT_EQ(r.path, Root() + "/Door32.Sys") << given;
        EXPECT_EQ(r.facts.format, DropFormat::Door32);
        EXPECT_EQ(r.facts.node, 3);
    }
    struct Case {
        std::string path, error;
    } cases[] = {
        {Root() + "/DOOR.SYS", Root() + "/door.sys: DOOR.SYS has 1 lines"},
        {Root() + "/node/DOOR32.SYS",
         "cannot read the drop file " + Root() + "/node/DOOR32.SYS: No such"},
        {Root() + "/DOOR32.SYS/x", "'" + Root() + "/DOOR32.SYS/x' is neither"},
        // A directory is a drop file that cannot be read, as any other.
        {Root() + "/dir/DOOR32.SYS",
         "cannot read the drop file " + Root() + "/dir/door32.sys: Is a directory"},
        {Root() + "/dorinfo1.def", "'" + Root() + "/dorinfo1.def' is neither a DOOR32.SYS nor"},
    };
    for (const Case& c : cases) {
        DropResult r = LoadDropFile(c.path, HandleUse::Checked);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
}

TEST_F(LauncherSteps, TheNodeDirectory) {
    fs::create_directories(Root() + "/node 1");
    const std::string cwd = fs::current_path().string();
    struct Case {
        std::string named, dropFile, dir;
    } cases[] = {
        {"", Root() + "/node 1/DOOR32.SYS", Root() + "/node 1"},
        {Root() + "/node 1/", Root() + "/DOOR32.SYS", Root() + "/node 1"},
        {Root() + "/node 1/../node 1", "door32.sys", Root() + "/node 1"},
        {"", "door32.sys", cwd},
        {"/", "door32.sys", "/"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(NodeDirectory(c.named, c.dropFile, error), c.dir) << c.named << " " << c.dropFile;
        EXPECT_EQ(error, "");
    }
    std::string error;
    EXPECT_EQ(NodeDirectory("", Root() + "/node 2/door.sys", error), "");
    EXPECT_EQ(error, "the node directory " + Root() + "/node 2 is not there");
}

TEST(LauncherCallFacts, TheSysopTheBoardAndThePort) {
    DropFacts drop;
    drop.name = "Ann Caller";
    drop.handleName = "Annie";
    drop.security = 55;
    drop.minutesLeft = 37;
    drop.baud = 115200;
    LinkChoice link;
    link.port = "COM1";
    struct Case {
        std::string settingSysop, dropSysop, sysop, dropBbs, bbs;
    } cases[] = {
        {"Jane Doe", "Line 35", "Jane Doe", "", "VEXLINE BBS"},
        {"", "Line 35", "Line 35", "Night Owl", "Night Owl"},
        {"", "", "Sysop", "", "VEXLINE BBS"},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.sysop = c.settingSysop;
        drop.sysop = c.dropSysop;
        drop.bbsName = c.dropBbs;
        nodefiles::CallFacts call = CallFactsFor(drop, settings, link);
        EXPECT_EQ(call.sysop, c.sysop);
        EXPECT_EQ(call.bbsName, c.bbs);
        EXPECT_EQ(call.port, "COM1");
        EXPECT_EQ(call.name, "Ann Caller");
        EXPECT_EQ(call.handle, "Annie");
        EXPECT_EQ(call.security, 55);
        EXPECT_EQ(call.minutesLeft, 37);
        EXPECT_EQ(call.baud, 115200u);
    }
}

TEST_F(LauncherSteps, TheNodeFilesAndTheBbssConfigRa) {
    const std::string node = Root() + "/node";
    const std::string bbs = Root() + "/ra";
    fs::create_directories(node);
    fs::create_directories(bbs);
    nodefiles::CallFacts call;
    Settings settings;
    settings.commands[0] = "/usr/bin/top";

    // Other cases of the names go, so that the door reads these.
    WriteFile(node + "/dorinfo1.def", "stale");
    WriteFile(node + "/ExitInfo.Bbs", "stale");
    WriteFile(node + "/config.ra", "stale");
    NodeFilesResult r = WriteNodeFiles(node, call, settings, bbs);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ra, node); // RA names no CONFIG.RA: one from the setting
    EXPECT_EQ(ReadFile(node + "/DORINFO1.DEF"), kit::DorinfoText(nodefiles::DorinfoFor(call)));
    EXPECT_EQ(ReadFile(node + "/EXITINFO.BBS").size(), sizeof(kit::ExitInfoRecord));
    EXPECT_FALSE(fs::exists(node + "/dorinfo1.def"));
    EXPECT_FALSE(fs::exists(node + "/ExitInfo.Bbs"));
    EXPECT_FALSE(fs::exists(node + "/config.ra"));
    const std::string ra = ReadFile(node + "/CONFIG.RA");
    ASSERT_EQ(ra.size(), sizeof(liner::ConfigRaRecord));
    EXPECT_EQ(ra.substr(1552, 13), "\x0c/usr/bin/top");
    EXPECT_EQ(ra.substr(3028, static_cast<uint8_t>(ra[3027])), node + "/");

    // The BBS's CONFIG.RA, in any case, is the door's; none is written.
    fs::remove(node + "/CONFIG.RA");
    WriteFile(bbs + "/Config.Ra", "the BBS's");
    r = WriteNodeFiles(node, call, settings, bbs);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ra, bbs);
    EXPECT_FALSE(fs::exists(node + "/CONFIG.RA"));

    // A node directory too long for the record's system path: named
    // relative to the node directory, where the door runs.
    const std::string deep = Root() + "/" + std::string(60, 'd');
    fs::create_directories(deep);
    r = WriteNodeFiles(deep, call, settings, "");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ReadFile(deep + "/CONFIG.RA").substr(3027, 3), "\x02.\\");

    r = WriteNodeFiles(Root() + "/gone", call, settings, "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot write DORINFO1.DEF and EXITINFO.BBS in " + Root() +
                           "/gone: No such file or directory");
}

TEST(LauncherDoorCommand, ParametersEnvironmentAndDirectory) {
    DoorCommand c = DoorCommandFor("/door/vexline", 7, {"/debug", "x y"},
                                   {"PATH=/bin", "RA=/old", "RAX=kept", "VEX_FOSSIL=COM1=/dev/evil",
                                    "VEX_FOSSILS=kept", "TERM=dumb"},
                                   "/bbs/ra", "COM1=fd:5,telnet;*=none", "/node 7");
    EXPECT_EQ(c.program, "/door/vexline");
    EXPECT_EQ(c.args, (std::vector<std::string>{"/door/vexline", "7", "/debug", "x y"}));
    EXPECT_EQ(c.env,
              (std::vector<std::string>{"PATH=/bin", "RAX=kept", "VEX_FOSSILS=kept", "TERM=dumb",
                                        "RA=/bbs/ra", "VEX_FOSSIL=COM1=fd:5,telnet;*=none"}));
    EXPECT_EQ(c.dir, "/node 7");
}

// A clock that has moved 150 seconds at its second reading.
int clockReadings = 0;
std::chrono::steady_clock::time_point TwoAndAHalfMinutes() {
    return std::chrono::steady_clock::time_point{} +
           std::chrono::seconds(clockReadings++ ? 150 : 0);
}

TEST_F(LauncherSteps, TheDoorRunsInTheNodeDirectory) {
    DoorCommand c;
    c.program = "/bin/sh";
    c.args = {"/bin/sh", "-c", "pwd > where; echo \"$RA\" >> where; exit 3"};
    c.env = {"RA=the ra"};
    c.dir = Root();
    clockReadings = 0;
    DoorRun run = RunDoor(c, TwoAndAHalfMinutes);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.minutesSpent, 2);
    EXPECT_EQ(ReadFile(Root() + "/where"), Root() + "\nthe ra\n");

    c.args = {"/bin/sh", "-c", "kill -TERM $$"};
    run = RunDoor(c);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.code, 128 + 15);
    EXPECT_EQ(run.minutesSpent, 0);

    c.program = Root() + "/no-door";
    run = RunDoor(c);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error,
              "cannot run " + c.program + " in " + Root() + ": No such file or directory");
}

// The drop files before the door, and what the door's record makes of them.
std::string DoorSysText() {
    std::string text;
    for (int n = 1; n <= 52; ++n)
        text += (n == 15   ? "110"
                 : n == 18 ? "7560"
                 : n == 19 ? "126"
                           : "l" + std::to_string(n)) +
                std::string("\r\n");
    return text;
}
const char* const Door32Text = "2\n7\n115200\nBBS\n1\nAnn\nAnnie\n55\n37\n1\n3\n";

TEST_F(LauncherSteps, TheWriteBack) {
    const std::string exitInfo = Root() + "/EXITINFO.BBS";
    auto record = [&](uint16_t security, uint16_t timeLimit) {
        kit::ExitInfoRecord r{};
        r.Security = security;
        r.TimeLimit = timeLimit;
        return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    };
    std::string doorSysBack = DoorSysText();
    doorSysBack.replace(doorSysBack.find("\r\n110\r\n") + 2, 3, "20");
    doorSysBack.replace(doorSysBack.find("\r\n7560\r\n") + 2, 4, "1800");
    doorSysBack.replace(doorSysBack.find("\r\n126\r\n") + 2, 3, "30");
    struct Case {
        const char* what;
        std::string name, before, record;
        int spent;
        WriteBackEnd end;
        std::string after, message;
    } cases[] = {
        {"DOOR.SYS: security, seconds and minutes", "DOOR.SYS", DoorSysText(), record(20, 31), 1,
         WriteBackEnd::Written, doorSysBack, ""},
        {"DOOR32.SYS: security and minutes", "door32.sys", Door32Text, record(60, 40), 10,
         WriteBackEnd::Written, "2\n7\n115200\nBBS\n1\nAnn\nAnnie\n60\n30\n1\n3\n", ""},
        {"nothing changed", "door32.sys", Door32Text, record(55, 39), 2, WriteBackEnd::Unchanged,
         Door32Text, ""},
        {"no record", "door32.sys", Door32Text, "", 0, WriteBackEnd::NoRecord, Door32Text,
         "the door left no EXITINFO.BBS that can be read (" + exitInfo + ": not found); " + Root() +
             "/door32.sys is unchanged"},
        {"a record cut short", "door32.sys", Door32Text, record(1, 1).substr(0, 2362), 0,
         WriteBackEnd::NoRecord, Door32Text,
         "the door left no EXITINFO.BBS that can be read (" + exitInfo +
             ": shorter than one record of 2363 bytes); " + Root() + "/door32.sys is unchanged"},
    };
    for (const Case& c : cases) {
        const std::string drop = Root() + "/" + c.name;
        WriteFile(drop, c.before);
        fs::remove(exitInfo);
        if (!c.record.empty()) WriteFile(exitInfo, c.record);
        const DropFormat format = c.name == "DOOR.SYS" ? DropFormat::DoorSys : DropFormat::Door32;
        WriteBackResult r = WriteBack(drop, format, exitInfo, c.spent);
        EXPECT_EQ(r.end, c.end) << c.what << ": " << r.message;
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << c.what << ": " << r.message;
        EXPECT_EQ(ReadFile(drop), c.after) << c.what;
    }

    // The BBS removed its drop file while the door ran.
    WriteFile(exitInfo, record(1, 1));
    WriteBackResult r = WriteBack(Root() + "/gone/DOOR.SYS", DropFormat::DoorSys, exitInfo, 0);
    EXPECT_EQ(r.end, WriteBackEnd::Failed);
    EXPECT_EQ(r.message, "cannot read " + Root() +
                             "/gone/DOOR.SYS to write it back: No such file "
                             "or directory");
    EXPECT_FALSE(fs::exists(Root() + "/gone"));
}

} // namespace
