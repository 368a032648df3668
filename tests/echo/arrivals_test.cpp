// Lines of other BBSes taken into the wall and its history: each once,
// with its origin; retractions only from the line's origin; the sysop's
// hourly limit and refused lists; the wall's own serials never pushed by
// what other systems number their lines.
#include "echo/takein.h"
#include "ftn/msgid.h"
#include "records/originbook.h"
#include "records/wallrules.h"
#include "tests/echo/echo_fixture.h"

#include <fstream>

namespace {

using namespace echotest;

class Arrivals : public EchoWall {
  protected:
    echo::TakenIn TakeIn(const liner::WallRules& rules = {}, int64_t now = Now) {
        return echo::TakeInPackets(Files(), settings, rules, now, 60, [](const std::string&) {});
    }
};

TEST_F(Arrivals, ALineComesInOnceWithItsOriginAndTheSameLineAgainIsADuplicate) {
    const std::string packet =
        Arrive({LineFrom(Alpha, "Alpha BBS", "Ann Able", "Hello", 0x6b000001)});
    fs::copy_file(packet, dir.File("again.pkt"));
    echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.taken.added, 1);
    EXPECT_FALSE(fs::exists(packet)) << "a packet whose lines are in goes";
    EXPECT_EQ(WallLines(), std::vector<std::string>{"Ann Able: Hello"});
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record.Origin.str(), "21:1/100.1");
    EXPECT_EQ(uint32_t{lines[0].record.MsgSerial}, 0x6b000001u);
    EXPECT_TRUE(lines[0].record.Flags & liner::HistoryFromElsewhere);
    EXPECT_EQ(int64_t{lines[0].record.SavedUtc}, Now - 60) << "saved at the time it was written";
    liner::OriginBook book;
    book.Load(Files().origins);
    EXPECT_EQ(book.NameOf("21:1/100.1"), "Alpha BBS");

    // The same packet tossed twice, and the same line in another packet.
    fs::rename(dir.File("again.pkt"), PacketsDir() + "/00000001.pkt");
    Arrive({LineFrom(Alpha, "Alpha BBS", "Ann Able", "Hello", 0x6b000001)});
    in = TakeIn();
    EXPECT_EQ(in.taken.added, 0);
    EXPECT_EQ(in.taken.duplicates, 2);
    EXPECT_EQ(HistoryLines().size(), 1u);
    EXPECT_EQ(WallLines().size(), 1u);
}

TEST_F(Arrivals, LinesGoOntoTheWallInTheOrderTheyWereWrittenAfterTheLocalOnes) {
    ASSERT_TRUE(SaveLocal("Local", "first", Now - 500).Saved());
    Arrive({LineFrom(Alpha, "Alpha BBS", "Later", "two", 0x6b000003, Now - 10),
            LineFrom(Alpha, "Alpha BBS", "Earlier", "one", 0x6b000002, Now - 100)});
    TakeIn();
    EXPECT_EQ(WallLines(),
              (std::vector<std::string>{"Local: first", "Earlier: one", "Later: two"}));
}

TEST_F(Arrivals, ARetractionCountsOnlyFromTheLinesOwnOrigin) {
    const std::string lineId = ftn::FormatMsgid(Alpha, 0x6b000010);
    Arrive({LineFrom(Alpha, "Alpha BBS", "Ann Able", "Take me back", 0x6b000010),
            LineFrom(Alpha, "Alpha BBS", "Ann Able", "Keep me", 0x6b000011)});
    TakeIn();
    ASSERT_EQ(WallLines().size(), 2u);

    // From another BBS, naming Alpha's line: ignored.
    Arrive({RetractionFrom(Gamma, lineId, 0x6b000020)}, Gamma);
    echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.notTheirs, 1);
    EXPECT_EQ(WallLines().size(), 2u);

    Arrive({RetractionFrom(Alpha, lineId, 0xeb000010)});
    in = TakeIn();
    EXPECT_EQ(in.taken.retracted, 1);
    EXPECT_EQ(WallLines(), std::vector<std::string>{"Ann Able: Keep me"});
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].record.Flags & liner::HistoryRemoved);
    EXPECT_EQ(lines[0].record.ModeratedBy.str(), liner::RetractedBy);
}

