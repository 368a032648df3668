#include "console/hotkeys.h"
#include "console/sendfile.h"
#include "console/swap.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"
#include "fake_command_processor.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/runtime/dos.h"
#include "records/textfit.h"

#include <cstring>

namespace consoletest {
namespace {

constexpr uint8_t Del = 0x53, Left = 0x4B, Right = 0x4D;

class SendFileTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        StartWithSwapper("1");
        kit::DoorState.UserFirstName = "Anna";
    }
    static void SetTemplate(std::string_view text) {
        auto* raw = reinterpret_cast<uint8_t*>(&liner::ConfigRa);
        raw[console::ProtocolTemplateOffset] = static_cast<uint8_t>(text.size());
        std::memcpy(raw + console::ProtocolTemplateOffset + 1, text.data(), text.size());
    }
    static std::string Edit(std::string_view initial = "") {
        return console::EditLine(5, 11, console::SendNameMax, initial, '\xB1', 15, 1, 15);
    }
};

TEST_F(SendFileTest, SendsTheFileWithTheExpandedProtocol) {
    FakeComspec comspec(dir->Path());
    SetTemplate("dsz port *P sz *f");
    Remote(true);
    Type("c:\\f\\x.zip\r");
    pc::DosTime before = clock.Time();
    console::SysopHotkey(pc::ScanAltU);
    EXPECT_EQ(comspec.Args(),
              (std::vector<std::string>{"-c", R"(dsz port 2 sz Anna 'c:\f\x.zip')"}));
    EXPECT_NE(comspec.During().find("VEXTEMP.$$$"), std::string::npos);
    EXPECT_FALSE(kittest::Exists(dir->File("VEXTEMP.$$$")));
    EXPECT_NE(termtest::Fake.sent.find("SYSOP IS TRYING TO SEND YOU A FILE"), std::string::npos);
    EXPECT_TRUE(console::RestartPending);
    pc::DosTime after = clock.Time();
    int waited = ((after.minute * 60 + after.second) * 100 + after.hundredths) -
                 ((before.minute * 60 + before.second) * 100 + before.hundredths);
    EXPECT_GE(waited, 100) << "the door waits a second after the transfer";
}

// The typed name is one word of the command: the protocol gets it as typed,
// and nothing in it runs.
TEST_F(SendFileTest, TheFileNameIsOneWordThatRunsNothing) {
    FakeComspec comspec(dir->Path(), true);
    SetTemplate("printf %s >sent.txt");
    struct Case {
        const char* name;
    } cases[] = {
        // Each fits the keyboard buffer with its Enter.
        {"x;touch X"},
        {"$(touch Y).b"},
        {"it's here.b"},
        {"a  `touch Z`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(std::string(c.name) + "\r");
        console::SysopHotkey(pc::ScanAltU);
        EXPECT_EQ(kittest::ReadBytes(dir->File("sent.txt")), c.name);
        for (const char* planted : {"X", "Y", "Z"})
            EXPECT_FALSE(kittest::Exists(dir->File(planted)));
    }
}

// The command processor gets at most 122 characters of command. A name that
// does not fit whole sends nothing and says so on the status rows; a
// template value is cut as it stands and quoted whole.
TEST_F(SendFileTest, ANameThatDoesNotFitTheCommandLineIsRefused) {
    FakeComspec comspec(dir->Path());
    const std::string longTemplate = std::string(110, 'p') + " *F";
    SetTemplate(longTemplate);
    Type(std::string(12, 'n') + "\r");
    console::SysopHotkey(pc::ScanAltU);
    EXPECT_FALSE(comspec.Ran());
    EXPECT_NE(ScreenText(24).find("too long"), std::string::npos);
    EXPECT_TRUE(console::RestartPending);
}

TEST_F(SendFileTest, EmptyNameOrEscSendsNothing) {
    for (const char* typed : {"\r", "abc\x1B"}) {
        SCOPED_TRACE(typed);
        FakeComspec comspec(dir->Path());
        console::RestartPending = false;
        Type(typed);
        console::SysopHotkey(pc::ScanAltU);
        EXPECT_FALSE(comspec.Ran());
        EXPECT_TRUE(console::RestartPending);
    }
}

TEST_F(SendFileTest, UploaderWindow) {
    for (int row = 1; row <= 25; ++row) Fill(row, 'w', 0x4E);
    console::DrawUploaderWindow("dsz sz *f");
    EXPECT_EQ(ScreenText(4, 4, 70),
              "\xC9" + std::string(41, '\xCD') + "\xB5 VEX-MENU Uploader v1.0 \xC6\xCD\xBB");
    EXPECT_EQ(ScreenText(15, 4, 70),
              "\xC8\xCD\xCD\xB5 ENTER WHEN DONE \xC6" + std::string(47, '\xCD') + "\xBC");
    EXPECT_EQ(ScreenText(8, 4, 70), "\xBA             vb \"c:\\ra\\pro\\cexyz.exe /B*B /P*P "
                                    "/L57600 /SZ\"         \xBA");
    EXPECT_EQ(ScreenText(11, 5, 68), std::string(68, '\xB1'));
    EXPECT_EQ(ScreenText(13, 5, 68), liner::PadVisible("Curent Protocol :dsz sz *f", 68));
    EXPECT_EQ(AttrAt(4, 4), 0x19);
    EXPECT_EQ(AttrAt(18, 6), 0x1C);
    EXPECT_EQ(AttrAt(5, 11), 0x1F);
    EXPECT_EQ(AttrAt(5, 13), 0x1D);
    EXPECT_EQ(ScreenText(16, 1, 3), "www");
}

// Keys handed to the keyboard one at a time, as a typist gives them; the
// screen is looked at when the first key is asked for.
std::string pending;
std::string firstLook;
void Typist() {
    if (firstLook.empty())
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                uint16_t cell =
                    pc::MemW(pc::ColorSeg, static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2));
                firstLook += static_cast<char>(cell & 0xFF);
                firstLook += static_cast<char>(cell >> 8);
            }
    if (!pc::BiosKeyWaiting() && !pending.empty()) {
        pc::PushBiosKey(static_cast<uint8_t>(pending[0]));
        pending.erase(0, 1);
    }
}

