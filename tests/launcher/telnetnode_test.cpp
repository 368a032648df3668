// The telnet node's rules for one caller: the handle typed at its prompt
// and whether it is taken, the caller's address as a source, the wait after
// a line, the line found on the wall, and the node's files with the handle.
#include "launcher/arguments.h"
#include "launcher/telnetnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace launcher;

// The echo and the text after typing keys, up to an Enter.
struct Typed {
    std::string text, echo;
    bool ended = false;
};
Typed Type(const std::string& keys) {
    HandleEntry entry;
    Typed t;
    for (char k : keys)
        if (!t.ended) t.ended = entry.Feed(static_cast<uint8_t>(k), t.echo);
    t.text = entry.Text();
    return t;
}

TEST(TelnetHandle, TypedAsTheWallsLineEditorTakesCharacters) {
    struct Case {
        const char* what;
        std::string keys, text, echo;
        bool ended;
    } cases[] = {
        {"plain, ended by CR", "Ann\r", "Ann", "Ann\r\n", true},
        {"ended by LF", "Ann\n", "Ann", "Ann\r\n", true},
        {"Backspace and DEL take the last back", "Annx\b\x7Fn\r", "Ann", "Annx\b \b\b \bn\r\n",
         true},
        {"Backspace on nothing", "\bA", "A", "A", false},
        {"CP437 letters are typed", "J\x81rgen\r", "J\x81rgen", "J\x81rgen\r\n", true},
        {"controls are not typed", "A\x01\x07\tB", "AB", "AB", false},
        {"a cursor key's sequence is dropped whole", "A\x1b[AB\x1bOC\x1b[3~C", "ABC", "ABC", false},
        {"a lone Esc is dropped",
         "A\x1b"
         "B",
         "AB", "AB", false},
        {"at most 25 characters", std::string(30, 'x') + "\r", std::string(25, 'x'),
         std::string(25, 'x') + "\r\n", true},
    };
    for (const Case& c : cases) {
        const Typed t = Type(c.keys);
        EXPECT_EQ(t.text, c.text) << c.what;
        EXPECT_EQ(t.echo, c.echo) << c.what;
        EXPECT_EQ(t.ended, c.ended) << c.what;
    }
    // The LF of a CR LF is no second Enter for the next handle.
    HandleEntry entry;
    std::string echo;
    EXPECT_TRUE(entry.Feed('\r', echo));
    entry.Clear();
    EXPECT_FALSE(entry.Feed('\n', echo));
    EXPECT_TRUE(entry.Feed('\n', echo));
}

TEST(TelnetHandle, TakenUnlessShortLongOrAnotherOnesName) {
    Settings settings;
    settings.reservedNames = {"Admin", "The  Board"};
    settings.sysop = "Jane Doe";
    const HandleRules rules = RulesFor(settings, {"Sam Sysop", "", "  "});
    struct Case {
        std::string handle;
        bool taken;
        std::string why;
    } cases[] = {
        {"Ann", true, ""},
        {"  Ann  ", true, ""},
        {"Al", true, ""},
        {"A", false, "A handle takes 2 to 25 characters."},
        {"   A  ", false, "A handle takes 2 to 25 characters."},
        {"", false, "A handle takes 2 to 25 characters."},
        {std::string(25, 'x'), true, ""},
        {std::string(26, 'x'), false, "A handle takes 2 to 25 characters."},
        {"Ann\x1b[2J", false, "A handle holds no control characters."},
        {"admin", false, "That name is not free; please choose another."},
        {"the board", false, "That name is not free; please choose another."},
        {"JANE   DOE", false, "That name is not free; please choose another."},
        {"sam sysop", false, "That name is not free; please choose another."},
        {"Sam Sysops", true, ""},
        // CP437's accented letters compare in their upper-case forms.
        {"J\x81rgen", true, ""},
    };
    for (const Case& c : cases) {
        const std::string why = HandleRefusal(c.handle, rules);
        EXPECT_EQ(why.empty(), c.taken) << c.handle;
        EXPECT_EQ(why, c.why) << c.handle;
    }
    EXPECT_EQ(CleanHandle("  Ann Caller "), "Ann Caller");
    const HandleRules accented = RulesFor(Settings{}, {"J\x81rgen"}); // ü
    EXPECT_FALSE(HandleRefusal("J\x9Argen", accented).empty());       // Ü
}

TEST(TelnetSource, TheCallersAddressAsItsFilesName) {
    EXPECT_EQ(CallerAddress("10.0.0.9", "10.0.0.1", "10.0.0.2"), "10.0.0.9");
    EXPECT_EQ(CallerAddress("", "10.0.0.1", "10.0.0.2"), "10.0.0.1");
    EXPECT_EQ(CallerAddress("", "", "10.0.0.2"), "10.0.0.2");
    EXPECT_EQ(CallerAddress("", nullptr, nullptr), "");
    struct Case {
        std::string address, key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},      {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8::1", "2001:DB8::1"},  {"", "local"},
        {"../../etc/passwd", "other"},   {"fe80::1%eth0", "other"},
        {std::string(46, '1'), "other"},
    };
    for (const Case& c : cases) EXPECT_EQ(SourceKey(c.address), c.key) << c.address;
}

