// The caller's pages of the wall's history in whole runs of the door: H
// opens them from the main menu, the keys move by a page, a line and to
// either end, removed lines are not shown, Esc brings the main screen back;
// a plain caller gets plain lines; the pages' moves on their own.
#include "door_fixture.h"

#include "liner/pager.h"
#include "liner/plaindoor.h"
#include "records/arrivals.h"
#include "records/history.h"
#include "records/historypages.h"

#include <gtest/gtest.h>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
using termtest::Fake;

constexpr int64_t Noon = 1766491200; // 2025-12-23 12:00 UTC

class Pager : public DoorTest {
  protected:
    std::vector<std::string> screens; // the local screen before each key of the caller

    // Lines "line 1".."line n", an hour apart, the ones in `removed` taken off.
    void History(int n, const std::vector<uint32_t>& removed = {}) {
        const liner::WallFiles files = liner::WallFilesIn(doorDir);
        std::vector<liner::NewLine> lines;
        for (int k = 1; k <= n; ++k) {
            liner::NewLine l;
            l.entry.Name = "Writer" + std::to_string(k);
            l.entry.Line = "line " + std::to_string(k);
            l.entry.Colors = std::string(l.entry.Line.size(), static_cast<char>(1 + k % 15));
            l.facts.savedUtc = Noon + int64_t(k) * 3600;
            l.facts.utcOffset = 60;
            lines.push_back(l);
        }
        ASSERT_TRUE(liner::SaveEntries(files, lines).Saved());
        for (uint32_t r : removed) {
            liner::Moderation m;
            m.number = r;
            m.by = "Sysop";
            ASSERT_TRUE(liner::ModerateLine(files, m).Saved());
        }
        liner::LinerStore = liner::LinerStoreRecord{};
    }
    // Captures the screen before each key (rows 1-23: the status rows
    // change with the clock), and leaves with Esc once the main screen is
    // back (an Esc right after the pager's would be read with it as one key).
    void CaptureScreensAndLeave() {
        whenCalled = [this] {
            if (!Fake.calls.empty() && pc::Hi(Fake.calls.back().ax) == 0x02 &&
                !Fake.input.empty()) {
                const std::string s = Screen().substr(0, 23 * 81);
                if (screens.empty() || screens.back() != s) screens.push_back(s);
            }
            if (!left && Count(Fake.sent, ArtMark) == 2) {
                left = true;
                CallerTypes("\x1b");
            }
        };
    }
    bool left = false;
    // A caller without ANSI. The plain door has no art: it leaves once its
    // title is back.
    void LeaveAsAPlainCaller() {
        dorinfo.graphics = "0";
        whenCalled = [this] {
            if (!left && Count(Fake.sent, liner::PlainTitle) == 2) {
                left = true;
                CallerTypes("\x1b");
            }
        };
    }
    // The lines' texts on a captured screen's rows 3..15.
    static std::vector<std::string> Texts(const std::string& screen) {
        std::vector<std::string> texts;
        for (int row = 3; row <= 15; ++row) {
            const std::string r = Row(screen, row);
            const size_t at = r.find("line ", 20);
            if (at != std::string::npos) texts.push_back(r.substr(at, r.find(' ', at + 5) - at));
        }
        return texts;
    }
    static std::vector<std::string> Lines(std::initializer_list<int> numbers) {
        std::vector<std::string> out;
        for (int n : numbers) out.push_back("line " + std::to_string(n));
        return out;
    }
    static std::string PgUp() { return "\x1b[5~"; }
    static std::string PgDn() { return "\x1b[6~"; }
    static std::string Home() { return "\x1b[H"; }
    static std::string End() { return "\x1b[F"; }
};

