// The real vexline program as a process: a door directory and nodes in a
// temporary directory, the caller on a socket pair. The caller's bytes, the
// caller's screen in a terminal emulator against the local screen, the exit
// codes and the halting messages, and several nodes saving at once.
#include "tests/e2e/doorprocess.h"

#include "liner/leave.h"
#include "records/linerstore.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace doore2e;

constexpr const char* ArtMark = " vexline door suite ";

int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

liner::LinerStoreRecord Wall(const DoorSite& site) {
    liner::LinerStoreRecord s;
    std::string bytes = ReadFile(site.DoorDir() + "/vexline.dat");
    if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
    return s;
}

// Rows 1 to 23 of the two screens hold the same characters in the same
// colours (the foreground where something is written).
void ExpectSameScreen(const ScreenRows& caller, const ScreenRows& local) {
    for (int r = 0; r < 23; ++r) {
        EXPECT_EQ(RowText(caller, r + 1), RowText(local, r + 1)) << "row " << r + 1;
        for (int c = 0; c < 80; ++c) {
            const ScreenCell &a = caller[r][c], &b = local[r][c];
            if (a.ch != b.ch) continue; // reported above
            EXPECT_EQ(a.bg, b.bg) << "row " << r + 1 << " column " << c + 1;
            if (a.ch != U' ') {
                EXPECT_EQ(a.fg, b.fg) << "row " << r + 1 << " column " << c + 1;
            }
        }
    }
}

class Door : public ::testing::Test {
  protected:
    DoorSite site;
};

TEST_F(Door, TheCallersMainScreenIsTheLocalScreen) {
    std::string node = site.MakeNode("node1");
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); }));
    caller.HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost); // the carrier is gone
    EXPECT_TRUE(caller.ReadToEnd());
    const std::string& bytes = caller.Received();
    // The screen is cleared and the cursor homed first; the status rows
    // never reach the caller.
    EXPECT_EQ(bytes.find("\x1b[0;1;37;40m\x1b[2J\x1b[H"), 0u);
    EXPECT_EQ(bytes.find("VEX-LINER BY"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[0;1;37;44m Add a line "), std::string::npos);
    ScreenRows callerScreen = CallerScreen(bytes), local = LocalScreen(run.dump);
    EXPECT_EQ(Cells(local, 20, 12, 12), " Add a line ");
    EXPECT_NE(RowText(local, 24).find("VEX-LINER BY"), std::string::npos);
    ExpectSameScreen(callerScreen, local);
}

TEST_F(Door, ACallerAddsAColouredLineAndSeesItOnTheNextScreen) {
    std::string node = site.MakeNode("node1", {"--name", "Ann Caller"});
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark));
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Sign with handle"));
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Enter to save line"));
    caller.Send("Hi\x1b[A!\r");
    ASSERT_TRUE(caller.ReadUntil("Save the line"));
    const size_t beforeSave = caller.Mark();
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Ann Caller\xFA"));
    // The next cycle's main screen, the new line on the wall; drawn once
    // (all the door sent until the end counts).
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s, 1); }));
    caller.HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);
    EXPECT_TRUE(caller.ReadToEnd());
    EXPECT_EQ(Count(caller.Received().substr(beforeSave), ArtMark), 1);

    liner::LinerStoreRecord wall = Wall(site);
    EXPECT_EQ(wall.Names[0].str(), "Ann Caller");
    EXPECT_EQ(wall.Lines[0].str(), "Hi!");
    EXPECT_EQ(wall.Colors[0].str(), "\x0B\x0B\x0C");
    ScreenRows local = LocalScreen(run.dump);
    EXPECT_EQ(Cells(local, 6, 1, 23), Utf8("\xB3 Ann Caller\xFA\xFA\xFA\xFA\xFA\xFA\xB3 Hi!"));
    EXPECT_EQ(local[5][22].fg, 12);
    ExpectSameScreen(CallerScreen(caller.Received()), local);
}

TEST_F(Door, EscEndsTheDoorWithTheClosingLinesAndCodeZero) {
    std::string node = site.MakeNode("node1");
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark));
    caller.Send("\x1b");
    EXPECT_TRUE(caller.ReadToEnd());
    EXPECT_EQ(WaitExit(run), pc::ExitNormal);
    const std::string& bytes = caller.Received();
    const size_t clear = bytes.rfind("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    const std::string tail = bytes.substr(clear);
    for (const char* line : {liner::TitleLine, liner::AdvertLine1, liner::AdvertLine2})
        EXPECT_NE(tail.find(std::string(line) + "\x1b[0;0;30;40m\r\n"), std::string::npos) << line;
    EXPECT_FALSE(std::ifstream(site.RaDir() + "/USERDOES.1").good());
}

