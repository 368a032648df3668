#include "platform/display/keydecode.h"

#include "key_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::KeyDecoder;
using Keys = std::vector<uint16_t>;
using testkeys::Hex;

Keys Drain(KeyDecoder& d) {
    Keys out;
    while (d.HasKey()) out.push_back(d.NextKey());
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
    // The keys come out as soon as the bytes are in, without waiting for the
    // Esc time-out.
    bool immediate;
};

const Case kCases[] = {
    // xterm and tmux
    {"xterm F1", "\x1bOP", {0x3B00}, true},
    {"xterm Shift-F1", "\x1b[1;2P", {0x5400}, true},
    {"xterm Ctrl-F1", "\x1b[1;5P", {0x5E00}, true},
    {"xterm Alt-F1", "\x1b[1;3P", {0x6800}, true},
    {"xterm Ctrl-Shift-F4", "\x1b[1;6S", {0x6100}, true},
    {"F5", "\x1b[15~", {0x3F00}, true},
    {"Shift-F5", "\x1b[15;2~", {0x5800}, true},
    {"Ctrl-F5", "\x1b[15;5~", {0x6200}, true},
    {"Alt-F10", "\x1b[21;3~", {0x7100}, true},
    {"Meta-F10 counts as Alt", "\x1b[21;9~", {0x7100}, true},
    {"F11", "\x1b[23~", {0x8500}, true},
    {"Ctrl-F12", "\x1b[24;5~", {0x8A00}, true},
    {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}, true},
    {"application cursor keys", "\x1bOA\x1bOD", {0x4800, 0x4B00}, true},
    {"Home End xterm", "\x1bOH\x1bOF\x1b[H\x1b[F", {0x4700, 0x4F00, 0x4700, 0x4F00}, true},
    {"Home End vt220", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}, true},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}, true},
    {"Ctrl and Alt cursor keys",
     "\x1b[1;5A\x1b[1;3A\x1b[5;5~\x1b[1;5H",
     {0x8D00, 0x9800, 0x8400, 0x7700},
     true},
    {"Shift cursor key is the plain key", "\x1b[1;2D", {0x4B00}, true},
    {"Shift-Tab", "\x1b[Z", {0x0F00}, true},
    {"old xterm Shift-F1", "\x1bO2P", {0x5400}, true},
    // vt220, rxvt, the Linux console
    {"vt220 F1 F4", "\x1b[11~\x1b[14~", {0x3B00, 0x3E00}, true},
    {"rxvt Shift-F1 Ctrl-F1", "\x1b[11$\x1b[11^", {0x5400, 0x5E00}, true},
    {"rxvt Home End", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}, true},
    {"rxvt Ctrl-Up Shift-Up", "\x1bOa\x1b[a", {0x8D00, 0x4800}, true},
    {"linux F1 F5", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}, true},
    {"keypad Enter and 0", "\x1bOM\x1bOp", {0x1C0D, 0x5230}, true},
    // Alt as Esc prefix
    {"Alt-J", "\x1bj", {0x2400}, true},
    {"Alt-Shift-J", "\x1bJ", {0x2400}, true},
    {"Alt-1 Alt-0",
     "\x1b"
     "1\x1b"
     "0",
     {0x7800, 0x8100},
     true},
    {"Alt-Enter Alt-Backspace", "\x1b\r\x1b\x7f", {0x1C00, 0x0E00}, true},
    {"Alt before a sequence", "\x1b\x1bOP\x1b\x1b[A", {0x6800, 0x9800}, true},
    // single bytes
    {"Enter Backspace Tab", "\r\x7f\x08\t", {0x1C0D, 0x0E08, 0x0E08, 0x0F09}, true},
    {"Ctrl-letters", "\x01\x1a\x03", {0x1E01, 0x2C1A, 0x2E03}, true},
    {"letters digits", "aA1! ", {0x1E61, 0x1E41, 0x0231, 0x0221, 0x3920}, true},
    {"text around a sequence", "ab\x1bOPc", {0x1E61, 0x3062, 0x3B00, 0x2E63}, true},
    // Esc on its own and broken sequences
    {"lone Esc", "\x1b", {0x011B}, false},
    {"two Esc", "\x1b\x1b", {0x011B, 0x011B}, false},
    {"Esc Esc letter", "\x1b\x1bx", {0x011B, 0x2D00}, true},
    {"Alt-[ is not a sequence", "\x1b[", {0x1A00}, false},
    {"Alt-O is not a sequence", "\x1bO", {0x1800}, false},
    {"unknown sequence is dropped", "\x1b[99~x", {0x2D78}, true},
    {"terminal report is dropped", "\x1b[?1;2c", {}, true},
    {"cut-off sequence is dropped", "\x1b[1;2", {}, false},
    {"control byte breaks a sequence", "\x1b[1\r", {0x1C0D}, true},
    // UTF-8 to CP437
    {"e acute", "\xc3\xa9", {0x0082}, true},
    {"double-line corner", "\xe2\x95\x94", {0x00C9}, true},
    {"no CP437 form", "\xe2\x82\xac", {}, true},
    {"broken UTF-8", "\xc3(", {0x0A28}, true},
    {"stray continuation byte", "\xa9z", {0x2C7A}, true},
    {"overlong form", "\xe0\x80\xaf", {}, true},
    {"cut-off UTF-8", "\xc3", {}, false},
};

