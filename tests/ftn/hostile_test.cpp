// Hostile messages: control characters and ANSI in every field the wall
// takes, absurd lengths. Nothing the reader gives holds a control
// character, and every field keeps to its length.
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/packet.h"

#include <gtest/gtest.h>

namespace {

using ftn::WallMessage;

template <size_t N> bool Clean(const pc::PString<N>& s) {
    for (char c : s.view()) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

void ExpectClean(const WallMessage& w, const std::string& what) {
    EXPECT_TRUE(Clean(w.author)) << what;
    EXPECT_TRUE(Clean(w.bbsName)) << what;
    EXPECT_TRUE(Clean(w.text)) << what;
    EXPECT_TRUE(Clean(w.msgid)) << what;
    EXPECT_TRUE(Clean(w.reply)) << what;
    EXPECT_EQ(w.colors.size(), w.text.size()) << what;
    for (char c : w.colors.view()) {
        EXPECT_TRUE(c >= 1 && c <= 15) << what;
    }
}

std::string Body(const std::string& msgid, const std::string& author, const std::string& source,
                 const std::string& text, const std::string& origin) {
    return "AREA:FSX_DAT\r\x01MSGID: " + msgid + "\r\x01TZUTC: 0100\rAuthor: " + author +
           "\rSource: " + source + "\rOneliner: " + text + "\r--- x\r * Origin: " + origin + "\r";
}

TEST(HostileMessages, ControlsAndAnsiInEveryFieldNeverComeOut) {
    const std::string ansi = "\x1b[2J\x1b[31;1m\x1b]0;title\x07\x08\x7f\x0c\x1b";
    const struct {
        const char* what;
        std::string from, msgid, author, source, text, origin;
        const char* author_out;
        const char* text_out;
    } cases[] = {
        {"plain", "Joe", "21:1/2 1", "Ann", "Beta", "|03hi", "Beta (21:1/2)", "Ann", "hi"},
        {"ansi in the author", "Joe", "21:1/2 1", "A" + ansi + "nn", "Beta", "hi", "B (21:1/2)",
         "Ann", "hi"},
        {"ansi in the text", "Joe", "21:1/2 1", "Ann", "B", "h" + ansi + "i", "B (21:1/2)", "Ann",
         "hi"},
        {"controls in the msgid", "Joe",
         "21:1/2 \x1b[2J\x01"
         "1",
         "Ann", "B", "hi", "B (21:1/2)", "Ann", "hi"},
        {"controls in the source and origin", "Joe", "21:1/2 1", "Ann", "\x1b[5mBe\x07ta", "hi",
         "\x1b\x1b[0mOri\x01gin (21:1/2)", "Ann", "hi"},
        {"a kludge character inside a line", "Joe", "21:1/2 1", "A\x01nn", "B", "h\x01i",
         "B (21:1/2)", "Ann", "hi"},
        {"no author line, controls in From",
         "J\x1b[1mo\x07"
         "e",
         "21:1/2 1", "", "B", "hi", "B (21:1/2)", "Joe", "hi"},
        {"a name of a thousand characters", "Joe", "21:1/2 1", std::string(1000, 'n'),
         std::string(1000, 's'), std::string(100000, 't'), std::string(1000, 'o'),
         "nnnnnnnnnnnnnnnnnnnnnnnnn", nullptr},
        {"ansi colour in the text, no pipe code", "Joe", "21:1/2 1", "Ann", "B", "\x1b[1;32mgreen",
         "B (21:1/2)", "Ann", "green"},
        {"pipe codes everywhere", "Joe", "21:1/2 |12x", "|12A|00nn", "|01B", "|16|24|99|07hi",
         "|03O (21:1/2)", "Ann", "hi"},
    };
    for (const auto& c : cases) {
        ftn::Message m;
        m.to = "IBBS1LINE";
        m.from = c.from;
        m.dateTime = "03 Jan 27  02:55:50";
        m.text = Body(c.msgid, c.author, c.source, c.text, c.origin);
        auto w = ftn::ReadWallMessage(m, "FSX_DAT");
        ASSERT_TRUE(w.has_value()) << c.what;
        ExpectClean(*w, c.what);
        if (c.author_out) {
            EXPECT_EQ(w->author, c.author_out) << c.what;
        }
        if (c.text_out) {
            EXPECT_EQ(w->text, c.text_out) << c.what;
        }
        EXPECT_LE(w->text.size(), ftn::TextLength) << c.what;
    }
}

TEST(HostileMessages, ALineWithoutAuthorLineTakesTheCleanedFromName) {
    ftn::Message m;
    m.to = "IBBS1LINE";
    m.from = "J\x1b[1mo\x07"
             "e";
    m.text = "AREA:FSX_DAT\rOneliner: hi\r";
    auto w = ftn::ReadWallMessage(m, "FSX_DAT");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->author, "Joe");
    EXPECT_FALSE(w->timeKnown);
}

TEST(HostileMessages, AThousandHostileMessagesInOnePacketAllComeOutClean) {
    std::vector<ftn::Message> many;
    for (int i = 0; i < 1000; ++i) {
        ftn::Message m;
        m.to = "IBBS1LINE";
        m.from = std::string(1, static_cast<char>(i % 32)) + "x";
        std::string junk;
        for (int k = 0; k < 40; ++k) junk += static_cast<char>((i * 7 + k * 13) % 256);
        for (char& c : junk)
            if (c == '\r' || c == '\n' || c == '\0') c = '\x1b';
        m.text = Body("21:1/2 " + std::to_string(i) + junk, junk, junk, junk, junk + " (21:1/2)");
        many.push_back(m);
    }
    ftn::PacketInfo info;
    const ftn::PacketRead r =
        ftn::ReadWallPacket(ftn::EncodePacket(info, many), ftn::ReadOptions{});
    EXPECT_TRUE(r.fault.empty());
    EXPECT_GE(r.messages.size(), 900u); // a MSGID that cleans to another's counts once
    for (const WallMessage& w : r.messages) ExpectClean(w, w.msgid.str());
}

} // namespace

namespace {

TEST(HostileMessages, ARetractionWhoseReplyIsOnlyControlsNamesNoLine) {
    ftn::Message m;
    m.to = "VEXLINE";
    for (const char* reply : {"\x19", "\x1b[2J", " \x01 "}) {
        m.text = std::string("AREA:FSX_DAT\r\x01MSGID: 21:1/2 1\r\x01REPLY: ") + reply + "\r";
        EXPECT_FALSE(ftn::ReadWallMessage(m, "FSX_DAT").has_value()) << reply;
    }
    m.text = "AREA:FSX_DAT\r\x01MSGID: 21:1/2 1\r\x01REPLY: 21:1/2 \x1b[0m9\r";
    auto w = ftn::ReadWallMessage(m, "FSX_DAT");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->reply, "21:1/2 9");
}

} // namespace
