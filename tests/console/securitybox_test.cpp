#include "console/readdoorkey.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"

namespace consoletest {
namespace {

using termtest::Fake;

class SecurityBoxTest : public ConsoleTest {
  protected:
    void Open(std::string_view typed) {
        TypeExtended(pc::ScanAltS);
        Type(typed);
        bool extended = false;
        EXPECT_EQ(static_cast<uint8_t>(console::ReadDoorKey(extended)), pc::ScanAltS);
        EXPECT_TRUE(extended);
    }
};

TEST_F(SecurityBoxTest, DrawsTheBoxAndTellsTheCaller) {
    Remote(true);
    Open("\x1B");
    const char* rows[] = {
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xBB",
        "\xBA                      \xBA",
        "\xBA     NEW SECURITY     \xBA",
        "\xBA         100\xB0\xB0        \xBA",
        "\xBA                      \xBA",
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xBC",
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ScreenText(8 + i, 30, 24), rows[i]);
        EXPECT_EQ(AttrAt(30, 8 + i), 0x19);
        EXPECT_EQ(AttrAt(53, 8 + i), 0x19);
    }
    EXPECT_EQ(AttrAt(40, 11), 0x19); // the level, in the local text colour
    EXPECT_NE(Fake.sent.find("\x1B[23;1H"), std::string::npos);
    EXPECT_NE(Fake.sent.find("SYSOP IS EDITING SOMETHING"), std::string::npos);
    EXPECT_TRUE(console::RestartPending);
}

TEST_F(SecurityBoxTest, TypedLevels) {
    struct Case {
        const char* typed;
        int level;         // -1: Esc, nothing set
        const char* field; // the entry field afterwards
    } cases[] = {
        {"12\r", 10012, "10012"},
        {"123\r", 10012, "10012"}, // five digits at most
        {"\b\b\b\r", 0, "\xB0\xB0\xB0\xB0\xB0"},
        {"\b\b\b\b7\r", 7, "7\xB0\xB0\xB0\xB0"}, // a fourth Backspace on an empty field
        {"x!\r", 100, "100\xB0\xB0"},
        {"\b\b\b99999\r", 65535, "99999"}, // held at the highest 16-bit level
        {"12\x1B", -1, "10012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        kittest::WriteExitInfo(dir->Path(), record);
        kittest::WriteDorinfo(dir->Path());
        kit::DoorState.SecurityLevel = 100;
        Open(c.typed);
        EXPECT_EQ(ScreenText(11, 40, 5), c.field);
        int expected = c.level < 0 ? 100 : c.level;
        EXPECT_EQ(kit::DoorState.SecurityLevel, expected);
        EXPECT_EQ(+ExitInfoOnDisk().Security, expected);
        EXPECT_EQ(DorinfoOnDisk().at(10), std::to_string(expected));
        EXPECT_TRUE(console::RestartPending);
        console::RestartPending = false;
    }
}

TEST_F(SecurityBoxTest, EscapeWritesNothing) {
    Open("5\x1B");
    // The files are as the BBS left them, not rewritten with the same level.
    kit::ExitInfoRecord back = ExitInfoOnDisk();
    EXPECT_EQ(std::memcmp(&record, &back, sizeof record), 0);
}

TEST_F(SecurityBoxTest, ExtendedKeysAreIgnoredWhole) {
    // Alt-B reads as 0 and scan code 30h, the code of "0".
    TypeExtended(pc::ScanAltS);
    TypeExtended(0x30);
    Type("\r");
    bool extended = false;
    console::ReadDoorKey(extended);
    EXPECT_EQ(+ExitInfoOnDisk().Security, 100);
    EXPECT_EQ(ScreenText(11, 40, 5), "100\xB0\xB0");
}

} // namespace
} // namespace consoletest