TEST(KeyDecoder, DecodesTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        KeyDecoder d;
        d.Feed(c.bytes, 1000);
        if (c.immediate) {
            EXPECT_FALSE(d.Holding());
            EXPECT_EQ(Hex(Drain(d)), Hex(c.keys));
        } else {
            EXPECT_TRUE(d.Holding());
            EXPECT_FALSE(d.HasKey());
            d.Expire();
            EXPECT_EQ(Hex(Drain(d)), Hex(c.keys));
        }
        EXPECT_FALSE(d.Holding());
    }
}

TEST(KeyDecoder, SameKeysWhenFedByteByByte) {
    for (const Case& c : kCases) {
        if (!c.immediate) continue;
        SCOPED_TRACE(c.what);
        KeyDecoder d;
        for (char b : c.bytes) d.Feed(std::string(1, b), 1000);
        EXPECT_EQ(Hex(Drain(d)), Hex(c.keys));
    }
}

struct Timed {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> feeds;
    int64_t pollAt; // -1: no poll
    Keys keys;
};

const Timed kTimed[] = {
    {"Esc then letter at once is Alt", {{0, "\x1b"}, {10, "j"}}, -1, {0x2400}},
    {"Esc then letter later is Esc and letter", {{0, "\x1b"}, {40, "j"}}, -1, {0x011B, 0x246A}},
    {"Esc is held until the time-out", {{0, "\x1b"}}, 29, {}},
    {"Esc comes out at the time-out", {{0, "\x1b"}}, 30, {0x011B}},
    {"split sequence", {{0, "\x1b[1"}, {5, ";2P"}}, -1, {0x5400}},
    {"time-out counts from the last byte", {{0, "\x1b[1"}, {25, ";"}, {50, "2P"}}, -1, {0x5400}},
    {"sequence broken by a pause", {{0, "\x1b[1"}, {50, ";2P"}}, -1, {0x273B, 0x0332, 0x1950}},
    {"split UTF-8", {{0, "\xe2\x95"}, {3, "\x90"}}, -1, {0x00CD}},
};

TEST(KeyDecoder, EscTimeOut) {
    for (const Timed& c : kTimed) {
        SCOPED_TRACE(c.what);
        KeyDecoder d;
        for (const auto& [t, bytes] : c.feeds) d.Feed(bytes, t);
        if (c.pollAt >= 0) d.Poll(c.pollAt);
        EXPECT_EQ(Hex(Drain(d)), Hex(c.keys));
    }
}

TEST(KeyDecoder, DeadlineFollowsLastByte) {
    KeyDecoder d;
    d.Feed("\x1b", 100);
    ASSERT_TRUE(d.Holding());
    EXPECT_EQ(d.Deadline(), 100 + KeyDecoder::EscTimeoutMs);
    d.Feed("[", 110);
    EXPECT_EQ(d.Deadline(), 110 + KeyDecoder::EscTimeoutMs);
}

