#include "console/expandcommand.h"
#include "console/hotkeys.h"
#include "console/shell.h"
#include "console/swap.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"
#include "fake_command_processor.h"
#include "platform/runtime/dos.h"

namespace consoletest {
namespace {

class ShellTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        StartWithSwapper("7");
        kit::DoorState.UserFirstName = "Anna";
        kit::DoorState.UserLastName = "Smith";
        liner::DoorExitInfo.Baud = 38400;
        liner::DoorExitInfo.UserRecord = 0xFFFF;
        kit::TerminalState.TimeLeft = 42;
    }
    static std::string Row(int row) { return ScreenText(row, 1, 80); }
};

TEST_F(ShellTest, TemplatesExpand) {
    struct Case {
        const char* templ;
        const char* line;
    } cases[] = {
        {"dsz port *P sz *f", "dsz port 2 sz Anna"},
        {"*A*D*G", ""},
        {"x *a*d*g*h*m*o*s*u*!*#*0*1 y", "x  y"},
        {"door *N /B*B *R *T *L", "door 7 /B38400 -1 42 Smith"},
        {"*c /C run", nullptr}, // COMSPEC
        {"a*Zb *", "a*Zb *"},   // not codes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        std::string want = c.line ? c.line : pc::GetEnv("COMSPEC") + " /C run";
        EXPECT_EQ(console::ExpandCommand(c.templ), want);
    }
    EXPECT_EQ(console::ExpandCommand(std::string(300, 'x')).size(), 255u);
}

TEST_F(ShellTest, CallersNamesStayOneShellWordAndAreNotExpandedAgain) {
    struct Case {
        const char* first;
        const char* last;
        const char* line;
    } cases[] = {
        {"Anna Maria", "", "go 'Anna Maria' "},
        {"x;reboot", "", "go 'x;reboot' "},
        {"O'Neil", "", "go 'O'\\''Neil' "},
        {"*L", "a;b", "go '*L' 'a;b'"},
        {"$(id)", "`id`", "go '$(id)' '`id`'"},
        {"J\x81rgen", "", "go J\x81rgen "}, // CP437 letters are plain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        kit::DoorState.UserFirstName = c.first;
        kit::DoorState.UserLastName = c.last;
        EXPECT_EQ(console::ExpandCommand("go *F *L"), c.line);
    }
}

// A line cut to its limit keeps every quoted word whole: a value is cut as
// it stands and then quoted, template text is cut where the limit falls.
TEST_F(ShellTest, ACutLineNeverEndsInABrokenQuotedWord) {
    using console::CommandPieces;
    struct Case {
        CommandPieces pieces;
        size_t limit;
        const char* line;
        bool valueCut;
    } cases[] = {
        {{{"go ", false}, {"a b", true}}, 8, "go 'a b'", false},
        {{{"go ", false}, {"a b c", true}}, 8, "go 'a b'", true},
        {{{"go ", false}, {"abcdef", true}}, 6, "go abc", true},
        {{{"go ", false}, {"'x'", true}}, 5, "go ", true},
        {{{"abcdefgh", false}, {"v", true}}, 5, "abcde", false},
        {{{"go ", false}, {"it's", true}, {" x", false}}, 40, "go 'it'\\''s' x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool cut = !c.valueCut;
        EXPECT_EQ(console::FitCommand(c.pieces, c.limit, &cut), c.line);
        EXPECT_EQ(cut, c.valueCut);
    }
}

TEST_F(ShellTest, HostileNameReachesTheShellAsPlainText) {
    FakeComspec comspec(dir->Path(), true);
    kit::DoorState.UserFirstName = "x'; touch PWNED; echo '";
    liner::ConfigRa.SysopCommand[0] = "printf %s *F > name.txt";
    console::SysopHotkey(pc::ScanAltF1);
    EXPECT_FALSE(kittest::Exists(dir->File("PWNED")));
    EXPECT_EQ(kittest::ReadBytes(dir->File("name.txt")), "x'; touch PWNED; echo '");
}

TEST_F(ShellTest, DosShellRunsTheCommandProcessorUnderItself) {
    FakeComspec comspec(dir->Path());
    Remote(true);
    console::SysopHotkey(pc::ScanAltJ);
    EXPECT_EQ(comspec.Args(), (std::vector<std::string>{"-c", comspec.Path()}));
    EXPECT_NE(comspec.During().find("VEX-SWAP.$$$"), std::string::npos);
    EXPECT_FALSE(kittest::Exists(dir->File("VEX-SWAP.$$$")));
    EXPECT_TRUE(console::RestartPending);
    EXPECT_EQ(Row(1).substr(0, 28), "SYSOP HAS SHELLED TO DOS !!!");
    EXPECT_NE(termtest::Fake.sent.find("SYSOP HAS SHELLED TO DOS !!!"), std::string::npos);
}

TEST_F(ShellTest, ChatRunsItsCommandEvenWhenEmpty) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
    } cases[] = {
        {"chat *N", {"-c", "chat 7"}},
        {"", {"-c", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::remove(dir->File("args.txt").c_str());
        FakeComspec comspec(dir->Path());
        console::RestartPending = false;
        liner::ConfigRa.ExternalChat = c.command;
        console::SysopHotkey(pc::ScanAltC);
        EXPECT_EQ(comspec.Args(), c.args);
        EXPECT_TRUE(console::RestartPending);
        EXPECT_EQ(Row(1).substr(0, 26), "SYSOP BREAKS IN FOR A CHAT");
    }
}

TEST_F(ShellTest, SysopCommandsByTheirKeys) {
    FakeComspec comspec(dir->Path());
    Fill(1, 'q', 0x07);
    liner::ConfigRa.SysopCommand[9] = "tenth *F";
    console::SysopHotkey(pc::ScanAltF1 + 3); // empty: nothing at all
    EXPECT_FALSE(comspec.Ran());
    EXPECT_FALSE(console::RestartPending);
    console::SysopHotkey(pc::ScanAltF10);
    EXPECT_EQ(comspec.Args(), (std::vector<std::string>{"-c", "tenth Anna"}));
    EXPECT_TRUE(console::RestartPending);
    EXPECT_EQ(Row(1), std::string(80, 'q')) << "the screen is not cleared first";
}

uint16_t WanderingChild(const std::string&, const std::string&) {
    pc::ChDir("/");
    return 0;
}

TEST_F(ShellTest, BackInTheStartDirectoryAfterTheChild) {
    FakeComspec comspec(dir->Path());
    std::string start = pc::GetDir();
    console::RunChild = WanderingChild;
    liner::ConfigRa.SysopCommand[0] = "x";
    console::SysopHotkey(pc::ScanAltF1);
    console::RunChild = console::ExecChild;
    EXPECT_EQ(pc::GetDir(), start);
}

TEST_F(ShellTest, NoRoomForTheSwapStillRebuildsTheScreen) {
    FakeComspec comspec(dir->Path());
    setenv("RA", (dir->Path() + "/missing").c_str(), 1);
    console::SysopHotkey(pc::ScanAltJ);
    EXPECT_FALSE(comspec.Ran());
    EXPECT_TRUE(console::RestartPending);
}

} // namespace
} // namespace consoletest
