// The two drop-file readers against tables of files as the formats' public
// descriptions lay them out, well-formed and malformed; the host's texts as
// the door's CP437.
#include "launcher/dropfile.h"
#include "tests/launcher/doorsys_sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace launcher;

std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// A DOOR32.SYS of a telnet caller on socket 7, node 3.
std::vector<std::string> Door32Lines() {
    return {"2", "7", "115200", "Night Owl BBS", "42", "Ann Caller", "Annie", "55", "37", "1", "3"};
}

// The 52 lines of a DOOR.SYS: a caller on COM2 at node 4.
std::vector<std::string> DoorSysLines() {
    return launchertest::DoorSysSample("COM2:", "Bob Caller");
}

TEST(Door32Sys, AWellFormedFileGivesEveryFact) {
    DropResult r = ReadDoor32(Join(Door32Lines()));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.facts.comm, CommType::Telnet);
    EXPECT_EQ(r.facts.handle, 7);
    EXPECT_EQ(r.facts.baud, 115200u);
    EXPECT_EQ(r.facts.bbsName, "Night Owl BBS");
    EXPECT_EQ(r.facts.userRecord, 42);
    EXPECT_EQ(r.facts.name, "Ann Caller");
    EXPECT_EQ(r.facts.handleName, "Annie");
    EXPECT_EQ(r.facts.security, 55);
    EXPECT_EQ(r.facts.minutesLeft, 37);
    EXPECT_TRUE(r.facts.ansi);
    EXPECT_EQ(r.facts.node, 3);
}

TEST(Door32Sys, VariantsHostsWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, std::string>> lines; // line number, text
        const char* end;
        CommType comm;
        bool ansi;
        std::string handle;
    } cases[] = {
        {"LF line ends", {}, "\n", CommType::Telnet, true, "Annie"},
        {"local: the handle line is not read",
         {{1, "0"}, {2, "garbage"}},
         "\r\n",
         CommType::Local,
         true,
         "Annie"},
        {"serial", {{1, "1"}, {2, "4"}}, "\r\n", CommType::Serial, true, "Annie"},
        {"ASCII emulation", {{10, "0"}}, "\r\n", CommType::Telnet, false, "Annie"},
        {"RIP counts as ANSI", {{10, "3"}}, "\r\n", CommType::Telnet, true, "Annie"},
        {"no handle: the real name", {{7, ""}}, "\r\n", CommType::Telnet, true, "Ann Caller"},
        {"blanks around numbers",
         {{8, " 55 "}, {11, "3  "}},
         "\r\n",
         CommType::Telnet,
         true,
         "Annie"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Door32Lines();
        for (const auto& [n, text] : c.lines) lines[n - 1] = text;
        DropResult r = ReadDoor32(Join(lines, c.end));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.facts.comm, c.comm) << c.what;
        EXPECT_EQ(r.facts.ansi, c.ansi) << c.what;
        EXPECT_EQ(r.facts.handleName, c.handle) << c.what;
        EXPECT_EQ(r.facts.security, 55) << c.what;
    }
    // A last line without its line end still counts.
    std::string text = Join(Door32Lines());
    text.resize(text.size() - 2);
    EXPECT_TRUE(ReadDoor32(text).ok);
}

TEST(Door32Sys, MalformedFilesNameTheLine) {
    struct Case {
        const char* what;
        size_t line; // 0: cut to `cut` lines
        std::string text;
        std::string message;
        size_t cut = 11;
    } cases[] = {
        {"empty file", 0, "", "has 0 lines", 0},
        {"ten lines", 0, "", "has 10 lines", 10},
        {"comm type 3", 1, "3", "line 1 (comm type"},
        {"comm type a word", 1, "telnet", "line 1 (comm type"},
        {"telnet without a handle", 2, "", "line 2 (comm or socket handle)"},
        {"negative handle", 2, "-1", "line 2"},
        {"baud not a number", 3, "fast", "line 3 (baud rate)"},
        {"user record too big", 5, "70000", "line 5 (user record)"},
        {"no real name", 6, "  ", "line 6 (the caller's real name) is empty"},
        {"a real name of control characters", 6, "\x01\x1b\x7f\t",
         "line 6 (the caller's real name) is empty"},
        {"security above 65535", 8, "65536", "line 8 (security level)"},
        {"negative minutes", 9, "-5", "line 9 (minutes left)"},
        {"minutes with a unit", 9, "30min", "line 9"},
        {"emulation 5", 10, "5", "line 10 (emulation"},
        {"node 0", 11, "0", "line 11 (node number)"},
        {"node a path", 11, "1/../../etc", "line 11 (node number) is '1/../../etc'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Door32Lines();
        lines.resize(c.cut);
        if (c.line) lines[c.line - 1] = c.text;
        DropResult r = ReadDoor32(Join(lines));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    }
}

// A host that hands the door its caller on the standard streams writes
// what it has on line 2 (-1, or nothing): the handle is then not read.
TEST(Door32Sys, TheHandleIsNotReadWhenTheStreamsCarryTheCaller) {
    for (const char* handle : {"-1", "", "none"}) {
        std::vector<std::string> lines = Door32Lines();
        lines[1] = handle;
        DropResult r = ReadDoor32(Join(lines), HandleUse::NotUsed);
        ASSERT_TRUE(r.ok) << handle << ": " << r.error;
        EXPECT_EQ(r.facts.comm, CommType::Telnet);
        EXPECT_EQ(r.facts.handle, -1);
        EXPECT_EQ(r.facts.node, 3);
        r = ReadDoor32(Join(lines), HandleUse::Checked);
        EXPECT_FALSE(r.ok) << handle;
        EXPECT_NE(r.error.find("line 2 (comm or socket handle)"), std::string::npos) << r.error;
    }
}

TEST(DoorSys, AWellFormedFileGivesEveryFact) {
    DropResult r = ReadDoorSys(Join(DoorSysLines()));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.facts.comm, CommType::Serial);
    EXPECT_EQ(r.facts.comPort, 2);
    EXPECT_EQ(r.facts.baud, 38400u);
    EXPECT_EQ(r.facts.node, 4);
    EXPECT_EQ(r.facts.name, "Bob Caller");
    EXPECT_EQ(r.facts.location, "Lewisville, Tx.");
    EXPECT_EQ(r.facts.security, 110);
    EXPECT_EQ(r.facts.minutesLeft, 126);
    EXPECT_TRUE(r.facts.ansi);
    EXPECT_EQ(r.facts.screenLength, 23);
    EXPECT_EQ(r.facts.userRecord, 17);
    EXPECT_EQ(r.facts.sysop, "Jane Sysop");
    EXPECT_EQ(r.facts.handleName, "Bobby");
}

