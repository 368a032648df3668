// Whole runs of the door in a temporary node: the caller (a remote ANSI
// caller on the fake FOSSIL driver) types, the door draws its cycles, and
// the test looks at the caller's bytes, the local screen, the wall on disk
// and the exit code.
#include "door_fixture.h"

#include "liner/leave.h"
#include "liner/screendump.h"
#include "platform/pc/keys.h"

#include <gtest/gtest.h>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
namespace fs = std::filesystem;
using termtest::Fake;

std::string Names(const liner::LinerStoreRecord& s) {
    std::string all;
    for (const auto& n : s.Names)
        if (!n.empty()) all += n.str() + ";";
    return all;
}

class Cycle : public DoorTest {
  protected:
    bool idle = false; // the clock runs a minute at every call of the driver
};

TEST_F(Cycle, TheFirstCycleDrawsArtMenuAndWallAndEscEndsTheDoor) {
    CallerTypes("\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    const std::string& screen = screenAtLastKey;
    ASSERT_FALSE(screen.empty());
    EXPECT_NE(Row(screen, 1).find("\xDB"), std::string::npos);        // the logo
    EXPECT_EQ(Row(screen, 6).substr(2, 16), std::string(16, '\xFA')); // an empty wall
    EXPECT_EQ(Row(screen, 7).substr(2, 16), std::string(16, ' '));
    EXPECT_EQ(Row(screen, 20).substr(11, 12), " Add a line ");
    EXPECT_EQ(Row(screen, 20).substr(36, 6), " Help ");
    EXPECT_EQ(Row(screen, 24).substr(0, 20), "    VEX-LINER BY    "); // status page 1
    // The caller got the art, the menu, and at the end the closing lines.
    EXPECT_EQ(Count(Fake.sent, ArtMark), 1);
    EXPECT_NE(Fake.sent.find(" Add a line "), std::string::npos);
    EXPECT_NE(Fake.sent.find(liner::TitleLine), std::string::npos);
    // A first start makes a wall of 4524 zero bytes; USERDOES is gone again.
    EXPECT_EQ(kittest::ReadBytes(doorDir + "/vexline.dat"), std::string(4524, '\0'));
    EXPECT_FALSE(fs::exists(raDir + "/USERDOES.1"));
}

TEST_F(Cycle, ACallerAddsALineInColoursAndTheNextCycleShowsIt) {
    // Add a line, sign with the name, "H", colour up, "i", Enter, Save; then
    // the next cycle; Esc.
    CallerTypes("\r\r"
                "H" +
                Up() +
                "i\r"
                "\r"
                "\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    liner::LinerStoreRecord wall = StoreOnDisk();
    EXPECT_EQ(wall.Names[0].str(), "John Smith");
    EXPECT_EQ(wall.Lines[0].str(), "Hi");
    EXPECT_EQ(wall.Colors[0].str(), "\x0B\x0C"); // first colour 11, then one up
    EXPECT_EQ(Count(Fake.sent, ArtMark), 2);
    const std::string& screen = screenAtLastKey;
    EXPECT_EQ(Row(screen, 6).substr(2, 16), "John Smith\xFA\xFA\xFA\xFA\xFA\xFA");
    EXPECT_EQ(Row(screen, 6).substr(20, 2), "Hi");
    EXPECT_EQ(Row(screen, 7).substr(2, 16), std::string(16, '\xFA'));
    // The caller got the second character in light red.
    EXPECT_NE(Fake.sent.rfind("\x1b[0;1;31;40mi"), std::string::npos);
    // Adding is spent: item 1 is dark grey on the bar colour.
    EXPECT_NE(Fake.sent.rfind("\x1b[0;1;30;44m Add a line "), std::string::npos);
}

TEST_F(Cycle, ALineAddedToAFullWallScrollsTheOldestOff) {
    liner::LinerStoreRecord full;
    for (int k = 0; k < liner::SlotCount; ++k) {
        full.Names[k] = "Writer" + std::to_string(k + 1);
        full.Lines[k] = "line " + std::to_string(k + 1);
    }
    WriteStore(full);
    CallerTypes("\r" + Right() + "\rNew\r\r\x1b"); // signed with the handle
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    liner::LinerStoreRecord wall = StoreOnDisk();
    EXPECT_EQ(wall.Names[0].str(), "Writer2");
    EXPECT_EQ(wall.Names[11].str(), "Writer13");
    EXPECT_EQ(wall.Names[12].str(), "Jsmith");
    EXPECT_EQ(wall.Lines[12].str(), "New");
    EXPECT_EQ(Row(screenAtLastKey, 18).substr(2, 6), "Jsmith");
    EXPECT_EQ(Row(screenAtLastKey, 18).substr(20, 3), "New");
}

TEST_F(Cycle, EscAbortAndAnEmptySaveEndTheDoorWithoutSaving) {
    const struct {
        const char* what;
        std::string keys;
        bool cleared; // LeaveDoor clears the screen; AbortEdit does not
    } cases[] = {
        {"Quit", Right() + Right() + "\r", true},
        {"Esc in the sign menu", "\r\x1b", true},
        {"Esc while typing", "\r\rab\x1b", false},
        {"Abort", "\r\rab\r" + Right() + "\r", true},
        {"Esc in the save menu", "\r\rab\r\x1b", true},
        {"Save of an empty line", "\r\r\r\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(liner::LinerStoreRecord{});
        Fake = termtest::FakeFossilState{};
        CallerTypes(c.keys);
        EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
        EXPECT_EQ(Names(StoreOnDisk()), "");
        EXPECT_EQ(Count(Fake.sent, ArtMark), 1);
        const size_t title = Fake.sent.rfind(liner::TitleLine);
        ASSERT_NE(title, std::string::npos);
        const size_t clear = Fake.sent.rfind("\x1b[2J");
        EXPECT_EQ(clear != std::string::npos && clear > Fake.sent.rfind(ArtMark), c.cleared);
        EXPECT_FALSE(fs::exists(raDir + "/USERDOES.1"));
    }
}

TEST_F(Cycle, ALineAnotherNodeSavesWhileTheCallerTypesIsKept) {
    CallerTypes("\r\rMine\r\r\x1b");
    Fake.onBlock = [this] {
        // While the caller types, another node saves its line.
        if (Fake.input.size() == 5 && StoreOnDisk().Names[0].empty()) {
            liner::LinerStoreRecord other;
            other.Names[0] = "Other";
            other.Lines[0] = "first!";
            WriteStore(other);
        }
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_EQ(Names(StoreOnDisk()), "Other;John Smith;");
    EXPECT_EQ(StoreOnDisk().Lines[1].str(), "Mine");
}

// The help's prompt plays until a key from either side; the key is dropped,
// and the next cycle redraws everything. Nobody pressing a key is an idle
// caller, and a lost carrier ends the door as anywhere else.
TEST_F(Cycle, HelpRunsUntilAKeyFromEitherSideAndIsSupervisedMeanwhile) {
    constexpr const char* Playing = "return to the wall";
    const struct {
        const char* what;
        std::function<void()> whilePlaying; // once, when the prompt has played
        int exitCode;
        const char* seen; // in what the caller got after the help
    } cases[] = {
        {"the sysop's space bar", [] { pc::PushBiosKey(0x3920); }, pc::ExitNormal,
         "Sign with name"},
        {"the caller's cursor key, dropped whole", [] { CallerTypes(Right()); }, pc::ExitNormal,
         "Sign with name"},
        // Every minute of the clock comes at once while nobody types.
        {"nobody: the caller is idle", [this] { idle = true; }, pc::ExitHungUp,
         "SLEEPING WHILE CALLING"},
        {"the carrier goes", [] { Fake.carrier = false; }, pc::ExitCarrierLost, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake = termtest::FakeFossilState{};
        CallerTypes(Right() + "\r");
        bool played = false, back = false;
        idle = false;
        whenCalled = [&] {
            if (idle) clock.Advance(60000);
            if (!played && Fake.sent.find(Playing) != std::string::npos) {
                played = true;
                c.whilePlaying();
            }
            // Back on the main screen: Enter opens the sign menu, Esc leaves.
            if (played && !back && Count(Fake.sent, ArtMark) == 2) {
                back = true;
                CallerTypes("\r\x1b");
            }
        };
        EXPECT_EQ(RunDoorProgram(), c.exitCode);
        EXPECT_TRUE(played);
        EXPECT_NE(Fake.sent.find("VEX-LINER HELP"), std::string::npos);
        if (c.seen) {
            EXPECT_NE(Fake.sent.find(c.seen), std::string::npos);
        }
        EXPECT_EQ(Count(Fake.sent, ArtMark), c.exitCode == pc::ExitNormal ? 2 : 1);
    }
    whenCalled = nullptr;
}

// USERDOES.<node> says the caller is inside the door; every end that runs the
// exit procedure takes it away, not only the planned ones.
TEST_F(Cycle, EveryEndDeletesTheActivityFile) {
    const struct {
        const char* what;
        std::string keys; // the caller's, at the start
        std::function<void()> onMainScreen;
        int exitCode;
    } cases[] = {
        {"carrier lost", "", [] { Fake.carrier = false; }, pc::ExitCarrierLost},
        {"time used up", "",
         [this] {
             kit::TerminalState.TimeLeft = 1;
             clock.Advance(60000);
         },
         pc::ExitHungUp},
        {"the sysop hangs up", "", [] { pc::PushBiosKey(pc::ScanAltH * 256); }, pc::ExitHungUp},
        {"the sysop locks the caller out", "", [] { pc::PushBiosKey(pc::ScanAltL * 256); },
         pc::ExitHungUp},
        {"Ctrl-Break", "", [] { pc::Halt(pc::ExitBreak); }, pc::ExitBreak},
        {"a run-time error", Right() + "\r", [this] { fs::remove(doorDir + "/prompt.ans"); }, 2},
        {"Quit", Right() + Right() + "\r", [] {}, pc::ExitNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake = termtest::FakeFossilState{};
        fs::copy_file(std::string(VEX_SOURCE_DIR) + "/liner/door/prompt.ans",
                      doorDir + "/prompt.ans", fs::copy_options::overwrite_existing);
        bool acted = false, inside = false;
        whenCalled = [&] {
            if (acted || Count(Fake.sent, ArtMark) == 0) return;
            acted = true;
            inside = fs::exists(raDir + "/USERDOES.1");
            CallerTypes(c.keys);
            c.onMainScreen();
        };
        EXPECT_EQ(RunDoorProgram(), c.exitCode);
        EXPECT_TRUE(inside);
        EXPECT_FALSE(fs::exists(raDir + "/USERDOES.1"));
    }
    whenCalled = nullptr;
}

TEST_F(Cycle, AMissingPromptFileIsARunTimeError) {
    fs::remove(doorDir + "/prompt.ans");
    CallerTypes(Right() + "\r");
    EXPECT_EQ(RunDoorProgram(), 2);
    EXPECT_NE(TrimmedRow(2).find("DOS ERROR : File not found"), std::string::npos);
}

TEST_F(Cycle, ASysopActionMakesTheWaitingMenuUnwindIntoANewCycle) {
    pc::PushBiosKey(0x1300); // Alt-R from the sysop before the caller's Esc
    CallerTypes("\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_EQ(Count(Fake.sent, ArtMark), 2);
}

TEST_F(Cycle, MissingFilesHaltWithTheirMessage) {
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"door/vexline.cfg", "CONFIG FILE NOT FOUND, HALTING"},
        {"ra/CONFIG.RA", "NO BBS SYSTEM DETECTED, HALTING (CONFIG.RA)"},
    };
    const std::string dump = root->File("screen.bin");
    setenv(liner::ScreenDumpVariable, dump.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = root->File(c.file);
        fs::rename(path, path + ".away");
        EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
        std::string cells = kittest::ReadBytes(dump);
        ASSERT_EQ(cells.size(), 4000u);
        std::string row1;
        for (size_t i = 0; i < c.message.size(); ++i) row1 += cells[i * 2];
        EXPECT_EQ(row1, c.message);
        fs::rename(path + ".away", path);
    }
    unsetenv(liner::ScreenDumpVariable);
}

TEST_F(Cycle, MissingDropFilesEndWithCodesFourAndFive) {
    PrepareNode();
    fs::remove(nodeDir + "/EXITINFO.BBS");
    programDirForRun = kit::DoorState.ProgramDir.str();
    auto run = [] {
        return termtest::RunKit([] {
            kit::StartKit();
            kit::DoorState.ProgramDir = programDirForRun;
            liner::LinerStateDefaults();
            liner::RunDoor();
        });
    };
    EXPECT_EQ(run(), 5);
    fs::remove(nodeDir + "/DORINFO1.DEF");
    EXPECT_EQ(run(), 4);
}

} // namespace
