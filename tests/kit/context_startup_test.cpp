#include "kit/state/debuglog.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/timeslice.h"
#include "tests/kit/context_support.h"

#include "platform/pc/bios.h"
#include "platform/pc/intr.h"

#include <algorithm>
#include <regex>

namespace {

using kit::DoorState;
using kit::TerminalState;
using kittest::KitTest;

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// --- command line -------------------------------------------------------------------

TEST_F(KitTest, NodeSwitchKeepsThreeCharactersWithLeadingZeros) {
    struct Case {
        std::vector<std::string> params;
        const char* node;
    } cases[] = {
        {{"/N5"}, "005"},
        {{"/N12"}, "012"},
        {{"/N1234"}, "123"},
        {{"/N"}, ""},
        {{"/n7"}, "007"},
        {{}, "001"},
        {{"3"}, "001"},
        {{"/N4", "/N9"}, "009"},
        {{"X", "/N22", "/debugx"}, "022"},
        // A node that would take the debug log into another directory is
        // refused; the node stays as it was.
        {{"/N/"}, "001"},
        {{"/N../x"}, "001"},
        {{"/N1/.."}, "001"},
        {{"/N5", "/N\\a"}, "005"},
        {{"/N.."}, "001"},
        {{"/N1.2"}, "1.2"},
    };
    for (const auto& c : cases) {
        SetArgs(c.params);
        ASSERT_EQ(Start(), pc::ExitNormal);
        EXPECT_EQ(DoorState.ThisNode.view(), c.node) << (c.params.empty() ? "" : c.params[0]);
        EXPECT_FALSE(DoorState.DebugLog);
    }
}

TEST_F(KitTest, DebugBeforeNodeLogsTheNodeLineWithTheExactLayout) {
    UseLog("007");
    SetArgs({"/debug", "/N7"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_TRUE(DoorState.DebugLog);

    auto lines = LogLines("007");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], " % 12-23-26  12:00:00.00   GetThisNode = 007");
    const std::regex layout(R"( % \d\d-\d\d-\d\d  \d\d:\d\d:\d\d\.\d\d   .*)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, layout)) << line;

    const std::vector<std::string> expected = {
        "GetThisNode = 007",  "GetEnvironment Begin", "GetEnvironment End",
        "InitVideo Begin",    "Get_Video_Mode Begin", "Get_Video_Mode End - 3",
        "EGAVGASystem Begin", "VGA Detected",         "Color Video Detected",
        "InitVideo End",      "Detected DOS V6.22",   "Checking For DesqView",
        "InitWicket Begin",   "InitWicket End",       "Wicket Unit Initialization Complete",
    };
    EXPECT_EQ(LogMessages("007"), expected);
}

// Node 8, not 7: the tests run in parallel and each needs its own log file.
TEST_F(KitTest, DebugAfterNodeMissesTheNodeLine) {
    UseLog("008");
    SetArgs({"/N8", "/DEBUG"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    auto messages = LogMessages("008");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "GetEnvironment Begin");
    EXPECT_FALSE(Contains(messages, "GetThisNode = 008"));
}

TEST_F(KitTest, MixedCaseDebugDoesNotSwitchTheLogOn) {
    UseLog("032");
    SetArgs({"/Debug", "/N32"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_FALSE(DoorState.DebugLog);
    kit::WriteLog("nothing");
    EXPECT_FALSE(kittest::Exists(LogPath("032")));
}

TEST_F(KitTest, LogLinesAreCutTo255Characters) {
    UseLog("031");
    SetArgs({"/N31", "/debug"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    kit::WriteLog(std::string(300, 'x'));
    auto lines = LogLines("031");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().size(), 255u);
    EXPECT_EQ(lines.back().substr(27), std::string(255 - 27, 'x'));
}

TEST_F(KitTest, LogFollowsThisNodeAssignedLater) {
    UseLog("041");
    UseLog("042");
    SetArgs({"/N41", "/debug"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    DoorState.ThisNode = "042";
    kit::WriteLog("moved");
    EXPECT_FALSE(Contains(LogMessages("041"), "moved"));
    EXPECT_EQ(LogMessages("042"), std::vector<std::string>{"moved"});
}

// --- environment --------------------------------------------------------------------

TEST_F(KitTest, WkDebugOnInAnyCase) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"ON", true},   {"on", true},   {"oN", true},
                 {"OFF", false}, {"ON ", false}, {"1", false}};
    int node = 50;
    for (const auto& c : cases) {
        std::string n = "0" + std::to_string(++node);
        UseLog(n);
        setenv("WK_DEBUG", c.value, 1);
        SetArgs({"/N" + n});
        ASSERT_EQ(Start(), pc::ExitNormal);
        EXPECT_EQ(DoorState.DebugLog, c.on) << c.value;
        auto messages = LogMessages(n);
        EXPECT_EQ(!messages.empty() && messages[0] == "GetEnvironment Begin", c.on) << c.value;
    }
}

TEST_F(KitTest, OutBuffOnInAnyCase) {
    struct Case {
        const char* value; // nullptr: unset
        bool on;
    } cases[] = {{"ON", true}, {"on", true},     {"On", true},  {"OFF", false},
                 {"", false},  {nullptr, false}, {"ONE", false}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("OUTBUFF", c.value, 1);
        else
            unsetenv("OUTBUFF");
        ASSERT_EQ(Start(), pc::ExitNormal);
        EXPECT_EQ(TerminalState.OutBuffered, c.on) << (c.value ? c.value : "unset");
    }
}

TEST_F(KitTest, RasemWithTrailingBackslashIsAcceptedAndTheDirectoryStays) {
    kittest::TempDir node;              // the current directory
    kittest::TempDir semaphores(false); // RASEM's
    setenv("RASEM", semaphores.DosPath().c_str(), 1);
    std::string before = pc::GetDir();
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_EQ(pc::GetDir(), before);
}

bool applicationRan = false;
bool hookRan = false;

TEST_F(KitTest, RasemNamingAMissingDirectoryEndsWithCode6BeforeTheApplication) {
    kittest::TempDir node;
    setenv("RASEM", (node.DosPath() + "NOSUCHDIR").c_str(), 1);
    applicationRan = hookRan = false;
    int64_t startMs = clock.MonotonicMs();
    int code = pc::RunAsProgram([] {
        kit::StartKit();
        DoorState.ExitHook = [] { hookRan = true; };
        applicationRan = true;
    });
    EXPECT_EQ(code, pc::ExitDirectoryError);
    EXPECT_FALSE(applicationRan);
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(ScreenRow(1), "A Directory Change error has occured trying to locate");
    EXPECT_EQ(ScreenRow(2), node.DosPath() + "NOSUCHDIR");
    EXPECT_GE(clock.MonotonicMs() - startMs, 2000);
}

TEST_F(KitTest, DirectoryErrorIsLoggedAndWaitsLongerWithTheLog) {
    kittest::TempDir node;
    UseLog("061");
    setenv("RASEM", "\\NO\\SUCH\\DIR\\", 1);
    SetArgs({"/debug", "/N61"});
    int64_t startMs = clock.MonotonicMs();
    EXPECT_EQ(Start(), pc::ExitDirectoryError);
    EXPECT_GE(clock.MonotonicMs() - startMs, 4000);
    auto messages = LogMessages("061");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Error Locating : \\NO\\SUCH\\DIR");
}

// --- machine ------------------------------------------------------------------------

TEST_F(KitTest, DesqviewGivesItsOwnVideoBuffer) {
    UseLog("071");
    pc::Machine().desqview = true;
    pc::Machine().desqviewVideoSeg = 0x2A40;
    SetArgs({"/debug", "/N71"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_TRUE(DoorState.DESQviewPresent);
    EXPECT_EQ(DoorState.BaseVideoSegment, 0xB800);
    EXPECT_EQ(DoorState.VideoSegment, 0x2A40);
    EXPECT_EQ(DoorState.VideoOffset, 0);
    auto messages = LogMessages("071");
    EXPECT_TRUE(Contains(messages, "\xFE Using DesqView video address "));
    EXPECT_TRUE(Contains(messages, "Using DesqView video address 2A40:0000"));
}

TEST_F(KitTest, Os2SessionSkipsTheDesqviewCheck) {
    UseLog("072");
    pc::Machine().dosMajor = 20;
    pc::Machine().dosMinor = 30;
    pc::Machine().desqview = true; // would answer, but is never asked
    SetArgs({"/debug", "/N72"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_FALSE(DoorState.DESQviewPresent);
    EXPECT_EQ(DoorState.VideoSegment, 0xB800);
    auto messages = LogMessages("072");
    EXPECT_TRUE(Contains(messages, "Detected OS/2 2.30 Dos Session"));
    EXPECT_FALSE(Contains(messages, "Checking For DesqView"));
}

TEST_F(KitTest, MonochromeModeUsesB000WithoutAdapterProbes) {
    UseLog("073");
    pc::SetStartupVideoMode(7);
    SetArgs({"/debug", "/N73"});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_EQ(DoorState.BaseVideoSegment, 0xB000);
    EXPECT_EQ(DoorState.VideoSegment, 0xB000);
    EXPECT_FALSE(DoorState.SnowCheck);
    auto messages = LogMessages("073");
    EXPECT_TRUE(Contains(messages, "Get_Video_Mode End - 7"));
    EXPECT_TRUE(Contains(messages, "MonoChrome Video Detected"));
    EXPECT_FALSE(Contains(messages, "EGAVGASystem Begin"));
}

TEST_F(KitTest, ColourAdaptersAndSnowCheck) {
    struct Case {
        uint8_t adapter;
        bool ega;
        const char* detected; // nullptr: none of the three
        bool snow;
    } cases[] = {
        {0x08, true, "VGA Detected", false},
        {0x0C, true, "MCGA Detected", false},
        {0x04, true, "EGA Detected", false},
        {0x02, false, nullptr, true},
    };
    int node = 80;
    for (const auto& c : cases) {
        std::string n = "0" + std::to_string(++node);
        UseLog(n);
        pc::Machine().adapter = c.adapter;
        pc::Machine().ega = c.ega;
        SetArgs({"/debug", "/N" + n});
        ASSERT_EQ(Start(), pc::ExitNormal);
        EXPECT_EQ(DoorState.SnowCheck, c.snow) << int(c.adapter);
        auto messages = LogMessages(n);
        for (const char* text : {"VGA Detected", "MCGA Detected", "EGA Detected"})
            EXPECT_EQ(Contains(messages, text), c.detected && std::string(c.detected) == text)
                << int(c.adapter) << " " << text;
        // Only the last probe ends with its End line.
        EXPECT_EQ(Contains(messages, "EGAVGASystem End"), c.adapter == 0x04 || c.adapter == 0x02);
    }
}

// --- InitWicket ---------------------------------------------------------------------

TEST_F(KitTest, InitWicketDefaultsKeepWhatTheSwitchesSet) {
    setenv("OUTBUFF", "on", 1);
    clock.Set({9, 5, 3, 7});
    clock.SetDate({2026, 1, 5, 1});
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_EQ(DoorState.StartDate.view(), "01-05-26");
    EXPECT_EQ(DoorState.StartTime.view(), "09:05:03");
    EXPECT_EQ(DoorState.ScreenLength, 24);
    EXPECT_TRUE(DoorState.DoorName.empty());
    EXPECT_TRUE(DoorState.BBSName.empty());
    ASSERT_NE(DoorState.ExitHook, nullptr);
    EXPECT_TRUE(TerminalState.OutBuffered);
    EXPECT_EQ(TerminalState.TimeLeft, 5);
    EXPECT_EQ(TerminalState.GraphicsMode, 0);
    EXPECT_TRUE(TerminalState.LocalMode);
    EXPECT_TRUE(TerminalState.LocalDisplay);
    EXPECT_FALSE(TerminalState.StatusLineOn);
    EXPECT_EQ(TerminalState.CurForeground, 15);
    EXPECT_EQ(TerminalState.InactivityLimit, 5);
    EXPECT_EQ(TerminalState.InactivityLeft, 5);
    EXPECT_EQ(TerminalState.CurrentPage, 1);
}

TEST_F(KitTest, ProgramDirIsTheProgramsOwnDirectory) {
    ASSERT_EQ(Start(), pc::ExitNormal);
    std::string dir = DoorState.ProgramDir.str();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_EQ(pc::HostPath(dir), kittest::ProgramDirHost());
}

TEST_F(KitTest, DebugNoticeOnTheLocalScreenOnly) {
    UseLog("091");
    SetArgs({"/N91", "/debug"});
    int64_t startMs = clock.MonotonicMs();
    ASSERT_EQ(Start(), pc::ExitNormal);
    EXPECT_EQ(ScreenRow(1), "Debugging Log enabled - DEBUG091.WKD");
    EXPECT_GE(clock.MonotonicMs() - startMs, 2000);
}

struct Calls {
    int retry440B = 0;
    uint16_t dx = 0, cx = 0;
    int int15 = 0, int2F1680 = 0;
} calls;
pc::IntHandler dosHandler, int15Handler, int2FHandler;

void CountingDos(pc::Registers& r) {
    if (r.ax == 0x440B) {
        ++calls.retry440B;
        calls.dx = r.dx;
        calls.cx = r.cx;
    }
    dosHandler(r);
}
void Counting15(pc::Registers& r) {
    if (r.ax == 0x1000) ++calls.int15;
    int15Handler(r);
}
void Counting2F(pc::Registers& r) {
    if (r.ax == 0x1680) ++calls.int2F1680;
    int2FHandler(r);
}

class KitCallsTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        calls = {};
        dosHandler = pc::SetIntHandler(0x21, CountingDos);
        int15Handler = pc::SetIntHandler(0x15, Counting15);
        int2FHandler = pc::SetIntHandler(0x2F, Counting2F);
    }
    void TearDown() override {
        pc::SetIntHandler(0x21, dosHandler);
        pc::SetIntHandler(0x15, int15Handler);
        pc::SetIntHandler(0x2F, int2FHandler);
        KitTest::TearDown();
    }
};

TEST_F(KitCallsTest, SharingRetriesSetWhenShareOrNetwareIsLoaded) {
    struct Case {
        uint8_t dosMajor;
        bool share, netware, retries;
    } cases[] = {
        {6, false, false, false}, {6, true, false, true}, {6, false, true, true},
        {3, true, false, true},   {2, true, true, false},
    };
    for (const auto& c : cases) {
        pc::Machine().dosMajor = c.dosMajor;
        pc::Machine().share = c.share;
        pc::Machine().netware = c.netware;
        pc::FileMode = 0;
        calls = {};
        ASSERT_EQ(Start(), pc::ExitNormal);
        EXPECT_EQ(calls.retry440B, c.retries ? 1 : 0) << int(c.dosMajor) << c.share << c.netware;
        if (c.retries) {
            EXPECT_EQ(calls.dx, 8);
            EXPECT_EQ(calls.cx, 10);
        }
        EXPECT_EQ(pc::FileMode, pc::ReadWriteDenyNone);
    }
}

TEST_F(KitCallsTest, TimeSliceGoesToTheMultitaskerThatIsThere) {
    struct Case {
        uint8_t dosMajor;
        bool desqview;
        int int15, int2F;
    } cases[] = {
        {6, false, 0, 1}, {5, false, 0, 1}, {4, false, 0, 0}, {6, true, 1, 0}, {20, false, 0, 1}};
    for (const auto& c : cases) {
        pc::Machine().dosMajor = c.dosMajor;
        pc::Machine().desqview = c.desqview;
        ASSERT_EQ(Start(), pc::ExitNormal);
        calls = {};
        kit::GiveUpTimeSlice();
        EXPECT_EQ(calls.int15, c.int15) << int(c.dosMajor) << c.desqview;
        EXPECT_EQ(calls.int2F1680, c.int2F) << int(c.dosMajor) << c.desqview;
    }
}

} // namespace
