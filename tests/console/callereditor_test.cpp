#include "console/callereditor.h"
#include "console/editor_crc32.h"
#include "console/editor_fields.h"
#include "console/readdoorkey.h"
#include "console/statuspage.h"
#include "platform/pc/bios.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"
#include "kit/context/securitytime.h"
#include "kit/state/textroutines.h"

#include <array>
#include <deque>
#include <functional>

namespace consoletest {
namespace {

using termtest::Fake;

constexpr uint8_t ScanF3 = pc::ExtScan(pc::ExtKey::F3), ScanF8 = pc::ExtScan(pc::ExtKey::F8);
constexpr int Starved = 99; // exit code when the editor wants more keys than the test gave
constexpr uint16_t Snapshot = 0xFFFF;
const std::string Sh = "\xB1"; // a shaded cell

std::string Rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The sysop at the local keyboard: keys reach the BIOS buffer one at a time
// as the editor looks for them. A Snapshot entry copies the screen at the
// moment the editor asks for the next key.
class CallerEditorTest : public ConsoleTest {
  protected:
    using Screen = std::array<uint16_t, 2000>;
    static inline std::deque<uint16_t> keys;
    static inline std::vector<Screen> shots;
    static inline int starving = 0;

    static void Pump() {
        if (pc::BiosKeyWaiting()) return;
        while (!keys.empty() && keys.front() == Snapshot) {
            Screen s;
            for (int i = 0; i < 2000; ++i) s[i] = Cell(i % 80 + 1, i / 80 + 1);
            shots.push_back(s);
            keys.pop_front();
        }
        if (keys.empty()) {
            if (++starving > 1000) pc::Halt(Starved);
            return;
        }
        starving = 0;
        pc::PushBiosKey(keys.front());
        keys.pop_front();
    }

    void SetUp() override {
        ConsoleTest::SetUp();
        record.Credit = -5;
        record.Pending = 1234;
        record.Group = 7;
        record.Attribute2 = 0x81;
        record.PasswordCRC = 0x11111111;
        record.Address1 = "1 Main Street";
        record.Address2 = "";
        record.Address3 = "Springfield";
        record.Comment = "Nice caller";
        ResetFiles();
        liner::DoorExitInfo = record;
        keys.clear();
        shots.clear();
        starving = 0;
        pc::SetKeyPump(Pump);
    }
    void TearDown() override {
        pc::SetKeyPump(nullptr);
        ConsoleTest::TearDown();
    }

    // The node's files and the kit's view of them as the test's record says.
    void ResetFiles() {
        kittest::WriteExitInfo(dir->Path(), record);
        kittest::WriteDorinfo(dir->Path());
        kit::DoorState.SecurityLevel = record.Security;
        for (int set = 0; set < 4; ++set)
            kit::DoorState.FlagText[set] = kit::FlagsToText(record.Flags[set]);
    }

    static void Keys(std::string_view text) {
        for (char ch : text) keys.push_back(static_cast<uint8_t>(ch));
    }
    static void Ext(uint8_t scan, int times = 1) {
        for (int i = 0; i < times; ++i) keys.push_back(static_cast<uint16_t>(scan << 8));
    }
    static void Shot() { keys.push_back(Snapshot); }

    // Runs the editor on the keys queued so far; its exit code (0 when it
    // returned).
    static int Edit() {
        return termtest::RunKit([] { console::EditCaller(); });
    }

    static std::string ShotText(const Screen& s, int row, int column = 1, int width = 80) {
        std::string out;
        for (int c = column; c < column + width; ++c)
            out += static_cast<char>(s[(row - 1) * 80 + c - 1] & 0xFF);
        return out;
    }
    static uint8_t ShotAttr(const Screen& s, int column, int row) {
        return static_cast<uint8_t>(s[(row - 1) * 80 + column - 1] >> 8);
    }

