#include "console/readdoorkey.h"
#include "console/statuspage.h"
#include "console/stuffkeys.h"
#include "kit/terminal/supervision.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"

namespace consoletest {
namespace {

using termtest::Fake;

struct Key {
    int code;
    bool extended;
    bool operator==(const Key&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Key& k) {
    return os << k.code << (k.extended ? " extended" : "");
}

class ReadDoorKeyTest : public ConsoleTest {
  protected:
    Key Read() {
        bool extended = true;
        char key = console::ReadDoorKey(extended);
        return {static_cast<uint8_t>(key), extended};
    }
};

TEST_F(ReadDoorKeyTest, CallersKeysAreDecoded) {
    constexpr Key Nothing{console::SwallowedEscKey, false};
    struct Case {
        const char* typed;
        std::vector<Key> keys;
    } cases[] = {
        {"\x1B[A", {{72, true}}},
        {"\x1B[B", {{80, true}}},
        {"\x1B[C", {{77, true}}},
        {"\x1B[D", {{75, true}}},
        {"\x1B[1;5C", {{77, true}}}, // Ctrl-Right: the arrow
        {"\x1BOA", {{72, true}}},    // SS3 arrows, as application cursor keys send them
        {"\x1BOD", {{75, true}}},
        {"\x1B[3~", {{0x53, true}}}, // Delete
        {"\x1B[1~\x1B[7~\x1B[H\x1BOH", {{0x47, true}, {0x47, true}, {0x47, true}, {0x47, true}}},
        {"\x1B[4~\x1B[8~\x1B[F\x1BOF", {{0x4F, true}, {0x4F, true}, {0x4F, true}, {0x4F, true}}},
        {"\x1B[2~", {{0x52, true}}},
        {"\x1B[5~\x1B[6~", {{0x49, true}, {0x51, true}}},         // PgUp, PgDn: no hotkey
        {"\x1BOP\x1B[15~\x1B[200~", {Nothing, Nothing, Nothing}}, // F1, F5, paste start
        {"\x1Bx", {Nothing}},                                     // Alt-x
        {"\x1B", {{27, false}}},
        {"\x1B\x1B", {{27, false}}},
        {"\x7F\x08", {{8, false}, {8, false}}}, // DEL is Backspace
        {"[x", {{'[', false}, {'x', false}}},
        {"[A", {{'[', false}, {'A', false}}},
        {";.#", {{';', false}, {'.', false}, {'#', false}}}, // F1, Alt-C, PgUp codes, plain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Remote(true);
        Fake.input.assign(c.typed, c.typed + std::strlen(c.typed));
        std::vector<Key> got;
        for (size_t i = 0; i < c.keys.size(); ++i) got.push_back(Read());
        EXPECT_EQ(got, c.keys);
        EXPECT_TRUE(Fake.input.empty());
    }
    // None of the plain keys acted as a hotkey.
    EXPECT_EQ(console::SysopPage, 1);
    EXPECT_EQ(+ExitInfoOnDisk().StatusLine, 1);
    EXPECT_EQ(kit::TerminalState.TimeLeft, 60);
    EXPECT_FALSE(console::RestartPending);
}

TEST_F(ReadDoorKeyTest, FunctionKeysChooseAndStoreThePage) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        console::CdPageActive = true;
        TypeExtended(static_cast<uint8_t>(pc::ScanF1 + n - 1));
        EXPECT_EQ(Read(), (Key{pc::ScanF1 + n - 1, true}));
        EXPECT_EQ(console::SysopPage, n);
        EXPECT_EQ(+ExitInfoOnDisk().StatusLine, n);
        EXPECT_FALSE(console::CdPageActive);
    }
}

TEST_F(ReadDoorKeyTest, F2ShowsPage2AndKeepsTheRestOfTheRecord) {
    TypeExtended(0x3C);
    Read();
    EXPECT_EQ(ScreenText(24, 22, 14), " Security: 100");
    kit::ExitInfoRecord back = ExitInfoOnDisk();
    back.StatusLine = record.StatusLine;
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}

TEST_F(ReadDoorKeyTest, TheWaitRedrawsThePageAfterItWasOverwritten) {
    console::SysopPage = 4;
    Fill(24, 'Z', 0x07);
    Type("k");
    EXPECT_EQ(Read(), (Key{'k', false}));
    EXPECT_EQ(ScreenText(24, 22, 16), " # of Downloads:");
}

TEST_F(ReadDoorKeyTest, PageUpAndDownChangeTheTimeAndShowPage2) {
    console::SysopPage = 5;
    TypeExtended(pc::ScanPgUp);
    EXPECT_EQ(Read(), (Key{pc::ScanPgUp, true}));
    EXPECT_EQ(console::SysopPage, 2);
    EXPECT_EQ(kit::TerminalState.TimeLeft, 65);
    EXPECT_EQ(+ExitInfoOnDisk().TimeLimit, 65);
    EXPECT_EQ(+ExitInfoOnDisk().Elapsed, 5);
    EXPECT_EQ(DorinfoOnDisk().at(11), "65");
    EXPECT_EQ(ScreenText(24, 44, 13), "TimeLeft: 65,");
    EXPECT_EQ(+ExitInfoOnDisk().StatusLine, 1); // the page is shown, not stored

    TypeExtended(pc::ScanPgDn);
    TypeExtended(pc::ScanPgDn);
    Read();
    Read();
    EXPECT_EQ(kit::TerminalState.TimeLeft, 55);
    EXPECT_EQ(+ExitInfoOnDisk().TimeLimit, 55);
    EXPECT_EQ(+ExitInfoOnDisk().Elapsed, 15);
    EXPECT_EQ(DorinfoOnDisk().at(11), "55");
    EXPECT_EQ(ScreenText(24, 44, 13), "TimeLeft: 55,");
}

TEST_F(ReadDoorKeyTest, RedrawMakesTheNextReadAnEscThroughTheKeyboardBuffer) {
    Remote(true);
    pc::ConWrite("menu text");
    TypeExtended(pc::ScanAltR);
    EXPECT_EQ(Read(), (Key{pc::ScanAltR, true}));
    EXPECT_TRUE(console::RestartPending);
    EXPECT_NE(Fake.sent.find("\x1B[2J"), std::string::npos);
    EXPECT_EQ(TrimmedRow(1), "");

    EXPECT_EQ(Read(), (Key{27, false}));
    EXPECT_EQ(Read(), (Key{27, false})); // and again, until the main loop rebuilds
    EXPECT_FALSE(pc::BiosKeyWaiting());
    EXPECT_EQ(ScreenText(24, 1, 21), "    VEX-LINER BY    \xB3"); // page 1 back on rows 24-25
}

TEST_F(ReadDoorKeyTest, APendingRestartComesAfterTheKeyAlreadyTyped) {
    console::RestartPending = true;
    Type("a");
    EXPECT_EQ(Read(), (Key{'a', false}));
    EXPECT_EQ(Read(), (Key{27, false}));
}

TEST_F(ReadDoorKeyTest, GarbleSendsNoiseAtARandomPlace) {
    Remote(true);
    TypeExtended(pc::ScanAltG);
    EXPECT_EQ(Read(), (Key{pc::ScanAltG, true}));
    // The cursor sequence, then light grey on black and the noise.
    size_t at = Fake.sent.find("H");
    ASSERT_NE(at, std::string::npos);
    int row = -1, column = -1;
    ASSERT_EQ(
        std::sscanf(Fake.sent.c_str() + Fake.sent.rfind("\x1B[", at) + 2, "%d;%dH", &row, &column),
        2);
    EXPECT_GE(row, 0);
    EXPECT_LE(row, 23);
    EXPECT_GE(column, 0);
    EXPECT_LE(column, 79);
    EXPECT_NE(Fake.sent.find("\x1B[0;0;37;40m", at), std::string::npos);
    EXPECT_FALSE(console::RestartPending);
}

TEST_F(ReadDoorKeyTest, LockoutSetsSecurity0AndHangsUp) {
    Remote(true);
    TypeExtended(pc::ScanAltL);
    EXPECT_EQ(termtest::RunKit([this] { Read(); }), kit::ExitHungUp);
    EXPECT_NE(Fake.sent.find("USER LOCK OUT !!!"), std::string::npos);
    EXPECT_NE(Fake.sent.find("\x1B[1;5;31;40mDON'T EVER COME BACK!!!!"), std::string::npos);
    EXPECT_EQ(+ExitInfoOnDisk().Security, 0);
    EXPECT_EQ(DorinfoOnDisk().at(10), "0");
    EXPECT_EQ(kit::DoorState.SecurityLevel, 0);
}

TEST_F(ReadDoorKeyTest, HangUpClearsTheLocalScreenAndEndsWithCode10) {
    Remote(true);
    pc::Window(1, 1, 80, 23);
    pc::ConWrite("menu text");
    TypeExtended(pc::ScanAltH);
    EXPECT_EQ(termtest::RunKit([this] { Read(); }), kit::ExitHungUp);
    EXPECT_EQ(TrimmedRow(1), "");
    EXPECT_EQ(TrimmedRow(24), "");
    EXPECT_EQ(pc::TextConsole.WindBottom, 24);
    EXPECT_GE(Fake.Count(0x06), 1); // DTR dropped
    EXPECT_EQ(+ExitInfoOnDisk().Security, 100);
}

// The wait gives the processor away on every pass and redraws the page
// before each: a fake time-slice call counts the slices, checks the page and
// scribbles over it; the keyboard pump, asked once a pass, types a key at the
// fifth pass.
int slices = 0;
int passes = 0;
bool pageBeforeEverySlice = true;
void CountingTimeSlice(pc::Registers& r) {
    if (r.ax != 0x1680) return;
    ++slices;
    uint8_t& separator = pc::Mem(pc::ColorSeg, (24 - 1) * 160 + (21 - 1) * 2);
    pageBeforeEverySlice = pageBeforeEverySlice && separator == 0xB3;
    separator = 'Z';
}
void KeyAtFifthPass() {
    if (++passes == 5) pc::PushBiosKey('q');
}

TEST_F(ReadDoorKeyTest, TheWaitGivesTheProcessorAwayOnEveryPass) {
    slices = passes = 0;
    pageBeforeEverySlice = true;
    pc::IntHandler saved = pc::SetIntHandler(0x2F, CountingTimeSlice);
    pc::SetKeyPump(KeyAtFifthPass);
    bool extended = true;
    char key = console::ReadDoorKey(extended);
    pc::SetKeyPump(nullptr);
    pc::SetIntHandler(0x2F, saved);
    EXPECT_EQ(key, 'q');
    EXPECT_FALSE(extended);
    EXPECT_EQ(slices, 4); // passes 1 to 4; the fifth found the key
    EXPECT_TRUE(pageBeforeEverySlice);
    EXPECT_EQ(CharAt(21, 24), '\xB3'); // the last scribble was repaired before the read
    EXPECT_FALSE(kit::TerminalState.KeyWaiting);
}

// The rest of a caller's sequence reaches the driver some milliseconds after
// the door has taken its Esc.
std::string later;
int laterAfterMs = 0;
int64_t laterAt = 0;
void DelayedFossil(pc::Registers& r) {
    const int64_t now = pc::TheClock().MonotonicMs();
    if (!later.empty() && laterAt >= 0 && now >= laterAt) {
        Fake.input.insert(Fake.input.end(), later.begin(), later.end());
        later.clear();
    }
    bool takesEsc = pc::Hi(r.ax) == 0x02 && !Fake.input.empty() && Fake.input.front() == 27;
    termtest::FakeFossil(r);
    if (takesEsc) laterAt = now + laterAfterMs;
}

TEST_F(ReadDoorKeyTest, AnEscStartsASequenceWhenTheRestComesWithinTheWait) {
    const int wait = console::EscapeWaitMs;
    struct Case {
        std::string rest;
        int afterMs;
        std::vector<Key> keys;
    } cases[] = {
        {"[A", 0, {{72, true}}},        {"[A", 30, {{72, true}}}, // apart on the network
        {"[A", wait - 1, {{72, true}}}, {"[A", wait + 1, {{27, false}, {'[', false}, {'A', false}}},
        {"OB", wait - 1, {{80, true}}},
    };
    Remote(true);
    pc::SetIntHandler(0x14, DelayedFossil);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest + " after " + std::to_string(c.afterMs));
        Fake.input.assign(1, termtest::Esc);
        later = c.rest;
        laterAfterMs = c.afterMs;
        laterAt = -1; // not before the Esc is taken
        std::vector<Key> got;
        for (size_t i = 0; i < c.keys.size(); ++i) got.push_back(Read());
        EXPECT_EQ(got, c.keys);
        EXPECT_TRUE(Fake.input.empty());
        clock.Advance(1000);
    }
}

