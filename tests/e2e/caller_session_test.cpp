// A caller of today on the real vexline program: the terminal sends DEL for
// Backspace and escape sequences for the editing keys, the network splits a
// key's bytes, the caller leaves the help with a key of their own, aborts on
// a full wall, or the call ends by carrier loss or time-out. One row per
// behaviour; each row runs the door in a fresh site with the caller on a
// socket, and looks at the caller's screen in libvterm and at the files.
#include "tests/e2e/doorprocess.h"

#include "liner/leave.h"
#include "platform/runtime/runtime.h"
#include "records/linerstore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";
constexpr const char* MenuHint = "left / right to choose";
constexpr const char* HelpPlaying = "return to the wall";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ScreenHolds(const ScreenRows& s, std::string_view text) {
    for (int r = 1; r <= 25; ++r)
        if (RowText(s, r).find(text) != std::string::npos) return true;
    return false;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A wall of 13 lines: the first one as long as a line can be on the wall,
// the second one short, then "line 3" .. "line 13".
liner::LinerStoreRecord FullWall() {
    liner::LinerStoreRecord s{};
    for (int k = 0; k < liner::SlotCount; ++k) {
        s.Names[k] = "Writer" + std::to_string(k + 1);
        s.Lines[k] = "line " + std::to_string(k + 1);
    }
    s.Lines[0] = std::string(58, 'L');
    s.Lines[1] = "s";
    return s;
}

// One run of the door: a fresh site and node, the caller on the socket.
struct Session {
    DoorSite site;
    std::string node;
    DoorRun run;
    Caller caller;

    explicit Session(const std::vector<std::string>& nodeOptions = {},
                     const liner::LinerStoreRecord* wall = nullptr)
        : node(site.MakeNode("node1", nodeOptions)), run(Begin(site, node, wall)),
          caller(run.caller) {}

    static DoorRun Begin(const DoorSite& site, const std::string& node,
                         const liner::LinerStoreRecord* wall) {
        if (wall) {
            std::ofstream out(site.DoorDir() + "/vexline.dat", std::ios::binary);
            out.write(reinterpret_cast<const char*>(wall), sizeof *wall);
        }
        return StartDoor(site, node);
    }

    // Sends keys and waits until text comes after them and, when given, the
    // screen is drawn to its end.
    void Step(std::string_view keys, std::string_view text,
              const std::function<bool(const ScreenRows&)>& drawn = nullptr) {
        const size_t mark = caller.Mark();
        caller.Send(keys);
        EXPECT_TRUE(caller.ReadUntilAfter(mark, text)) << "waiting for " << text;
        if (drawn) {
            EXPECT_TRUE(caller.ReadUntilScreen(drawn)) << "after " << text;
        }
    }
    // Opens the editor from the wall on wall row (6 to 18) and types text
    // there, not saved yet.
    void TypeInTheEditor(std::string_view text, int row) {
        Step("\r\r", "Enter to save line");
        caller.Send(text);
        EXPECT_TRUE(
            caller.ReadUntilScreen([&](const ScreenRows& s) { return EditorShows(s, row, text); }));
    }
    ScreenRows Screen() const { return CallerScreen(caller.Received()); }
    std::string Store() const { return ReadFile(site.DoorDir() + "/vexline.dat"); }
    liner::LinerStoreRecord Wall() const {
        liner::LinerStoreRecord s{};
        const std::string bytes = Store();
        if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
        return s;
    }
    std::string UserDoes() const { return site.RaDir() + "/USERDOES.1"; }
    std::string Dorinfo() const { return ReadFile(node + "/DORINFO1.DEF"); }
    // The minutes left that the help screen shows, from its latest showing.
    int HelpMinutes() const {
        const std::string& r = caller.Received();
        const size_t at = r.rfind("You have ");
        return at == std::string::npos ? -1 : std::atoi(r.c_str() + at + 9);
    }
};

bool MainScreen(const ScreenRows& s) {
    return MainScreenDrawn(s);
}
struct Row {
    const char* name;
    std::function<void()> run;
};

const Row Rows[] = {
    {"DelIsBackspace",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         s.caller.Send("\r\rabc\x7f\r\r\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
         EXPECT_EQ(s.Wall().Lines[0].str(), "ab");
     }},
    {"EditingSequencesTypeNothing",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         const std::string dorinfo = s.Dorinfo();
         s.Step("\r\r", "Enter to save line");
         // Home and End of both kinds, F1, PgUp, PgDn, Ins: nothing happens.
         s.caller.Send("abc\x1b[1~\x1b[4~\x1b[H\x1b[F\x1bOH\x1bOF\x1bOP\x1b[5~\x1b[6~\x1b[2~");
         // SS3 left, then Delete takes the "c" under the cursor; SS3 up
         // changes the colour of the next letter.
         s.caller.Send("\x1bOD\x1b[3~\x1bOAd\r\r\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
         EXPECT_EQ(s.Wall().Lines[0].str(), "abd");
         EXPECT_EQ(s.Wall().Colors[0].str(), "\x0B\x0B\x0C");
         EXPECT_EQ(s.Dorinfo(), dorinfo); // the caller's PgUp gave no time
     }},
    {"AnArrowSplitByTheNetworkMovesTheLightbar",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntilScreen(MainScreen));
         s.caller.Send("\x1b");
         Pause(30);
         s.caller.Send("[C");
         EXPECT_TRUE(s.caller.ReadUntilScreen(
             [](const ScreenRows& screen) { return LightBarMovedTo(screen, 2); }));
         const ScreenRows screen = s.Screen();
         EXPECT_EQ(Cells(screen, 20, 37, 6), " Help ");
         EXPECT_EQ(+screen[19][36].bg, 1); // highlighted
         EXPECT_EQ(+screen[19][11].bg, 0); // "Add a line" no longer
         EXPECT_EQ(s.caller.Received().find(liner::TitleLine), std::string::npos);
         s.caller.Send("\x1b"); // a lone Esc still ends the door
         EXPECT_EQ(WaitExit(s.run, 5000), pc::ExitNormal);
     }},
    {"ACallersKeyEndsTheHelpWithinHalfASecond",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         s.Step("\x1b[C\r", HelpPlaying);
         Pause(200);
         const size_t mark = s.caller.Mark();
         const int64_t sent = NowMs();
         s.caller.Send("x");
         EXPECT_TRUE(s.caller.ReadUntilAfter(mark, ArtMark, 500));
         EXPECT_LT(NowMs() - sent, 500);
         s.caller.Send("\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
     }},
    {"AbortOnAFullWallKeepsTheWall",
     [] {
         const liner::LinerStoreRecord wall = FullWall();
         Session s({}, &wall);
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         const std::string before = s.Store();
         s.Step("\r\rnew\r", "Save the line");
         s.caller.Send("\x1b[C\r"); // Abort
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
         EXPECT_EQ(s.Store(), before);
     }},
    {"EscInTheEditorOnAFullWallKeepsTheWallAndWritesBelowIt",
     [] {
         const liner::LinerStoreRecord wall = FullWall();
         Session s({}, &wall);
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         const std::string before = s.Store();
         s.TypeInTheEditor("new", 18);
         s.caller.Send("\x1b");
         EXPECT_TRUE(s.caller.ReadToEnd());
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
         EXPECT_EQ(s.Store(), before);
         // The closing lines stand on rows of their own below the wall; the
         // wall and its new line are still there.
         const ScreenRows screen = s.Screen();
         EXPECT_EQ(RowText(screen, 22).find(Utf8(liner::TitleLine)), 0u) << RowText(screen, 22);
         EXPECT_EQ(RowText(screen, 23).find(Utf8(liner::AdvertLine2)), 0u) << RowText(screen, 23);
         EXPECT_EQ(Cells(screen, 18, 21, 3), "new");
         EXPECT_EQ(RowText(screen, 22).find("CURRENT COLOR"), std::string::npos);
     }},
    {"CarrierLossInTheEditorOnAFullWallKeepsTheWall",
     [] {
         const liner::LinerStoreRecord wall = FullWall();
         Session s({}, &wall);
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         const std::string before = s.Store();
         s.TypeInTheEditor("new", 18);
         s.caller.HangUp();
         EXPECT_EQ(WaitExit(s.run), pc::ExitCarrierLost);
         EXPECT_EQ(s.Store(), before);
     }},
    {"TheMinutesLeftDoNotGoUpAfterTheHelp",
     [] {
         Session s({"--time", "60"});
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         s.Step("\x1b[C\r", HelpPlaying);
         const int first = s.HelpMinutes();
         s.Step("x", ArtMark, MainScreen);
         s.Step("\x1b[C\r", HelpPlaying);
         const int second = s.HelpMinutes();
         // A fresh call keeps all its minutes for its first minute.
         EXPECT_EQ(first, 60);
         EXPECT_EQ(second, first);
         s.Step("x", ArtMark, MainScreen);
         s.caller.Send("\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
     }},
    {"UserDoesIsGoneAfterCarrierLoss",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntil(ArtMark));
         EXPECT_TRUE(fs::exists(s.UserDoes()));
         s.caller.HangUp();
         EXPECT_EQ(WaitExit(s.run), pc::ExitCarrierLost);
         EXPECT_FALSE(fs::exists(s.UserDoes()));
     }},
    {"UserDoesIsGoneAfterATimeOut",
     [] {
         Session s({"--time", "1"});
         EXPECT_TRUE(s.caller.ReadUntil("NO MORE TIME LEFT", 70000));
         EXPECT_EQ(WaitExit(s.run, 70000), pc::ExitHungUp);
         EXPECT_FALSE(fs::exists(s.UserDoes()));
     }},
    {"AWallRowAfterAScrollHoldsNothingOfTheLineBefore",
     [] {
         const liner::LinerStoreRecord wall = FullWall();
         Session s({}, &wall);
         // The full wall drawn to its last line, "line 13", the cursor resting
         // after the menu.
         ASSERT_TRUE(s.caller.ReadUntilScreen([](const ScreenRows& screen) {
             return MenuDrawn(screen) && Cells(screen, 18, 21, 7) == "line 13" &&
                    screen.CursorAt(20, 66);
         }));
         EXPECT_EQ(Cells(s.Screen(), 6, 21, 58), std::string(58, 'L'));
         s.Step("\r\r", "Enter to save line",
                [](const ScreenRows& screen) { return EditorShows(screen, 18, ""); });
         const ScreenRows screen = s.Screen();
         // Slot 2's short line moved up into the row of the long one.
         EXPECT_EQ(Cells(screen, 6, 3, 7), "Writer2");
         EXPECT_EQ(Cells(screen, 6, 21, 58), "s" + std::string(57, ' '));
         EXPECT_EQ(Cells(screen, 7, 21, 58), "line 3" + std::string(52, ' '));
         s.caller.Send("\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
     }},
    {"TheMenuHintIsShownOnlyWithTheMenuAndTheFrameCloses",
     [] {
         Session s;
         ASSERT_TRUE(s.caller.ReadUntilScreen(MainScreen));
         ScreenRows screen = s.Screen();
         EXPECT_TRUE(ScreenHolds(screen, MenuHint));
         EXPECT_EQ(Cells(screen, 5, 79, 1), "┐");
         for (int row = 6; row <= 18; ++row) EXPECT_EQ(Cells(screen, row, 79, 1), "│") << row;
         EXPECT_EQ(Cells(screen, 19, 79, 1), "┘");
         EXPECT_EQ(RowText(screen, 20).substr(0, 11), std::string(11, ' '));
         s.Step("\r", "Sign with handle", SignChoiceDrawn);
         EXPECT_FALSE(ScreenHolds(s.Screen(), MenuHint));
         s.Step("\r", "Enter to save line",
                [](const ScreenRows& editor) { return EditorShows(editor, 6, ""); });
         EXPECT_FALSE(ScreenHolds(s.Screen(), MenuHint));
         s.Step("hi\r", "Save the line", SaveChoiceDrawn);
         EXPECT_FALSE(ScreenHolds(s.Screen(), MenuHint));
         s.caller.Send("\x1b");
         EXPECT_EQ(WaitExit(s.run), pc::ExitNormal);
     }},
};

class CallerSession : public ::testing::TestWithParam<size_t> {};

TEST_P(CallerSession, Row) {
    Rows[GetParam()].run();
}

INSTANTIATE_TEST_SUITE_P(Rows, CallerSession, ::testing::Range<size_t>(0, std::size(Rows)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Rows[info.param].name);
                         });

} // namespace