TEST(DoorSys, VariantsHostsWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, std::string>> lines;
        size_t cut;
        CommType comm;
        bool ansi;
        std::string handle;
    } cases[] = {
        {"local", {{1, "COM0:"}}, 52, CommType::Local, true, "Bobby"},
        {"no colon, lower case", {{1, "com1"}}, 52, CommType::Serial, true, "Bobby"},
        {"non-graphics", {{20, "NG"}}, 52, CommType::Serial, false, "Bobby"},
        {"7,E caller", {{20, "7E"}}, 52, CommType::Serial, false, "Bobby"},
        {"the 31-line form: no alias", {}, 31, CommType::Serial, true, "Bob Caller"},
        {"page length not a number", {{21, "?"}}, 52, CommType::Serial, true, "Bobby"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = DoorSysLines();
        lines.resize(c.cut);
        for (const auto& [n, text] : c.lines) lines[n - 1] = text;
        DropResult r = ReadDoorSys(Join(lines));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.facts.comm, c.comm) << c.what;
        EXPECT_EQ(r.facts.ansi, c.ansi) << c.what;
        EXPECT_EQ(r.facts.handleName, c.handle) << c.what;
    }
}

TEST(DoorSys, MalformedFilesNameTheLine) {
    struct Case {
        const char* what;
        size_t line;
        std::string text;
        std::string message;
        size_t cut = 52;
    } cases[] = {
        {"thirty lines", 0, "", "has 30 lines", 30},
        {"port without a number", 1, "COM:", "line 1 (comm port) is 'COM:'"},
        {"port a device", 1, "/dev/ttyS0", "line 1 (comm port)"},
        {"port 256", 1, "COM256:", "line 1"},
        {"baud a word", 2, "fast", "line 2 (baud rate)"},
        {"node missing", 4, "", "line 4 (node number)"},
        {"no name", 10, "", "line 10 (the caller's full name) is empty"},
        {"security a word", 15, "high", "line 15 (security level)"},
        {"minutes missing", 19, "", "line 19 (minutes remaining)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = DoorSysLines();
        lines.resize(c.cut);
        if (c.line) lines[c.line - 1] = c.text;
        DropResult r = ReadDoorSys(Join(lines));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(DropFile, TheFormatComesFromTheName) {
    DropFormat f;
    EXPECT_TRUE(FormatFromName("/bbs/node1/door32.sys", f));
    EXPECT_EQ(f, DropFormat::Door32);
    EXPECT_TRUE(FormatFromName("DOOR.SYS", f));
    EXPECT_EQ(f, DropFormat::DoorSys);
    EXPECT_FALSE(FormatFromName("/bbs/door.sys/info", f));
    EXPECT_FALSE(FormatFromName("dorinfo1.def", f));
}

TEST(DropFile, HostTextsBecomeOneLineOfCp437) {
    EXPECT_EQ(DoorText("J\xC3\xBCrgen M\xC3\xBCller"), "J\x81rgen M\x81ller"); // UTF-8 ü
    EXPECT_EQ(DoorText("J\x81rgen"), "J\x81rgen");                             // CP437 already
    EXPECT_EQ(DoorText("\xE2\x82\xAC uro"), "? uro");                          // no euro in CP437
    EXPECT_EQ(DoorText("Ann\tCaller\x1b[2J"), "Ann Caller [2J");
    EXPECT_EQ(DoorText("  padded  "), "padded");
    // Controls become blanks before the trim: a name of controls is empty.
    EXPECT_EQ(DoorText("\x01\x1b\x7f"), "");
    EXPECT_EQ(DoorText("\x01 Ann\tCaller \x02\r"), "Ann Caller");
    // Quotes, slashes and dots are a name's own characters, kept as they are.
    EXPECT_EQ(DoorText("O'Brien \"/../x\" $(id)"), "O'Brien \"/../x\" $(id)");
}

} // namespace
