// The transmit and receive buffers: partial acceptance, few write calls,
// no busy idle waits.
#include "link_fixture.h"

#include "platform/fossil/utf8.h"
#include "platform/pc/cp437.h"
#include "platform/pc/idle.h"

#include <thread>

namespace fossiltest {
namespace {

const std::string Offer = "\xff\xfb\x01\xff\xfb\x03";

std::string Pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

// Every byte value with a screen clear now and then, which the link follows
// with a cursor home.
std::string PatternWithClears(size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) {
        s += static_cast<char>((i * 7 + i / 256) & 0xFF);
        if (i % 997 == 0) s += "\x1b[2J";
    }
    s.resize(n);
    return s;
}

// The cursor home after every screen clear taken out again.
std::string WithoutHomes(const std::string& wire) {
    const std::string clear = "\x1b[2J", home = "\x1b[H";
    std::string out;
    for (size_t i = 0; i < wire.size();) {
        if (wire.compare(i, clear.size(), clear) == 0) {
            out += clear;
            i += clear.size();
            EXPECT_EQ(wire.compare(i, home.size(), home), 0) << "no home at " << i;
            i += home.size();
        } else {
            out += wire[i++];
        }
    }
    return out;
}

// What the caller saw, turned back into what the door sent.
std::string Undo(const std::string& wire, const std::string& options) {
    if (options == ",telnet") {
        std::string s = wire.substr(0, Offer.size()) == Offer ? wire.substr(Offer.size()) : wire;
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            out += s[i];
            if (s[i] == '\xff' && i + 1 < s.size() && s[i + 1] == '\xff') ++i;
        }
        return out;
    }
    if (options == ",utf8") {
        std::string out;
        pc::fossil::Utf8Reader reader;
        for (unsigned char b : wire) reader.Feed(b, out);
        // The terminal's control characters come back as themselves and
        // every printable CP437 character exactly; the glyphs of the other
        // control codes are read back as '?' (see Seen).
        return out;
    }
    return wire;
}

// What the caller's side reads back from what the door sent: on a UTF-8
// link a glyph whose CP437 code is a control character is never taken back
// as that control.
std::string Seen(const std::string& sent, const std::string& options) {
    if (options != ",utf8") return sent;
    std::string s = sent;
    for (char& c : s) {
        auto b = static_cast<uint8_t>(c);
        if ((b < 0x20 || b == 0x7F) && !pc::IsTerminalControl(b)) c = '?';
    }
    return s;
}

class BlockWrite : public LinkTest, public testing::WithParamInterface<const char*> {};

TEST_P(BlockWrite, TakesWhatFitsAndEveryTakenCharacterArrives) {
    MakeSocketPeer(peer);
    int small = 4096;
    setsockopt(peer.driverFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    Configure(peer, GetParam());

    // The caller reads nothing yet: the OS and then the driver fill up.
    std::string source = PatternWithClears(200000), taken;
    bool partial = false;
    while (!partial && taken.size() < source.size()) {
        std::string piece = source.substr(taken.size(), 3000);
        uint16_t n = WriteBlock(piece);
        ASSERT_LE(n, piece.size());
        partial = n < piece.size();
        taken += piece.substr(0, n);
        Status();
    }
    ASSERT_TRUE(partial) << "the buffers never filled";
    EXPECT_EQ(Status() & 0x4000, 0); // not empty
    if (std::string(GetParam()).empty()) {
        EXPECT_EQ(Status() & 0x2000, 0); // no room
        EXPECT_EQ(Call(0x0B, 0, 'x').ax, 0);
    }

    std::string wire;
    bool eof = false;
    std::thread caller([&] { wire = peer.ReadToEnd(&eof); });
    Flush();
    EXPECT_TRUE(OutputEmpty());
    Call(0x06, 0, 0); // hang up, so that the caller sees the end
    caller.join();
    EXPECT_TRUE(eof);
    EXPECT_EQ(WithoutHomes(Undo(wire, GetParam())), Seen(taken, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Links, BlockWrite, testing::Values("", ",telnet", ",utf8"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string name = i.param[0] ? i.param + 1 : "raw";
                             return name;
                         });

class Buffering : public LinkTest {
  protected:
    void SetUp() override {
        MakeSocketPeer(peer);
        Configure(peer);
        pc::ResetFossilStats();
    }
};

// The door's file display sends one character per block write, with a
// status call (the supervision tick) before each.
TEST_F(Buffering, CharacterByCharacterOutputIsSentInFewWrites) {
    std::string file = Pattern(64 * 1024);
    for (char ch : file) {
        Status();
        ASSERT_EQ(WriteBlock(std::string(1, ch)), 1);
    }
    Flush();
    pc::FossilCounters c = pc::FossilStats();
    EXPECT_EQ(c.bytesWritten, file.size());
    EXPECT_GE(c.writeCalls, 1u);
    EXPECT_LE(c.writeCalls, 2u * 64);
    EXPECT_EQ(peer.Read(file.size()), file);
}

// A door that waits for "output empty" before each character polls the
// status: a run of polls hands the queue to the OS. The supervision checks
// between two writes (up to four status calls) leave it queued.
TEST_F(Buffering, PollingTheStatusSendsWhatIsQueued) {
    ASSERT_EQ(WriteBlock("x"), 1);
    for (int i = 0; i < 4; ++i) Status();
    EXPECT_EQ(pc::FossilStats().writeCalls, 0u);
    int polls = 0;
    while (!OutputEmpty() && polls < 8) ++polls;
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(peer.Read(1), "x");
}

TEST_F(Buffering, SupervisedColourWritesLeaveInOneWrite) {
    // The kit's pattern for a coloured character: two checks, colour, check,
    // text, check; a whole line of them stays queued until the door waits.
    for (int i = 0; i < 58; ++i) {
        Status(), Status();
        ASSERT_EQ(WriteBlock("\x1b[0;1;33;44m"), 12);
        Status();
        ASSERT_EQ(WriteBlock("x"), 1);
        Status();
    }
    EXPECT_EQ(pc::FossilStats().writeCalls, 0u);
    pc::Idle(0);
    EXPECT_EQ(pc::FossilStats().writeCalls, 1u);
    EXPECT_EQ(peer.Read(58 * 13).size(), 58u * 13);
}

TEST_F(Buffering, IdleWaitsWatchNothingOnADeadLine) {
    peer.Close();
    EXPECT_EQ(Call(0x02).ax, 0);
    pc::ResetFossilStats();
    for (int i = 0; i < 3; ++i) pc::Idle(1);
    EXPECT_EQ(pc::FossilStats().readCalls, 0u);
}

TEST_F(Buffering, FullReceiveBufferStopsReadingAndKeepsTheRest) {
    std::string sent = Pattern(pc::FossilReceiveBufferSize + 500);
    peer.Send(sent);
    while (Call(0x0C).ax == 0xFFFF) pc::Idle(pc::IdleSliceMs);
    for (int i = 0; i < 5; ++i) pc::Idle(1); // fills the buffer
    pc::ResetFossilStats();
    for (int i = 0; i < 3; ++i) pc::Idle(1);
    EXPECT_EQ(pc::FossilStats().readCalls, 0u);
    EXPECT_EQ(Receive(sent.size()), sent);
}

} // namespace
} // namespace fossiltest