TEST_F(Door, TheTimeRunningOutTellsTheCallerAndHangsUp) {
    std::string node = site.MakeNode("node1", {"--time", "1"});
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    EXPECT_TRUE(caller.ReadUntil("\xFE NO MORE TIME LEFT FOR THIS DUDE !!", 70000));
    EXPECT_EQ(WaitExit(run, 70000), pc::ExitHungUp); // a time-limit end hangs up
}

struct EndCase {
    const char* what;
    const char* removed; // file made to be missing, relative to the site
    bool link;
    int exitCode;
    bool afterReport; // look at the last screen (.end), or at the one before the report
    std::vector<std::string> rows;
};

TEST_F(Door, MissingFilesAndDriverEndWithTheirCodesAndMessages) {
    const EndCase cases[] = {
        {"no DORINFO1.DEF",
         "node1/DORINFO1.DEF",
         true,
         pc::ExitNoDorinfo,
         true,
         {"Cannot Find Dorinfo1.Def", "\xFE TROUBLES LOCATING DORINFO1.DEF"}},
        {"no EXITINFO.BBS",
         "node1/EXITINFO.BBS",
         true,
         pc::ExitNoExitInfo,
         true,
         {"\xFE EXITINFO.BBS NOT AROUND!"}},
        {"no vexline.cfg",
         "door/vexline.cfg",
         true,
         pc::ExitNormal,
         false,
         {"CONFIG FILE NOT FOUND, HALTING"}},
        {"no CONFIG.RA",
         "ra/CONFIG.RA",
         true,
         pc::ExitNormal,
         false,
         {"NO BBS SYSTEM DETECTED, HALTING (CONFIG.RA)"}},
        {"no FOSSIL driver", nullptr, false, pc::ExitNormal, false, {"\xFE FOSSIL NOT LOCATED."}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string node = site.MakeNode("node1");
        std::string removed = c.removed ? site.Root() + "/" + c.removed : "";
        if (!removed.empty()) std::rename(removed.c_str(), (removed + ".away").c_str());
        DoorRun run = StartDoor(site, node, "1", {}, c.link);
        EXPECT_EQ(WaitExit(run), c.exitCode);
        ScreenRows screen = LocalScreen(c.afterReport ? run.dump + ".end" : run.dump);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_NE(RowText(screen, static_cast<int>(i) + 1).find(Utf8(c.rows[i])),
                      std::string::npos)
                << RowText(screen, static_cast<int>(i) + 1);
        if (!removed.empty()) std::rename((removed + ".away").c_str(), removed.c_str());
    }
}

TEST_F(Door, NodesSavingAtTheSameMomentAllGetTheirLineOnTheWall) {
    constexpr int Nodes = 8;
    std::vector<DoorRun> runs;
    std::vector<std::unique_ptr<Caller>> callers;
    for (int k = 1; k <= Nodes; ++k) {
        std::string n = std::to_string(k);
        std::string node = site.MakeNode("node" + n, {"--name", "Caller " + n});
        runs.push_back(StartDoor(site, node, n));
        callers.push_back(std::make_unique<Caller>(runs.back().caller));
    }
    // Every caller picks "add a line", signs and types; the doors work in
    // parallel, so the callers are served side by side.
    for (auto& c : callers) ASSERT_TRUE(c->ReadUntil(ArtMark));
    for (int k = 0; k < Nodes; ++k)
        callers[k]->Send("\r\rfrom node " + std::to_string(k + 1) + "\r");
    for (auto& c : callers) ASSERT_TRUE(c->ReadUntil("Save the line"));
    std::vector<size_t> marks;
    for (auto& c : callers) marks.push_back(c->Mark());
    for (auto& c : callers) c->Send("\r"); // all save at once
    // Each door starts its next cycle (the art again), then the caller leaves.
    for (int k = 0; k < Nodes; ++k) {
        Caller& c = *callers[k];
        ASSERT_TRUE(c.ReadUntilCount(marks[k] + 1000, 20000));
        c.Send("\x1b");
    }
    for (DoorRun& r : runs) EXPECT_EQ(WaitExit(r), pc::ExitNormal);

    liner::LinerStoreRecord wall = Wall(site);
    std::vector<std::string> lines;
    for (int k = 0; k < liner::SlotCount; ++k)
        if (!wall.Names[k].empty())
            lines.push_back(wall.Names[k].str() + ": " + wall.Lines[k].str());
    EXPECT_EQ(lines.size(), static_cast<size_t>(Nodes));
    for (int k = 1; k <= Nodes; ++k) {
        std::string want = "Caller " + std::to_string(k) + ": from node " + std::to_string(k);
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
}

} // namespace
