// Lines of this wall going out: a saved line's message carries the serial
// the history gave it, and the removal of a line of this BBS sends the
// retraction that names it; a line from elsewhere is only hidden here.
#include "echo/sendline.h"
#include "echo/takein.h"
#include "ftn/inbound.h"
#include "ftn/msgid.h"
#include "tests/echo/echo_fixture.h"

namespace {

using namespace echotest;

class SendLine : public EchoWall {
  protected:
    void SetUp() override {
        EchoWall::SetUp();
        fs::create_directories(dir.File("inbound"));
        settings.inbound = dir.File("inbound");
        settings.password = "PW";
    }
    // The wall's messages of every packet in the inbound, as the echo's
    // other walls read them.
    std::vector<ftn::WallMessage> Sent() {
        ftn::ReadOptions o;
        o.password = "PW";
        o.ourAddress = HereBoss; // as the tosser of this BBS would be addressed
        std::vector<ftn::WallMessage> all;
        ftn::ReadPacketDirectory(
            dir.File("inbound"), o,
            [&](const std::vector<ftn::WallMessage>& m) {
                all.insert(all.end(), m.begin(), m.end());
                return true;
            },
            [](const std::string&) {});
        return all;
    }
};

TEST_F(SendLine, ASavedLineGoesOutWithTheSerialItsHistoryGaveIt) {
    liner::WallEntry e;
    e.Name = "Bob Baker";
    e.Line = "Hi!all";
    e.Colors = std::string("\x0C\x0C\x07\x0A\x0A\x0A", 6);
    liner::LineFacts f;
    f.savedUtc = Now;
    const liner::StoreSaveResult r = liner::SaveEntry(Files(), e, f);
    ASSERT_TRUE(r.Saved());
    const echo::Sent s = echo::SendLine(settings, e, f, r.serial, nullptr);
    EXPECT_TRUE(s.sent) << s.text;
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].msgid.str(), ftn::FormatMsgid(Here, r.serial));
    EXPECT_EQ(sent[0].author.str(), "Bob Baker");
    EXPECT_EQ(sent[0].bbsName.str(), "Beta BBS");
    EXPECT_EQ(sent[0].colors.str(), e.Colors.str());
}

TEST_F(SendLine, TheRetractionOfALocalLineNamesItAndOneFromElsewhereSendsNothing) {
    const liner::StoreSaveResult r = SaveLocal("Bob", "regret");
    ASSERT_TRUE(r.Saved());
    Arrive({LineFrom(Alpha, "Alpha BBS", "Ann", "not ours", 0x6b000001)});
    echo::TakeInPackets(Files(), settings, {}, Now, 0, [](const std::string&) {});
    const auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);

    EXPECT_FALSE(echo::SendRetraction(settings, lines[1].record, Now, 0, nullptr).sent);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(echo::SendRetraction(settings, lines[0].record, Now, 0, nullptr).sent);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, ftn::WallMessage::Kind::Retraction);
    EXPECT_EQ(sent[0].reply.str(), ftn::FormatMsgid(Here, r.serial));
    EXPECT_NE(sent[0].msgid.str(), sent[0].reply.str());
    EXPECT_EQ(ftn::MsgidAddress(sent[0].msgid.view()), ftn::MsgidAddress(sent[0].reply.view()))
        << "from the line's own origin, so other walls apply it";
}

} // namespace