    // The record on disk must be the one the test started with, changed
    // only as change says: every other byte, named or not, passes through.
    void ExpectOnDisk(const std::function<void(kit::ExitInfoRecord&)>& change) {
        kit::ExitInfoRecord expected = record;
        change(expected);
        kit::ExitInfoRecord back = ExitInfoOnDisk();
        auto* e = reinterpret_cast<const uint8_t*>(&expected);
        auto* b = reinterpret_cast<const uint8_t*>(&back);
        for (size_t i = 0; i < sizeof expected; ++i)
            if (e[i] != b[i]) {
                ADD_FAILURE() << "byte " << i << " is " << int(b[i]) << ", expected " << int(e[i]);
                return;
            }
    }
};

TEST(PasswordCheck, Crc32OfPublishedCheckString) {
    // The standard CRC-32 of "123456789" is CBF43926h; without the final
    // inversion the register holds its complement.
    EXPECT_EQ(console::UpdateCrc32(0xFFFFFFFF, "123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(~console::UpdateCrc32(0xFFFFFFFF, "123456789", 9), 0xCBF43926u);
    // Fed in two parts, the register carries on.
    EXPECT_EQ(console::UpdateCrc32(console::UpdateCrc32(0xFFFFFFFF, "1234", 4), "56789", 5),
              0x340BC6D9u);
    EXPECT_EQ(console::UpdateCrc32(0xFFFFFFFF, "", 0), 0xFFFFFFFFu);
    // At most sixteen characters count.
    EXPECT_EQ(console::PasswordCheckValue("0123456789ABCDEFGH"), 0x67C3C84Au);
}

TEST_F(CallerEditorTest, DrawsTheWindowWithTheValues) {
    Shot();
    Keys("\x1BY");
    ASSERT_EQ(Edit(), 0);
    ASSERT_EQ(shots.size(), 1u);
    const Screen& s = shots[0];
    const std::string H = "\xCD", V = "\xBA";
    EXPECT_EQ(ShotText(s, 2),
              "\xC9" + Rep(H, 49) + "\xB5 VEX-MENU USEREDITOR v1.5 \xC6" + H + "\xBB");
    EXPECT_EQ(ShotText(s, 3), V + std::string(78, ' ') + V);
    EXPECT_EQ(ShotText(s, 22), V + std::string(78, ' ') + V);
    EXPECT_EQ(ShotText(s, 23),
              "\xC8" + Rep(H, 3) + "\xB5 [ESC] WHEN DONE \xC6" + Rep(H, 56) + "\xBC");
    auto line = [](std::string text) {
        text.resize(78, ' ');
        return text;
    };
    struct Row {
        int row;
        std::string text; // the label line with the values written over it
    } rows[] = {
        {4, line("[A] Username : John Smith" + Rep(Sh, 25) + "   [S] Hotkeys : YES")},
        {5, line("[B] Handle   : Johnny" + Rep(Sh, 29))},
        {6, line("[C] Location : Springfield" + Rep(Sh, 24))},
        {7, line("[D] Password : -[ YEAH RIGHT ]-")},
        {8, line("[E] Security : 100" + Rep(Sh, 2))},
        {9, line("[F] Home #   : 555-0101" + Rep(Sh, 8))},
        {10, line("[G] Data #   : 555-0100" + Rep(Sh, 8))},
        {11, line("[H] A-Flags  : X-------")},
        {12, line("[I] B-Flags  : -------X")},
        {13, line("[J] C-Flags  : X-X-----")},
        {14, line("[K] D-Flags  : --------")},
        {15, line("[L] Credit   : -5" + Rep(Sh, 5))},
        {16, line("[M] Pending  : 1234" + Rep(Sh, 3))},
        {17, line("[N] Group    : 7" + Rep(Sh, 4))},
        {18, line("[O] Adress1  : 1 Main Street" + Rep(Sh, 34))},
        {19, line("[P] Adress2  : " + Rep(Sh, 47))},
        {20, line("[Q] Adress3  : Springfield" + Rep(Sh, 36))},
        {21, line("[R] Comment  : Nice caller" + Rep(Sh, 43))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(ShotText(s, r.row), V + r.text + V);
        EXPECT_EQ(ShotAttr(s, 1, r.row), 0x19);
        EXPECT_EQ(ShotAttr(s, 2, r.row), 0x1F);
        EXPECT_EQ(ShotAttr(s, 17, r.row), 0x1F);
        EXPECT_EQ(ShotAttr(s, 80, r.row), 0x19);
    }
    EXPECT_EQ(ShotAttr(s, 40, 2), 0x19);
    EXPECT_EQ(ShotAttr(s, 40, 23), 0x19);
}

TEST_F(CallerEditorTest, TextFields) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::function<void(kit::ExitInfoRecord&)> stored;
    } cases[] = {
        {"location: 35 typed, 25 stored", [&] { Keys("C" + thirty + "\r"); },
         [&](kit::ExitInfoRecord& r) { r.Location = "Springfield" + thirty.substr(0, 14); }},
        {"handle: trailing blanks dropped", [] { Keys("bX   \r"); },
         [](kit::ExitInfoRecord& r) { r.Handle = "JohnnyX"; }},
        {"username: at most 35",
         [] { Keys("A" + std::string(10, '\b') + std::string(40, 'n') + "\r"); },
         [](kit::ExitInfoRecord& r) { r.Name = std::string(35, 'n'); }},
        {"home phone: at most 15", [] { Keys("F9999999999\r"); },
         [](kit::ExitInfoRecord& r) { r.VoicePhone = "555-01019999999"; }},
        {"data phone", [] { Keys("G" + std::string(8, '\b') + "555-0199\r"); },
         [](kit::ExitInfoRecord& r) { r.DataPhone = "555-0199"; }},
        {"address: entry width 47 of 50", [] { Keys("P" + std::string(50, 'p') + "\r"); },
         [](kit::ExitInfoRecord& r) { r.Address2 = std::string(47, 'p'); }},
        {"comment: entry width 54 of 80",
         [] { Keys("R" + std::string(11, '\b') + std::string(60, 'c') + "\r"); },
         [](kit::ExitInfoRecord& r) { r.Comment = std::string(54, 'c'); }},
        {"cursor keys, Del and Backspace",
         [] {
             Keys("A");
             Ext(pc::ScanLeft, 5); // before "Smith"
             Ext(pc::ScanDel);     // "mith"
             Keys("Q\b\bK");       // "JohnKmith"
             Ext(pc::ScanLeft, 20);
             Keys("\b"); // nothing before the first character
             Ext(pc::ScanDel);
             Ext(pc::ScanRight, 30);
             Keys("!\r");
         },
         [](kit::ExitInfoRecord& r) { r.Name = "ohnKmith!"; }},
        {"control codes ignored, 255 taken", [] { Keys("A\x01\x7F\xFF\r"); },
         [](kit::ExitInfoRecord& r) { r.Name = "John Smith\x7F\xFF"; }},
        {"Esc keeps the field", [] { Keys("Axyz\b\x1B"); }, [](kit::ExitInfoRecord&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFiles();
        keys.clear();
        c.keys();
        Keys("\x1BY");
        ASSERT_EQ(Edit(), 0);
        ExpectOnDisk(c.stored);
    }
}

TEST_F(CallerEditorTest, EscInATextFieldKeepsTrailingBlanksAsStored) {
    record.Handle = "Johnny  ";
    kittest::WriteExitInfo(dir->Path(), record);
    Keys("Bzz\x1B\x1BY");
    ASSERT_EQ(Edit(), 0);
    ExpectOnDisk([](kit::ExitInfoRecord&) {});
}

TEST_F(CallerEditorTest, NumberFields) {
    struct Case {
        const char* keys;
        std::function<void(kit::ExitInfoRecord&)> stored;
    } cases[] = {
        {"E\b\b\b250\r", [](kit::ExitInfoRecord& r) { r.Security = 250; }},
        {"E123\r", [](kit::ExitInfoRecord& r) { r.Security = 10012; }}, // five digits at most
        {"E\b\b\b99999\r", [](kit::ExitInfoRecord& r) { r.Security = 65535; }},
        {"E\b\b\b\b\r", [](kit::ExitInfoRecord& r) { r.Security = 0; }},
        {"Ex-9\x1B", [](kit::ExitInfoRecord&) {}},
        {"L3\r", [](kit::ExitInfoRecord& r) { r.Credit = -53; }},
        {"L\b\r", [](kit::ExitInfoRecord& r) { r.Credit = 0; }},               // "-" left: 0
        {"L\b\b\b9\r", [](kit::ExitInfoRecord& r) { r.Credit = 9; }},          // minus sign erased
        {"L\b99999999\r", [](kit::ExitInfoRecord& r) { r.Credit = -999999; }}, // 7 with the sign
        {"M5678\r", [](kit::ExitInfoRecord& r) { r.Pending = 1234567; }},
        {"M\b\b\b\b9999999\r", [](kit::ExitInfoRecord& r) { r.Pending = 9999999; }},
        {"M9\x1B", [](kit::ExitInfoRecord&) {}},
        {"N\b70000\r", [](kit::ExitInfoRecord& r) { r.Group = 65535; }}, // held at 16 bits
        {"N5\r", [](kit::ExitInfoRecord& r) { r.Group = 75; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ResetFiles();
        keys.clear();
        Keys(c.keys);
        Keys("\x1BY");
        ASSERT_EQ(Edit(), 0);
        ExpectOnDisk(c.stored);
        // A security change reaches DORINFO1.DEF and the kit at once.
        uint16_t level = ExitInfoOnDisk().Security;
        EXPECT_EQ(kit::DoorState.SecurityLevel, level);
        EXPECT_EQ(DorinfoOnDisk().at(10), std::to_string(level));
    }
}

TEST_F(CallerEditorTest, NumberEntryOnTheScreen) {
    Keys("L");
    Shot();
    Keys("\b");
    Shot();
    Keys("\b7\x1B");
    Shot();
    Keys("\x1BN");
    ASSERT_EQ(Edit(), 0);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(ShotText(shots[0], 15, 17, 7), "-5" + Rep(Sh, 5));
    EXPECT_EQ(ShotText(shots[1], 15, 17, 7), "-" + Rep(Sh, 6));
    EXPECT_EQ(ShotText(shots[2], 15, 17, 7), "-5" + Rep(Sh, 5)); // Esc: shown as stored
}

TEST_F(CallerEditorTest, FlagSets) {
    struct Case {
        const char* keys;
        int set;
        uint8_t stored;
        const char* text; // the kit's flag text afterwards
    } cases[] = {
        {"H\b\b\b\b\b\b\b\b-x-X-q-Xx\r", 0, 0xCA, "-X-X--XX"},
        {"h\b\b\b\b\b\b\b\r", 0, 0x01, "X-------"}, // a short text: the rest clear
        {"K\b\bXX\r", 3, 0xC0, "------XX"},
        {"J\b\b\b\b\b\b\x1B", 2, 0x05, "X-X-----"}, // Esc keeps the set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ResetFiles();
        keys.clear();
        Keys(c.keys);
        Shot();
        Keys("\x1BY");
        ASSERT_EQ(Edit(), 0);
        ExpectOnDisk([&](kit::ExitInfoRecord& r) { r.Flags[c.set] = c.stored; });
        EXPECT_EQ(kit::DoorState.FlagText[c.set].str(), c.text);
        // The window shows the sets as read back from the file.
        EXPECT_EQ(ShotText(shots.back(), 11 + c.set, 17, 8), c.text);
    }
}

TEST_F(CallerEditorTest, FlagEditReachesTheFileAtOnceAndNRestoresIt) {
    Keys("AAl\r");                   // an unsaved name edit
    Keys("H\b\b\b\b\b\b\b\bXXXX\r"); // then a flag edit writes the whole work copy
    Keys("\x1BN");
    ASSERT_EQ(Edit(), 0);
    // N wrote the record as it was read; the kit keeps the sets it read
    // after the edit until the next restart reads the file again.
    ExpectOnDisk([](kit::ExitInfoRecord&) {});
    EXPECT_EQ(kit::DoorState.FlagText[0].str(), "XXXX----");
}

TEST_F(CallerEditorTest, HotkeysSwitch) {
    struct Case {
        uint8_t before;
        const char* keys;
        uint8_t after;
        const char* shown;
    } cases[] = {
        {0x81, "S", 0x80, "NO\xB1"},
        {0x00, "s", 0x01, "YES"},
        {0x42, "SS", 0x42, "NO\xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        record.Attribute2 = c.before;
        ResetFiles();
        keys.clear();
        shots.clear();
        Keys(c.keys);
        Shot();
        Keys("\x1BY");
        ASSERT_EQ(Edit(), 0);
        ExpectOnDisk([&](kit::ExitInfoRecord& r) { r.Attribute2 = c.after; });
        EXPECT_EQ(ShotText(shots[0], 4, 69, 3), c.shown);
    }
}

TEST_F(CallerEditorTest, PasswordStoresOnlyTheCheckValue) {
    struct Case {
        const char* keys;
        uint32_t stored;
    } cases[] = {
        {"D123456789\r", 0x340BC6D9},          // published check string
        {"dsecret\r", 0x53A5D09C},             // checked as "SECRET"
        {"D0123456789abcdefGH\r", 0x67C3C84A}, // sixteen characters at most
        {"Dabcd\b\bC\r", 0x5C7CFCB7},          // "ABC" after two Backspaces
        {"D\r", 0xFFFFFFFF},                   // empty: the starting register
        {"Dsecret\x1B", 0x11111111},           // Esc keeps the stored value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ResetFiles();
        keys.clear();
        Keys(c.keys);
        Keys("\x1BY");
        ASSERT_EQ(Edit(), 0);
        ExpectOnDisk([&](kit::ExitInfoRecord& r) { r.PasswordCRC = c.stored; });
    }
}

TEST_F(CallerEditorTest, PasswordIsNeverShown) {
    Keys("Dsec");
    Shot();
    Keys("\b");
    Shot();
    Keys("cret\r");
    Shot();
    Keys("\x1BY");
    ASSERT_EQ(Edit(), 0);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(ShotText(shots[0], 7, 17, 16), "***" + Rep(Sh, 13));
    EXPECT_EQ(ShotText(shots[1], 7, 17, 16), "**" + Rep(Sh, 14));
    EXPECT_EQ(ShotText(shots[2], 7, 17, 16), "-[ YEAH RIGHT ]-");
    ExpectOnDisk([](kit::ExitInfoRecord& r) { r.PasswordCRC = 0x53A5D09C; }); // "SECRET"
}

TEST_F(CallerEditorTest, AnswerNRestoresTheOriginalBytes) {
    Keys("A\b\b\b\b\bJones\r");
    Keys("E\b\b\b20\r"); // SetSecurity writes both files at once
    Keys("S");
    Keys("I-\r");
    Keys("D"
         "pw\r");
    Keys("\x1BN");
    ASSERT_EQ(Edit(), 0);
    ExpectOnDisk([](kit::ExitInfoRecord&) {});
    // DORINFO1.DEF keeps the new level: only EXITINFO.BBS is written back.
    EXPECT_EQ(DorinfoOnDisk().at(10), "20");
}

TEST_F(CallerEditorTest, AnswerYWritesTheWorkCopy) {
    Keys("A\b\b\b\b\bJones\r");
    Keys("E\b\b\b20\r");
    Keys("S");
    Keys("Dpw\r");
    Keys("\x1By");
    ASSERT_EQ(Edit(), 0);
    ExpectOnDisk([](kit::ExitInfoRecord& r) {
        r.Name = "John Jones";
        r.Security = 20;
        r.Attribute2 = 0x80;
        r.PasswordCRC = console::PasswordCheckValue("PW");
    });
}

TEST_F(CallerEditorTest, SaveQuestion) {
    Keys("\x1B");
    Shot();
    Keys("q");
    Shot();
    Keys("\x1B");  // back to editing
    Keys("S");     // still editing
    Keys("\x1BY"); // asked again
    ASSERT_EQ(Edit(), 0);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(ShotText(shots[0], 23, 7, 16), "SAVE Y/N ? " + Sh + "    ");
    EXPECT_EQ(ShotAttr(shots[0], 7, 23), 0x1C);
    EXPECT_EQ(ShotText(shots[1], 23, 18, 1), "Q"); // echoed upper-cased, then ignored
    ExpectOnDisk([](kit::ExitInfoRecord& r) { r.Attribute2 = 0x80; });
}

TEST_F(CallerEditorTest, WaitingForAFieldLetter) {
    record.StatusLine = 4;
    kittest::WriteExitInfo(dir->Path(), record);
    Ext(ScanF3);
    Shot();
    Ext(ScanF8);       // scan code 42h is "B": no field opens
    Ext(pc::ScanUp);   // 48h is "H"
    Ext(pc::ScanAltE); // 12h
    Keys("zT1\r");     // no field letters
    Keys("\x1BY");
    ASSERT_EQ(Edit(), 0);
    ASSERT_EQ(shots.size(), 1u);
    console::StatusRows page3 = console::BuildStatusPage(3);
    EXPECT_EQ(ShotText(shots[0], 24), page3.Top);
    EXPECT_EQ(ShotText(shots[0], 2, 1, 3), "\xC9\xCD\xCD"); // the editor stays open
    EXPECT_EQ(console::SysopPage, 8);
    ExpectOnDisk([](kit::ExitInfoRecord&) {}); // the page byte is not touched
}

TEST_F(CallerEditorTest, MissingFileIsARunTimeError) {
    std::remove((dir->Path() + "/EXITINFO.BBS").c_str());
    Keys("\x1BY");
    EXPECT_EQ(Edit(), pc::ioFileNotFound);
}

TEST_F(CallerEditorTest, AltETellsTheCallerOnlyTheNoticeAndRestarts) {
    Remote(true);
    Ext(pc::ScanAltE);
    Keys("A\b\b\b\b\bJones\rDpw\r\x1BY");
    bool extended = false;
    char key = 0;
    ASSERT_EQ(termtest::RunKit([&] { key = console::ReadDoorKey(extended); }), 0);
    EXPECT_EQ(static_cast<uint8_t>(key), pc::ScanAltE);
    EXPECT_TRUE(extended);
    const std::string notice = "SYSOP IS EDITING YOUR ASS !!!";
    size_t at = Fake.sent.find(notice);
    ASSERT_NE(at, std::string::npos);
    // After the notice only its line end and colour codes: nothing of the editor.
    std::string rest = Fake.sent.substr(at + notice.size()), text;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == termtest::Esc) {
            i = rest.find('m', i);
            ASSERT_NE(i, std::string::npos) << rest;
        } else {
            text += rest[i];
        }
    }
    EXPECT_EQ(text, "\r\n");
    for (const char* local : {"Jones", "PW", "pw", "USEREDITOR", "SAVE"})
        EXPECT_EQ(Fake.sent.find(local), std::string::npos) << local;
    EXPECT_EQ(ExitInfoOnDisk().Name.str(), "John Jones");
    EXPECT_TRUE(console::RestartPending);
    // The next key of the waiting screen is the restart's Esc.
    key = console::ReadDoorKey(extended);
    EXPECT_EQ(key, pc::KeyEsc);
    EXPECT_FALSE(extended);
}

} // namespace
} // namespace consoletest