TEST_F(Arrivals, ALineAndItsRetractionInOnePacketNeverShow) {
    const std::string lineId = ftn::FormatMsgid(Alpha, 0x6b000030);
    Arrive({LineFrom(Alpha, "Alpha BBS", "Ann Able", "Oops", 0x6b000030),
            RetractionFrom(Alpha, lineId, 0xeb000030)});
    const echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.taken.retracted, 1);
    EXPECT_TRUE(WallLines().empty());
    ASSERT_EQ(HistoryLines().size(), 1u);
    EXPECT_TRUE(HistoryLines()[0].record.Flags & liner::HistoryRemoved);
}

TEST_F(Arrivals, ARetractionThatComesBeforeItsLineWaitsForIt) {
    const std::string lineId = ftn::FormatMsgid(Alpha, 0x6b000040);
    Arrive({RetractionFrom(Alpha, lineId, 0xeb000040)});
    echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.taken.waiting, 1);
    // By another route, a day later, the line itself.
    Arrive({LineFrom(Alpha, "Alpha BBS", "Ann Able", "Too late", 0x6b000040),
            LineFrom(Alpha, "Alpha BBS", "Ann Able", "Still here", 0x6b000041)});
    in = TakeIn({}, Now + 86400);
    EXPECT_EQ(in.taken.retracted, 1);
    EXPECT_EQ(WallLines(), std::vector<std::string>{"Ann Able: Still here"});
    // It waited once: the same serial from another origin is another line.
    Arrive({LineFrom(Gamma, "Gamma BBS", "Gus", "Same serial", 0x6b000040)}, Gamma);
    EXPECT_EQ(TakeIn({}, Now + 86400).taken.added, 1);
}

TEST_F(Arrivals, TheHourlyLimitHoldsBackLinesPerOriginUntilTheHourHasPassed) {
    settings.hourlyLimit = 2;
    std::vector<ftn::Message> burst;
    for (uint32_t i = 0; i < 4; ++i)
        burst.push_back(LineFrom(Alpha, "Alpha BBS", "Flooder", "line " + std::to_string(i),
                                 0x6b000100 + i, Now - 50 + i));
    burst.push_back(LineFrom(Gamma, "Gamma BBS", "Other", "still shown", 0x6b000200));
    Arrive(burst);
    echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.taken.added, 3);
    EXPECT_EQ(in.taken.held, 2);
    EXPECT_EQ(WallLines(), (std::vector<std::string>{"Other: still shown", "Flooder: line 0",
                                                     "Flooder: line 1"}));
    int held = 0;
    for (const auto& e : HistoryLines())
        if (e.record.ModeratedBy.str() == liner::HeldBy) ++held;
    EXPECT_EQ(held, 2) << "held back lines stay in the history for the sysop";

    // Within the hour still held; an hour later shown again.
    Arrive({LineFrom(Alpha, "Alpha BBS", "Flooder", "later", 0x6b000300, Now + 1800)});
    in = TakeIn({}, Now + 1800);
    EXPECT_EQ(in.taken.held, 1);
    Arrive({LineFrom(Alpha, "Alpha BBS", "Flooder", "much later", 0x6b000400, Now + 3700)});
    in = TakeIn({}, Now + 3700);
    EXPECT_EQ(in.taken.added, 1);
}

TEST_F(Arrivals, RefusedOriginsBannedNamesAndRefusedWordsAreNotTakenIn) {
    liner::WallRules rules;
    rules.refusedOrigins = {"21:3/*", "delta bbs"};
    rules.bannedNames = {"spammer"};
    rules.refusedWords = {"viagra"};
    const ftn::Address delta{21, 4, 400, 0};
    Arrive({LineFrom(Gamma, "Gamma BBS", "Gus", "from a refused net", 0x6b000001),
            LineFrom(delta, "Delta BBS", "Dan", "from a refused name", 0x6b000002),
            LineFrom(Alpha, "Alpha BBS", "Spammer", "banned signer", 0x6b000003),
            LineFrom(Alpha, "Alpha BBS", "Ann", "buy viagra now", 0x6b000004),
            LineFrom(Alpha, "Alpha BBS", "Ann", "welcome", 0x6b000005)});
    const echo::TakenIn in = TakeIn(rules);
    EXPECT_EQ(in.refused, 4);
    EXPECT_EQ(WallLines(), std::vector<std::string>{"Ann: welcome"});
}