TEST(KeyDecoder, AddedSequences) {
    KeyDecoder d;
    // A terminal's own string (linux kf13) is taken; the built-in forms stay.
    EXPECT_TRUE(d.AddSequence("\x1b[25~", 0x5400));
    EXPECT_FALSE(d.AddSequence("\x1bOP", 0x1234));
    EXPECT_FALSE(d.AddSequence("P", 0x1234));
    EXPECT_FALSE(d.AddSequence("\x1b", 0x1234));
    d.Feed("\x1b[25~\x1bOP", 0);
    EXPECT_EQ(Hex(Drain(d)), Hex({0x5400, 0x3B00}));

    EXPECT_TRUE(d.AddSequence("\x1bOP", 0x1234, true));
    d.Feed("\x1bOP", 0);
    EXPECT_EQ(Hex(Drain(d)), Hex({0x1234}));
}

TEST(KeyDecoder, SequenceThatStartsALongerOne) {
    KeyDecoder d;
    ASSERT_TRUE(d.AddSequence("\x1b[2", 0x1111));
    d.Feed("\x1b[2~", 0); // the longer one wins when it comes
    EXPECT_EQ(Hex(Drain(d)), Hex({0x5200}));
    d.Feed("\x1b[2", 0); // the shorter one after the time-out
    EXPECT_FALSE(d.HasKey());
    d.Poll(KeyDecoder::EscTimeoutMs);
    EXPECT_EQ(Hex(Drain(d)), Hex({0x1111}));
    d.Feed("\x1b[2x", 100); // or when the next byte cannot continue it
    EXPECT_EQ(Hex(Drain(d)), Hex({0x1111, 0x2D78}));
}

struct Named {
    const char* name;
    uint16_t key; // 0: not a key
};

const Named kNames[] = {
    {"F1", 0x3B00},     {"S-F1", 0x5400},  {"C-F1", 0x5E00},
    {"M-F1", 0x6800},   {"A-F10", 0x7100}, {"f12", 0x8600},
    {"C-F12", 0x8A00},  {"M-j", 0x2400},   {"M-J", 0x2400},
    {"M-1", 0x7800},    {"PPage", 0x4900}, {"pgup", 0x4900},
    {"NPage", 0x5100},  {"IC", 0x5200},    {"DC", 0x5300},
    {"Home", 0x4700},   {"End", 0x4F00},   {"C-Up", 0x8D00},
    {"C-M-Up", 0x9800}, {"Enter", 0x1C0D}, {"Escape", 0x011B},
    {"BSpace", 0x0E08}, {"Tab", 0x0F09},   {"BTab", 0x0F00},
    {"S-Tab", 0x0F00},  {"C-a", 0x1E01},   {"C-A", 0x1E01},
    {"C-c", 0x2E03},    {"a", 0x1E61},     {"A", 0x1E41},
    {"S-a", 0x1E41},    {"Space", 0x3920}, {"<", 0x333C},
    {"-", 0x0C2D},      {"F13", 0},        {"F0", 0},
    {"X-a", 0},         {"", 0},           {"Foo", 0},
    {"C-1", 0},
};

TEST(KeyNames, ByName) {
    for (const Named& n : kNames) {
        SCOPED_TRACE(n.name);
        uint16_t key = 0;
        bool ok = pc::KeyByName(n.name, key);
        EXPECT_EQ(ok, n.key != 0);
        if (ok) {
            EXPECT_EQ(Hex({key}), Hex({n.key}));
        }
    }
}

TEST(KeyNames, AltForms) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0x4800, 0x9800}, {0x3B00, 0x6800}, {0x5E00, 0x6800}, {0x8600, 0x8C00}, {0x246A, 0x2400},
        {0x1C0D, 0x1C00}, {0x011B, 0x0100}, {0x0082, 0x0082}, {0x6800, 0x6800},
    };
    for (auto [key, alt] : cases) EXPECT_EQ(Hex({pc::AltOf(key)}), Hex({alt})) << Hex({key});
}

} // namespace
