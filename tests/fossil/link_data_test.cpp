// Bytes both ways, status, carrier and DTR, over a socket pair and over a
// pseudo-terminal.
#include "link_fixture.h"

#include "platform/pc/idle.h"
#include "platform/runtime/runtime.h"

namespace fossiltest {
namespace {

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

class DataTest : public LinkTest, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        if (std::string(GetParam()) == "Socket")
            MakeSocketPeer(peer);
        else
            MakePtyPeer(peer);
        Configure(peer);
    }
};

TEST_P(DataTest, EveryByteValueReachesTheCallerUnchanged) {
    EXPECT_EQ(WriteBlock(AllBytes()), 256);
    Flush();
    EXPECT_EQ(peer.Read(256), AllBytes());
}

TEST_P(DataTest, EveryByteValueReachesTheDoorUnchanged) {
    peer.Send(AllBytes());
    EXPECT_EQ(Receive(256), AllBytes());
}

TEST_P(DataTest, PeekAndReadBlockTakeWhatWaits) {
    peer.Send("xyz");
    EXPECT_EQ(Receive(1), "x");
    while (Call(0x0C).ax == 0xFFFF) pc::Idle(pc::IdleSliceMs);
    EXPECT_EQ(Call(0x0C).ax, 'y'); // peek leaves it there
    std::string rest = ReadBlock(10);
    while (rest.size() < 2) rest += ReadBlock(10), pc::Idle(pc::IdleSliceMs);
    EXPECT_EQ(rest, "yz");
    EXPECT_EQ(Call(0x0C).ax, 0xFFFF);
    EXPECT_EQ(Status() & 0x0100, 0);
}

TEST_P(DataTest, StatusOfAQuietLine) {
    // Output empty (bit 6) with room (bit 5), nothing waiting; carrier and
    // the always-set bit 3.
    EXPECT_EQ(Status(), 0x6088);
    peer.Send("k");
    while (!(Status() & 0x0100)) pc::Idle(pc::IdleSliceMs);
    EXPECT_EQ(Status(), 0x6188);
}

TEST_P(DataTest, CallerHangingUpDropsCarrier) {
    peer.Close();
    EXPECT_EQ(Call(0x02).ax, 0); // the waiting receive gives up
    EXPECT_FALSE(Carrier());
    // A dead line still takes everything, so the door is not stuck sending.
    EXPECT_EQ(WriteBlock("lost words"), 10);
    EXPECT_EQ(Call(0x0B, 0, 'x').ax, 1);
    EXPECT_TRUE(OutputEmpty());
}

// A host that keeps its side of the line open tells of a hang-up with
// SIGHUP only: the link loses its caller as on an end of file.
TEST_P(DataTest, AHangUpSignalDropsCarrierWhileTheLineStands) {
    peer.Send("k");
    EXPECT_EQ(Receive(1), "k");
    EXPECT_EQ(WriteBlock("queued"), 6);
    pc::SetHangUpSeen(true);
    EXPECT_FALSE(Carrier());
    EXPECT_EQ(Call(0x02).ax, 0); // the waiting receive gives up
    EXPECT_EQ(WriteBlock("lost words"), 10);
    EXPECT_TRUE(OutputEmpty());
    Flush();
    pc::SetHangUpSeen(false);
    pollfd p{peer.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0); // nothing of it reached the caller
}

TEST_P(DataTest, LoweringDtrEndsTheConnectionAfterQueuedOutput) {
    EXPECT_EQ(WriteBlock("bye"), 3);
    Call(0x06, 0, 0);
    bool eof = false;
    EXPECT_EQ(peer.ReadToEnd(&eof), "bye");
    EXPECT_TRUE(eof);
    EXPECT_FALSE(Carrier());
    Call(0x06, 0, 1); // raising DTR does not bring the caller back
    EXPECT_FALSE(Carrier());
}

TEST_P(DataTest, DeactivatedPortIsNotAnsweredUntilActivatedAgain) {
    Call(0x05);
    EXPECT_EQ(Status(), 0x0300);
    ASSERT_TRUE(Activate());
    EXPECT_EQ(Status() & 0x0080, 0x0080);
}

INSTANTIATE_TEST_SUITE_P(Links, DataTest, testing::Values("Socket", "Pty"),
                         [](const testing::TestParamInfo<const char*>& i) { return i.param; });

} // namespace
} // namespace fossiltest