TEST(TelnetSource, MinutesToWaitAfterALine) {
    const int64_t at = 1'000'000;
    struct Case {
        int64_t last, now;
        int interval, wait;
    } cases[] = {
        {0, at, 10, 0},                // never left one
        {at, at, 10, 10},              // just now
        {at, at + 1, 10, 10},          // rounded up
        {at, at + 60, 10, 9},          //
        {at, at + 9 * 60 + 59, 10, 1}, //
        {at, at + 10 * 60, 10, 0},     // the interval is over
        {at, at + 5, 0, 0},            // no limit
        {at + 3600, at, 10, 10},       // a clock set back: the whole interval at most
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinutesToWait(c.last, c.now, c.interval), c.wait) << c.now - c.last;
}

liner::LinerStoreRecord Wall(const std::vector<std::pair<std::string, std::string>>& entries) {
    liner::LinerStoreRecord wall;
    for (size_t i = 0; i < entries.size(); ++i) {
        wall.Names[i] = entries[i].first;
        wall.Lines[i] = entries[i].second;
        wall.Colors[i] = std::string(entries[i].second.size(), '\x07');
    }
    return wall;
}

TEST(TelnetSource, ALineOfTheCallerOnTheWall) {
    const auto before = Wall({{"Ann", "hi"}, {"Bob", "yo"}, {"Ann", "again"}});
    struct Case {
        const char* what;
        liner::LinerStoreRecord after;
        bool added;
    } cases[] = {
        {"nothing new", before, false},
        {"a new line of Ann's",
         Wall({{"Ann", "hi"}, {"Bob", "yo"}, {"Ann", "again"}, {"ANN", "x"}}), true},
        {"another's new line", Wall({{"Ann", "hi"}, {"Bob", "yo"}, {"Ann", "again"}, {"Cy", "x"}}),
         false},
        {"the same words once more",
         Wall({{"Ann", "hi"}, {"Bob", "yo"}, {"Ann", "again"}, {"Ann", "hi"}}), true},
        // A full wall scrolled one off: the new one still counts.
        {"scrolled", Wall({{"Bob", "yo"}, {"Ann", "again"}, {"Ann", "new"}}), true},
        {"scrolled, nothing of Ann's", Wall({{"Bob", "yo"}, {"Ann", "again"}, {"Dee", "x"}}),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(LineAdded(before, c.after, "ann"), c.added) << c.what;
}

TEST(TelnetNodeFiles, TheTemplatesFilesWithTheHandle) {
    const std::string dorinfo = "BOARD\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                                "Telnet\r\nGuest\r\nDemo City\r\n1\r\n100\r\n60\r\n";
    EXPECT_EQ(DorinfoWithName(dorinfo, "Zed"),
              "BOARD\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nZed\r\n\r\n"
              "Demo City\r\n1\r\n100\r\n60\r\n");
    EXPECT_EQ(DorinfoWithName(dorinfo, "Ann Marie Caller"),
              "BOARD\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nAnn\r\nMarie Caller\r\n"
              "Demo City\r\n1\r\n100\r\n60\r\n");
    kit::ExitInfoRecord info;
    info.Name = "Telnet Guest";
    info.Handle = "Guest";
    info.Security = 77;
    SetCallerName(info, "Zed");
    EXPECT_EQ(info.Name.str(), "Zed");
    EXPECT_EQ(info.Handle.str(), "Zed");
    const uint16_t security = info.Security; // a packed field: read by value
    EXPECT_EQ(security, 77);
    EXPECT_EQ(TemplateSysops(dorinfo, "Sam Sysop"),
              (std::vector<std::string>{"Sam Sysop", "Sam Sysop"}));
    EXPECT_EQ(TemplateSysops("B\r\nSysop\r\n\r\nCOM1\r\n", ""), std::vector<std::string>{"Sysop"});
}

TEST(TelnetNodeArguments, TheTemplateAloneWithTheDoorAndTheSetting) {
    ArgumentsResult r =
        ReadArguments({"--door", "/d/vexline", "--settings", "s.conf", "--telnet-node", "/t"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.arguments.telnetTemplate, "/t");
    EXPECT_EQ(r.arguments.door, "/d/vexline");
    const std::vector<std::vector<std::string>> wrong = {
        {"--telnet-node"},                     // no template
        {"--telnet-node", "/t", "door32.sys"}, // and a drop file
        {"--stdio", "--telnet-node", "/t"},    // the node's line is its own
        {"--node-dir", "n", "--telnet-node", "/t"},
    };
    for (const auto& args : wrong)
        EXPECT_FALSE(ReadArguments(args).ok) << ::testing::PrintToString(args);
}

} // namespace