// A sequence that has begun is read whole even when its bytes come apart;
// one that stops half-way means nothing, and what comes later is typed.
TEST_F(ReadDoorKeyTest, ASequenceIsReadWholeOnceItHasBegun) {
    Remote(true);
    pc::SetIntHandler(0x14, DelayedFossil);
    Fake.input = {termtest::Esc, '[', '3'};
    later = "~";
    laterAfterMs = 200;
    laterAt = -1; // the tail comes 200 ms after the Esc was taken: still Delete
    EXPECT_EQ(Read(), (Key{0x53, true}));
    Fake.input = {termtest::Esc, '[', '1'};
    EXPECT_EQ(Read(), (Key{console::SwallowedEscKey, false}));
    Fake.input = {'a'};
    EXPECT_EQ(Read(), (Key{'a', false}));
}

TEST_F(ReadDoorKeyTest, TheWaitRunsTheSupervision) {
    Remote(true);
    kit::TerminalState.TimeLeft = 1;
    EXPECT_EQ(termtest::RunKit([this] { Read(); }), kit::ExitTimeUp);
}

// Both key readers wait through the kit's one key wait: each starts the
// inactivity allowance afresh and counts it down while it waits. An allowance
// of 1 is left from an earlier wait; the caller's key comes some time after
// the wait began at 12:00:30. The kit's reader ticks before it looks, the
// door's looks first: a key that comes with the boundary of the last minute
// ends the kit's wait with code 3, while the door takes it.
struct ReaderCase {
    const char* reader;
    char (*read)();
    int64_t keyAfterMs;
    int code;
    const char* bells;
};
std::ostream& operator<<(std::ostream& os, const ReaderCase& c) {
    return os << c.reader << " key after " << c.keyAfterMs << " ms";
}

