// Telnet and UTF-8 links, end to end over a socket pair.
#include "link_fixture.h"

namespace fossiltest {
namespace {

using namespace std::string_literals;

const std::string Offer = "\xff\xfb\x01\xff\xfb\x03"; // WILL ECHO, WILL SUPPRESS-GO-AHEAD

class TranslateTest : public LinkTest {
  protected:
    void SetUp() override { MakeSocketPeer(peer); }
};

TEST_F(TranslateTest, TelnetLinkOffersOptionsAndFiltersTheCaller) {
    Configure(peer, ",telnet");
    EXPECT_EQ(peer.Read(Offer.size()), Offer);
    // The client agrees to echo, offers window size, and sends data with a
    // doubled 255, a CR LF and a subnegotiation, split over two writes.
    peer.Send("\xff\xfd\x01\xff\xfb\x1f"
              "a\xff");
    peer.Send("\xff\r\n\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
              "b"s);
    EXPECT_EQ(Receive(4), "a\xff\rb");
    EXPECT_EQ(peer.Read(3), "\xff\xfe\x1f"); // DONT NAWS; the agreed ECHO needs no answer
}

TEST_F(TranslateTest, TelnetLinkDoublesByte255Only) {
    Configure(peer, ",telnet");
    EXPECT_EQ(WriteBlock("a\xff\xfe"
                         "b"),
              4);
    Flush();
    EXPECT_EQ(peer.Read(Offer.size() + 5), Offer + "a\xff\xff\xfe"
                                                   "b");
}

TEST_F(TranslateTest, TelnetOfferIsMadeOnceAcrossActivations) {
    Configure(peer, ",telnet");
    ASSERT_TRUE(Activate()); // the door activates at every menu cycle
    EXPECT_EQ(WriteBlock("."), 1);
    Flush();
    EXPECT_EQ(peer.Read(Offer.size() + 1), Offer + ".");
}

TEST_F(TranslateTest, Utf8LinkTranslatesBothWays) {
    Configure(peer, ",utf8");
    std::string door = "\xc9\xcd\xbb\x1b[1;33m\xfe\r\n";
    EXPECT_EQ(WriteBlock(door), door.size());
    Flush();
    std::string expected = "\u2554\u2550\u2557\x1b[1;93m\u25a0\r\n"; // bold yellow: 93
    EXPECT_EQ(peer.Read(expected.size()), expected);
    peer.Send("\u00e9\u20acx");
    EXPECT_EQ(Receive(3), "\x82?x");
}

// Terminals of the VT family leave the cursor where it was on a screen
// clear, BBS terminals home it: every link sends a cursor home after every
// ESC [ 2 J, whatever else it translates.
TEST_F(TranslateTest, EveryLinkHomesTheCursorAfterAScreenClear) {
    for (const char* options : {"", ",telnet", ",utf8", ",telnet,utf8"}) {
        SCOPED_TRACE(options);
        Peer each;
        MakeSocketPeer(each);
        Configure(each, options);
        const bool telnet = std::string(options).find("telnet") != std::string::npos;
        if (telnet) {
            EXPECT_EQ(each.Read(Offer.size()), Offer);
        }
        // The clear may come in pieces; a near miss gets nothing added.
        EXPECT_EQ(WriteBlock("a\x1b["), 3u);
        EXPECT_EQ(WriteBlock("2Jb\x1b[2K\x1b\x1b[2J"), 12u);
        EXPECT_EQ(WriteBlock("\x1b[2J\x1b[2J"), 8u);
        Flush();
        std::string expected = "a\x1b[2J\x1b[Hb\x1b[2K\x1b\x1b[2J\x1b[H\x1b[2J\x1b[H\x1b[2J\x1b[H";
        EXPECT_EQ(each.Read(expected.size()), expected);
        pc::ResetFossilDriver();
        close(each.driverFd);
    }
}

// The door's colour sequences as each kind of link sends them: a BBS
// terminal's link as they are, a UTF-8 terminal's with the bright colours
// as 90-97 beside the bold.
TEST(LinkColours, EachLinkSendsTheColoursItsTerminalShows) {
    const struct {
        const char* colour;
        const char* door; // what the door sends
        const char* cp437;
        const char* utf8;
    } rows[] = {
        {"light grey (7)", "\x1b[0;0;37;40m", "\x1b[0;0;37;40m", "\x1b[0;0;37;40m"},
        {"dark grey (8)", "\x1b[0;1;30;40m", "\x1b[0;1;30;40m", "\x1b[0;1;90;40m"},
        {"light cyan (11) on blue", "\x1b[0;1;36;44m", "\x1b[0;1;36;44m", "\x1b[0;1;96;44m"},
        {"white (15)", "\x1b[0;1;37;40m", "\x1b[0;1;37;40m", "\x1b[0;1;97;40m"},
        {"brown (6), blinking", "\x1b[0;5;33;40m", "\x1b[0;5;33;40m", "\x1b[0;5;33;40m"},
        {"yellow (14) on blue, blinking", "\x1b[1;5;33;44m", "\x1b[1;5;33;44m", "\x1b[1;5;93;44m"},
    };
    const struct {
        const char* options;
        bool utf8;
    } links[] = {{"", false},
                 {",cp437", false},
                 {",telnet", false},
                 {",utf8", true},
                 {",telnet,utf8", true}};
    for (const auto& link : links) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(link.options) + " " + row.colour);
            Peer peer;
            MakeSocketPeer(peer);
            std::string messages;
            ASSERT_TRUE(pc::ConfigureFossilDriver(peer.config + link.options, &messages));
            ASSERT_TRUE(Activate(0));
            const bool telnet = std::string(link.options).find("telnet") != std::string::npos;
            if (telnet) {
                EXPECT_EQ(peer.Read(Offer.size()), Offer);
            }
            const std::string door = row.door + "\xfe"s;
            EXPECT_EQ(WriteBlock(door), door.size());
            Flush();
            const std::string want = (link.utf8 ? row.utf8 + "\u25a0"s : row.cp437 + "\xfe"s);
            EXPECT_EQ(peer.Read(want.size()), want);
            pc::ResetFossilDriver();
            close(peer.driverFd);
        }
    }
}

TEST_F(TranslateTest, TelnetUtf8LinkKeepsStateAcrossReads) {
    Configure(peer, ",telnet,utf8");
    EXPECT_EQ(peer.Read(Offer.size()), Offer);
    peer.Send("\xc3");
    EXPECT_EQ(Status() & 0x0100, 0); // half a character is not a character
    peer.Send("\xa9\r\n\xff\xf1!");
    EXPECT_EQ(Receive(3), "\x82\r!");
}

} // namespace
} // namespace fossiltest
