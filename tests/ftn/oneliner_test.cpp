// The one-liner's message: written by one wall, read by another, through
// the bytes of a packet; its retraction; the forms of other writers.
#include "ftn/echomail.h"
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/packet.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using ftn::Address;
using ftn::WallMessage;

const Address PointA{21, 1, 100, 1}, NodeA{21, 1, 100, 0};
constexpr int64_t When = 1798000000; // 2026-12-23 UTC

ftn::Station StationA() {
    ftn::Station s;
    s.address = PointA;
    s.bbsName = "Alpha BBS";
    return s;
}

std::string Packet(const std::vector<ftn::Message>& messages) {
    ftn::PacketInfo info;
    info.orig = PointA;
    info.dest = NodeA;
    return ftn::EncodePacket(info, messages);
}

std::vector<WallMessage> ReadBack(const std::vector<ftn::Message>& messages) {
    return ftn::ReadWallPacket(Packet(messages), ftn::ReadOptions{}).messages;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l, '\r');) lines.push_back(l);
    return lines;
}

TEST(Oneliner, ALineReadsBackWithEverythingTheWallKeeps) {
    const std::string colors = std::string(5, 4) + std::string(6, 14);
    const ftn::OutgoingLine line{"Hello world", colors, "Joe Caller", When, 60};
    const ftn::Message m = ftn::ComposeLine(StationA(), line, 0x6a000001, NodeA);
    EXPECT_EQ(m.to, "IBBS1LINE");
    EXPECT_EQ(m.subject, "InterBBS Oneliner");
    EXPECT_EQ(m.from, "Joe Caller");
    EXPECT_EQ(m.dateTime, "23 Dec 26  05:26:40"); // the writer's local time

    const std::vector<std::string> lines = LinesOf(m.text);
    const std::vector<std::string> expected = {
        "AREA:FSX_DAT",
        "\x01MSGID: 21:1/100.1 6a000001",
        "\x01TZUTC: 0100",
        "\x01"
        "CHRS: CP437 2",
        "\x01PID: vexline " VEX_VERSION,
        "Author: Joe Caller",
        "Source: Alpha BBS",
        "Oneliner: |04Hello |14world",
        "--- vexline " VEX_VERSION,
        " * Origin: Alpha BBS (21:1/100.1)",
        "SEEN-BY: 1/100",
        "\x01PATH: 1/100",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(m.text.back(), '\r');

    const std::vector<WallMessage> back = ReadBack({m});
    ASSERT_EQ(back.size(), 1u);
    const WallMessage& w = back[0];
    EXPECT_EQ(w.kind, WallMessage::Kind::Line);
    EXPECT_EQ(w.origin, PointA);
    EXPECT_EQ(w.bbsName, "Alpha BBS");
    EXPECT_EQ(w.author, "Joe Caller");
    EXPECT_EQ(w.text, "Hello world");
    EXPECT_EQ(w.colors.view().substr(0, 5), std::string(5, 4));
    EXPECT_EQ(w.colors.view().substr(6), std::string(5, 14));
    EXPECT_EQ(w.msgid, "21:1/100.1 6a000001");
    EXPECT_TRUE(w.timeKnown && w.offsetKnown);
    EXPECT_EQ(w.utcSeconds, When);
    EXPECT_EQ(w.offsetMinutes, 60);
}

TEST(Oneliner, ALongColourfulLineTakesSeveralLinesAndJoinsAgain) {
    std::string text, colors;
    for (int i = 0; i < 65; ++i) {
        text += i % 6 == 5 ? ' ' : static_cast<char>('a' + i % 26);
        colors += static_cast<char>(1 + i % 15);
    }
    const ftn::Message m = ftn::ComposeLine(StationA(), {text, colors, "Joe", When, 0}, 1, NodeA);
    int textLines = 0;
    for (const std::string& l : LinesOf(m.text)) {
        EXPECT_LE(l.size(), 79u) << l;
        if (l.rfind("Oneliner: ", 0) == 0) ++textLines;
    }
    EXPECT_GE(textLines, 3);
    const std::vector<WallMessage> back = ReadBack({m});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text, text);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ') {
            EXPECT_EQ(back[0].colors[i], colors[i]) << "at " << i;
        }
}

TEST(Oneliner, DoubleBlanksAndLongWordsSurviveTheSplit) {
    const struct {
        std::string text;
    } cases[] = {
        {"word  word  word  word  word  word  word  word  word  word xy"},
        {std::string(65, 'x')},
        {"  leading and trailing blanks, every second letter coloured   "},
    };
    for (const auto& c : cases) {
        std::string colors;
        for (size_t i = 0; i < c.text.size(); ++i) colors += static_cast<char>(i % 2 ? 2 : 12);
        const ftn::Message m =
            ftn::ComposeLine(StationA(), {c.text, colors, "Joe", When, 0}, 1, NodeA);
        const std::vector<WallMessage> back = ReadBack({m});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].text, c.text);
    }
}

TEST(Oneliner, LineEndsOfCrCrLfAndLfReadAlike) {
    const ftn::Message m =
        ftn::ComposeLine(StationA(), {"Same line", "", "Joe", When, 0}, 5, NodeA);
    for (const char* end : {"\r\n", "\n"}) {
        ftn::Message other = m;
        other.text.clear();
        for (char c : m.text) {
            if (c == '\r')
                other.text += end;
            else
                other.text += c;
        }
        const std::vector<WallMessage> back = ReadBack({other});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].text, "Same line");
        EXPECT_EQ(back[0].author, "Joe");
        EXPECT_EQ(back[0].bbsName, "Alpha BBS");
        EXPECT_EQ(back[0].msgid, "21:1/100.1 00000005");
        EXPECT_EQ(back[0].origin, PointA);
    }
}