TEST_F(Arrivals, ThisWallsSerialsFollowItsOwnLinesNotThoseOfOtherSystems) {
    // A hostile or odd system numbers its lines near the end of the range.
    Arrive({LineFrom(Alpha, "Alpha BBS", "Odd", "high serial", 0xfffffff0)});
    TakeIn();
    const liner::StoreSaveResult r = SaveLocal("Local", "mine");
    ASSERT_TRUE(r.Saved());
    EXPECT_EQ(r.serial, static_cast<uint32_t>(Now));
}

TEST_F(Arrivals, ABusyWallLeavesThePacketForTheNextTime) {
    const std::string packet = Arrive({LineFrom(Alpha, "Alpha BBS", "Ann", "wait", 0x6b000001)});
    // No history can be written where a directory stands in its place.
    fs::create_directories(Files().history);
    const echo::TakenIn in = TakeIn();
    EXPECT_EQ(in.failedSaves, 1);
    EXPECT_TRUE(fs::exists(packet));
    EXPECT_TRUE(WallLines().empty());
}

TEST(OriginBook, ReadsBackWhatItWroteAndSkipsWhatItCannotRead) {
    kittest::TempDir dir{false};
    const std::string path = dir.File("vexline-origins.txt");
    kittest::WriteBytes(path, "no tab here\n\tno address\n21:1/100.1\tAlpha\x1b[2J BBS\t5 x 7"
                              "\tzz@1 6b000001@9 0@4\n21:1/200\n");
    liner::OriginBook book;
    book.Load(path);
    EXPECT_EQ(book.NameOf("21:1/100.1"), "Alpha[2J BBS") << "no control character is kept";
    EXPECT_EQ(book.NameOf("21:1/200"), "");
    EXPECT_EQ(book.ShownInHour("21:1/100.1", 10), 1) << "the times it could read, within the hour";
    EXPECT_TRUE(book.TakeWaitingRetraction("21:1/100.1", 0x6b000001));
    EXPECT_FALSE(book.TakeWaitingRetraction("21:1/100.1", 0x6b000001));
    book.Heard("21:3/300", "Gamma", 100);
    book.Shown("21:3/300", 100);
    book.RetractionWaits("21:3/300", 0x6b0000ff, 100);
    ASSERT_TRUE(book.Save(path));
    liner::OriginBook again;
    again.Load(path);
    EXPECT_EQ(again.NameOf("21:3/300"), "Gamma");
    EXPECT_EQ(again.ShownInHour("21:3/300", 200), 1);
    EXPECT_TRUE(again.TakeWaitingRetraction("21:3/300", 0x6b0000ff));
}

TEST(ArrivalSerial, TheUsualFormGivesItsSerialAndOtherFormsAHash) {
    ftn::WallMessage m;
    m.origin = Alpha;
    m.msgid = "21:1/100.1 6b2b4d80";
    EXPECT_EQ(echo::ArrivalSerial(m), 0x6b2b4d80u);
    m.msgid = "21:1/999 6b2b4d80"; // another address than the origin's
    const uint32_t other = echo::ArrivalSerial(m);
    EXPECT_NE(other, 0x6b2b4d80u);
    m.msgid = "<1234@example.org> 1";
    EXPECT_NE(echo::ArrivalSerial(m), other);
    m.msgid = "";
    m.author = "Ann";
    m.text = "same text";
    const uint32_t a = echo::ArrivalSerial(m);
    m.text = "other text";
    EXPECT_NE(echo::ArrivalSerial(m), a);
}

} // namespace