char DoorKey() {
    bool extended = false;
    return console::ReadDoorKey(extended);
}

class ReaderWaitTest : public ConsoleTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderWaitTest, TheAllowanceStartsAfreshAndRunsDownWhileTheReaderWaits) {
    const ReaderCase& c = GetParam();
    Remote(true);
    kit::TerminalState.InactivityLeft = 1;
    const int64_t at = clock.MonotonicMs() + c.keyAfterMs;
    Fake.onCall = [this, at, typed = false]() mutable {
        if (!typed && clock.MonotonicMs() >= at) {
            Fake.input.push_back('y');
            typed = true;
        }
    };
    char key = 0;
    EXPECT_EQ(termtest::RunKit([&] { key = c.read(); }), c.code);
    EXPECT_EQ(key, c.code == 0 ? 'y' : 0); // no key when the wait ends the door
    EXPECT_EQ(Fake.sent, c.bells);
    EXPECT_FALSE(kit::TerminalState.KeyWaiting);
}

// 250 s come after the warning bell at four minutes of waiting; at five
// minutes the allowance is spent, and only the reader that looks before it
// ticks still takes the key that came then.
INSTANTIATE_TEST_SUITE_P(BothReaders, ReaderWaitTest,
                         ::testing::Values(ReaderCase{"GetKey", kit::GetKey, 250000, 0, "\a"},
                                           ReaderCase{"ReadDoorKey", DoorKey, 250000, 0, "\a"},
                                           ReaderCase{"GetKey", kit::GetKey, 300000, 3, "\a\a\a\a"},
                                           ReaderCase{"ReadDoorKey", DoorKey, 300000, 0, "\a"}));

TEST(StuffKeys, WrapsAndDropsKeysWhenTheBufferIsFull) {
    kittest::ResetPc();
    for (int i = 0; i < 20; ++i) console::StuffKey(static_cast<uint16_t>('a' + i));
    std::string got;
    while (pc::BiosKeyWaiting()) got += static_cast<char>(pc::PopBiosKey());
    EXPECT_EQ(got, "abcdefghijklmno"); // 15 keys: one slot stays free

    pc::SetMemW(pc::BiosSeg, pc::BdaKbdHead, 0x3C);
    pc::SetMemW(pc::BiosSeg, pc::BdaKbdTail, 0x3C);
    console::StuffKeys("xy");
    EXPECT_EQ(pc::MemW(pc::BiosSeg, pc::BdaKbdTail), 0x20);
    EXPECT_EQ(pc::PopBiosKey(), 'x');
    EXPECT_EQ(pc::PopBiosKey(), 'y');
}

} // namespace
} // namespace consoletest