TEST_F(Pager, HOpensTheHistoryAndTheKeysMoveThroughItNewestFirst) {
    History(30, {29});
    CaptureScreensAndLeave();
    CallerTypes("h" + PgDn() + PgDn() + PgDn() + End() + PgUp() + Home() + Down() + Up() + "\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    // The screen before each key, a changed one only: the main screen, the
    // first page, then the pages the keys moved to (the third PgDn moves
    // nothing: there are no older lines).
    ASSERT_EQ(screens.size(), 10u);
    const std::string first = screens[1];
    EXPECT_NE(Row(first, 1).find(liner::PagerTitle), std::string::npos);
    EXPECT_NE(Row(first, 1).find("lines 17-30 of 30"), std::string::npos) << Row(first, 1);
    EXPECT_EQ(Texts(first), Lines({30, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17}));
    // Saved 30 hours after noon UTC on the 23rd, shown in the writer's +01:00.
    EXPECT_EQ(Row(first, 3).substr(0, 24), "2025-12-24 Writer30\xFA\xFA\xFA\xFA ");
    EXPECT_EQ(Texts(screens[2]), Lines({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(Texts(screens[3]), Lines({3, 2, 1}));
    EXPECT_EQ(Texts(screens[4]), Lines({13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})); // End
    EXPECT_EQ(Texts(screens[5]), Lines({26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14}));
    EXPECT_EQ(Texts(screens[6]), Texts(first));      // Home
    EXPECT_EQ(Texts(screens[7]).front(), "line 28"); // Down: a line older
    EXPECT_EQ(Texts(screens[8]).front(), "line 30"); // Up: back, over the removed line
    EXPECT_NE(screens[9].find(ArtMark), std::string::npos);
    // Esc went back to the wall: the art again; the second Esc left.
    EXPECT_EQ(Count(Fake.sent, ArtMark), 2);
    for (const std::string& s : screens)
        EXPECT_EQ(s.find("line 29"), std::string::npos) << "a removed line was shown";
}

TEST_F(Pager, APlainCallerGetsPlainLines) {
    History(3);
    LeaveAsAPlainCaller();
    // The plain menu's [W]all history (its H is Help).
    CallerTypes("w\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    const size_t at = Fake.sent.find(liner::PagerTitle);
    ASSERT_NE(at, std::string::npos);
    const std::string page = Fake.sent.substr(at, Fake.sent.find(liner::PagerPlainHint) - at);
    EXPECT_EQ(page.find('\x1b'), std::string::npos) << "no ANSI for a plain caller";
    EXPECT_NE(page.find("2025-12-23 Writer3: line 3\r\n2025-12-23 Writer2: line 2\r\n"
                        "2025-12-23 Writer1: line 1\r\n"),
              std::string::npos)
        << page;
}

// Lines from other BBSes: the BBS's name (or, not known, its address) ends
// the row; a plain caller reads it after the name.
class PagerOrigins : public Pager {
  protected:
    void Arrive() {
        History(1);
        liner::Arrivals a;
        a.nowUtc = Noon + 7200;
        for (const char* origin : {"21:1/100.1", "21:4/7"}) {
            liner::NewLine l;
            l.entry.Name = "Far";
            l.entry.Line = std::string("from ") + origin;
            l.entry.Colors = std::string(l.entry.Line.size(), '\x0A');
            l.facts.savedUtc = Noon + 5400;
            l.facts.origin = origin;
            l.facts.msgSerial = 0x6b000001;
            a.lines.push_back(l);
        }
        a.names.push_back({"21:1/100.1", "Alpha BBS"});
        liner::ArrivalsTaken taken;
        ASSERT_TRUE(liner::SaveArrivals(liner::WallFilesIn(doorDir), a, taken).Saved());
        ASSERT_EQ(taken.added, 2);
        liner::LinerStore = liner::LinerStoreRecord{};
    }
};

TEST_F(PagerOrigins, ARowFromElsewhereEndsWithItsBbs) {
    Arrive();
    CaptureScreensAndLeave();
    CallerTypes("h\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    ASSERT_GE(screens.size(), 2u);
    const std::string page = screens[1];
    EXPECT_EQ(Row(page, 3).substr(24, 55),
              "from 21:4/7" + std::string(55 - 11 - 8, ' ') + "[21:4/7]");
    EXPECT_EQ(Row(page, 4).substr(24, 55),
              "from 21:1/100.1" + std::string(55 - 15 - 11, ' ') + "[Alpha BBS]");
    EXPECT_EQ(Row(page, 5).find('['), std::string::npos) << "a line of this BBS has no origin";
}

TEST_F(PagerOrigins, APlainCallerReadsTheBbsAfterTheName) {
    Arrive();
    LeaveAsAPlainCaller();
    CallerTypes("w\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_NE(Fake.sent.find("Far (Alpha BBS): from 21:1/100.1\r\n"), std::string::npos);
}

TEST_F(Pager, WithoutAHistoryThePagerSaysSoAndTheWallStillWorks) {
    CaptureScreensAndLeave();
    CallerTypes("h\x1b");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_NE(Fake.sent.find(liner::PagerEmpty), std::string::npos);
    EXPECT_EQ(Count(Fake.sent, ArtMark), 2);
}

} // namespace