TEST(Oneliner, ARetractionNamesItsLineAndIsNoLineToAnyWall) {
    const ftn::Message r =
        ftn::ComposeRetraction(StationA(), "21:1/100.1 6a000001", 0x6a000009, When, 0, NodeA);
    EXPECT_NE(r.to, "IBBS1LINE");
    EXPECT_EQ(r.text.find("Oneliner:"), std::string::npos);
    EXPECT_NE(r.text.find("\x01REPLY: 21:1/100.1 6a000001\r"), std::string::npos);
    const std::vector<WallMessage> back = ReadBack({r});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, WallMessage::Kind::Retraction);
    EXPECT_EQ(back[0].reply, "21:1/100.1 6a000001");
    EXPECT_EQ(back[0].msgid, "21:1/100.1 6a000009");
    EXPECT_EQ(back[0].origin, PointA);
    EXPECT_TRUE(back[0].text.empty());
}

// A message as another wall's BBS writes it: its own kludges, no TZUTC, no
// Source line, CR LF, UTF-8.
TEST(Oneliner, OtherWritersFormsAreRead) {
    ftn::Message m;
    m.to = "ibbs1line";
    m.from = "Fallback Name";
    m.dateTime = "03 Jan 27  02:55:50";
    m.text = "AREA:fsx_dat\r\n\x01MSGID: 21:3/7 39b8b600\r\n\x01"
             "CHRS: UTF-8 4\r\n"
             "Oneliner: |11Gr\xc3\xbc\xc3\x9f"
             "e \xe2\x98\x83 aus Berlin\r\n"
             "--- Other\r\n * Origin: Caf\xc3\xa9 Node BBS (21:3/7)\r\n"
             "SEEN-BY: 3/7 1/100\r\n\x01PATH: 3/7\r\n";
    const std::vector<WallMessage> back = ReadBack({m});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].author, "Fallback Name");
    EXPECT_EQ(back[0].bbsName, "Caf\x82 Node BBS");
    EXPECT_EQ(back[0].text, "Gr\x81\xe1"
                            "e ? aus Berlin");
    EXPECT_EQ(back[0].colors[0], 11);
    EXPECT_EQ(back[0].origin, (Address{21, 3, 7, 0}));
    EXPECT_TRUE(back[0].timeKnown);
    EXPECT_FALSE(back[0].offsetKnown);
}

TEST(Oneliner, MessagesOfOtherAreasAndFormsAreNotTheWalls) {
    const ftn::Message line = ftn::ComposeLine(StationA(), {"x", "", "Joe", When, 0}, 1, NodeA);
    ftn::Message otherArea = line, otherTo = line, noText = line, netmail = line;
    otherArea.text.replace(0, 12, "AREA:FSX_GEN");
    otherTo.to = "All";
    noText.text.replace(noText.text.find("Oneliner:"), 9, "Onelinex:");
    netmail.text.erase(0, 13);
    for (const ftn::Message& m : {otherArea, otherTo, noText, netmail})
        EXPECT_FALSE(ftn::ReadWallMessage(m, "FSX_DAT").has_value()) << m.text;
    EXPECT_TRUE(ftn::ReadWallMessage(otherArea, "fsx_gen").has_value());
}

TEST(Oneliner, APacketGivesEachMsgidOnceAndLeavesOutTheWallsOwnLines) {
    const ftn::Message mine = ftn::ComposeLine(StationA(), {"mine", "", "Joe", When, 0}, 1, NodeA);
    ftn::Station b;
    b.address = {21, 1, 200, 1};
    b.bbsName = "Beta";
    const ftn::Message theirs = ftn::ComposeLine(b, {"theirs", "", "Ann", When, 0}, 1, NodeA);
    ftn::ReadOptions options;
    options.ourAddress = PointA;
    ftn::PacketInfo info;
    info.dest = PointA;
    const ftn::PacketRead r =
        ftn::ReadWallPacket(ftn::EncodePacket(info, {mine, theirs, theirs}), options);
    EXPECT_TRUE(r.fault.empty());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "theirs");
    EXPECT_EQ(r.others, 2);
}

} // namespace

namespace {

// A name from the BBS's user record may hold the kit's embedded colour
// codes (Ctrl-K, "[", two hexadecimal digits); they are the door's own
// and mean nothing to another wall.
TEST(Oneliner, TheKitsColourCodesInANameStayAtHome) {
    ftn::Station s = StationA();
    s.bbsName = "\x0b[0EAlpha\x0b[07 BBS";
    const ftn::Message m =
        ftn::ComposeLine(s, {"h\x0b[0Ci", "", "\x0b[0FJoe\x0b[1c Caller", When, 0}, 1, NodeA);
    EXPECT_EQ(m.from, "Joe Caller");
    EXPECT_NE(m.text.find("\rAuthor: Joe Caller\r"), std::string::npos);
    EXPECT_NE(m.text.find("\rSource: Alpha BBS\r"), std::string::npos);
    EXPECT_NE(m.text.find(" * Origin: Alpha BBS (21:1/100.1)\r"), std::string::npos);
    EXPECT_NE(m.text.find("\rOneliner: |07hi\r"), std::string::npos);
}

} // namespace