class TypistTest : public SendFileTest {
  protected:
    void SetUp() override {
        SendFileTest::SetUp();
        pending.clear();
        firstLook.clear();
        pc::SetKeyPump(Typist);
    }
    void TearDown() override {
        pc::SetKeyPump(nullptr);
        SendFileTest::TearDown();
    }
    static char CharSeen(int column, int row) {
        return firstLook[((row - 1) * 80 + column - 1) * 2];
    }
    static uint8_t AttrSeen(int column, int row) {
        return static_cast<uint8_t>(firstLook[((row - 1) * 80 + column - 1) * 2 + 1]);
    }
};

TEST_F(TypistTest, ScreenIsDimmedUnderTheWindowWhileTheNameIsAsked) {
    for (int row = 1; row <= 25; ++row) Fill(row, 'w', 0x4E);
    pending = "\x1B";
    console::SendFile();
    ASSERT_FALSE(firstLook.empty());
    struct Cell {
        int column, row;
        char ch;
        uint8_t attr;
    } cells[] = {
        {1, 1, 'w', 0x07},    {80, 22, 'w', 0x07},    {80, 23, 'w', 0x4E}, // rows 1-22 dimmed
        {3, 4, 'w', 0x07},    {74, 15, 'w', 0x07},                         // beside the window
        {4, 4, '\xC9', 0x19}, {73, 14, '\xBA', 0x19},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(CharSeen(c.column, c.row), c.ch);
        EXPECT_EQ(AttrSeen(c.column, c.row), c.attr);
    }
}

TEST_F(SendFileTest, LineEditorKeys) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys; // key words: scan * 256 + character
        std::string initial, result;
    } cases[] = {
        {"typing", {'a', 'b', 'c', 13}, "", "abc"},
        {"insert after Left", {'a', 'c', Left << 8, 'b', 13}, "", "abc"},
        {"Backspace", {'a', 'b', 8, 'c', 13}, "", "ac"},
        {"Backspace at the start", {Left << 8, Left << 8, 8, 13}, "xy", "xy"},
        {"Del under the cursor", {Left << 8, Left << 8, Del << 8, 13}, "abc", "ac"},
        {"Right stops at the end", {Right << 8, Right << 8, 'z', 13}, "ab", "abz"},
        {"Esc gives the initial text", {'q', 27}, "init", "init"},
        {"control characters are ignored", {1, 'a', 13}, "", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint16_t k : c.keys) pc::PushBiosKey(k);
        EXPECT_EQ(Edit(c.initial), c.result);
    }
}

TEST_F(TypistTest, SixtyFourCharactersAndNoMore) {
    pending = std::string(63, 'n') + "LX\r"; // the 64th is L, the 65th is ignored
    std::string got = Edit();
    EXPECT_EQ(got, std::string(63, 'n') + "L");
}

TEST_F(SendFileTest, DeletionShowsTheFillCharacter) {
    for (uint16_t k : {uint16_t('a'), uint16_t('b'), uint16_t(8), uint16_t(13)}) pc::PushBiosKey(k);
    Edit();
    EXPECT_EQ(ScreenText(11, 5, 2), "a\xB1");
    EXPECT_EQ(AttrAt(6, 11), 0x1F);
}

} // namespace
} // namespace consoletest
