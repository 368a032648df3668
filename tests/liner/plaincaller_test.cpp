// A caller without ANSI: the whole call as the caller's terminal gets it,
// compared with the transcript it must be, and the one-line menus' keys as
// vexline.cfg's texts give them.
#include "door_fixture.h"

#include "liner/leave.h"
#include "liner/plainmenu.h"

#include <gtest/gtest.h>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
using termtest::Fake;

class PlainCaller : public DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        dorinfo.graphics = "0";
    }
};

// Printable: line ends as "\n", the form feed as "<FF>", other controls as
// <hex>, CP437 above 127 as <hex>.
std::string Shown(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\n";
            ++i;
        } else if (c == 12) {
            out += "<FF>";
        } else if (c < 32 || c >= 127) {
            static const char hex[] = "0123456789ABCDEF";
            out += std::string("<") + hex[c >> 4] + hex[c & 15] + ">";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TEST_F(PlainCaller, AWholeCallReadsAsLinesOnATeletype) {
    liner::LinerStoreRecord wall;
    wall.Names[0] = "Newcomer";
    wall.Lines[0] = "Hi vt100";
    wall.Colors[0] = "\x09\x0A";
    wall.Names[1] = "Ann\x0B[0CCaller";     // a colour code in a name
    wall.Lines[1] = "Hello @FIRST@\x1b[2J"; // a macro (the first name as the drop file has it); an
                                            // escape that must not act
    WriteStore(wall);
    // Help and back; add a line signed with the name: five digits typed, one
    // refused, a Backspace; save; Esc at the next main screen.
    CallerTypes("h x"
                "an"
                "Hi 12345\b!\r"
                "s");
    bool back = false;
    whenCalled = [&] {
        // The third main menu: after the help, and after the save.
        if (!back && Count(Fake.sent, "[W]all history: ") == 3) {
            back = true;
            CallerTypes("\x1b");
        }
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    whenCalled = nullptr;
    const std::string main1 = "<FF><FE> VEX-LINER - the one-liner wall\n"
                              "\n"
                              "Newcomer          Hi vt100\n"
                              "AnnCaller         Hello JOHN?[2J\n"
                              "\n"
                              "[A]dd a line  [H]elp  [Q]uit  [W]all history: ";
    const std::string help =
        "Help\n"
        "<FF>VEX-LINER HELP\n"
        "\n"
        "Hello John, the wall shows the last thirteen lines that callers left.\n"
        "You may add one line on every visit.\n"
        "\n"
        "Adding a line\n"
        "  1. Press A (Add a line) at the menu.\n"
        "  2. Sign it: N (Sign with name) or H (Sign with handle).\n"
        "  3. Type your line and press Enter; Backspace takes back the last letter.\n"
        "     A line holds at most 58 characters and at most four digits.\n"
        "  4. Press S (Save the line). Abort, or Esc at any prompt, leaves the door\n"
        "     at once, and the line is not saved.\n"
        "\n"
        "Earlier lines\n"
        "  Press W (Wall history) at the menu to read every line saved, newest first;\n"
        "  N shows older lines, P newer ones, Esc brings you back to the wall.\n"
        "\n"
        "Words that change for every reader\n"
        "  @NAME@ @HANDLE@ @FIRST@ @LAST@ @LOCATION@ @CALLS@  facts about the reader\n"
        "  @SECURITY@ @LEFT@ @TIME@ @DATE@ @VOICE@ @DATA@     and the moment\n"
        "  Write Hi @FIRST@! and every caller is greeted by name.\n"
        "\n"
        "You have 60 minutes left. Any key takes you back to the wall.\n";
    const std::string add = "Add a line\n"
                            "Sign with [N]ame  Sign with [H]andle: Sign with name\n"
                            "Your line, at most 58 characters (Enter ends it, Esc leaves):\n"
                            "Hi 1234<08> <08>!\n"
                            "[S]ave the line  [A]bort: Save the line\n";
    const std::string main2 = "<FF><FE> VEX-LINER - the one-liner wall\n"
                              "\n"
                              "Newcomer          Hi vt100\n"
                              "AnnCaller         Hello JOHN?[2J\n"
                              "John Smith        Hi 123!\n"
                              "\n"
                              "[A]dd a line  [H]elp  [Q]uit  [W]all history: \n";
    const std::string farewell =
        "<FF><FE> VEX-LINER V0.1 - the one-liner wall of the vexline door suite\n"
        "<FE> The wall keeps the last 13 lines that callers left, one per visit\n"
        "<FE> vexline: VEX-LINER, vexcfg and vexad - thanks for calling\n";
    EXPECT_EQ(Shown(Fake.sent), main1 + help + main1 + add + main2 + farewell);
    // The sysop's screen shows the same lines, the status page below them.
    EXPECT_EQ(Row(screenAtLastKey, 5).substr(0, 25), "John Smith        Hi 123!");
    EXPECT_EQ(Row(screenAtLastKey, 7).substr(0, 46),
              "[A]dd a line  [H]elp  [Q]uit  [W]all history: ");
    EXPECT_EQ(Row(screenAtLastKey, 24).substr(0, 20), "    VEX-LINER BY    ");
    const liner::LinerStoreRecord saved = StoreOnDisk();
    EXPECT_EQ(saved.Names[2].str(), "John Smith");
    EXPECT_EQ(saved.Lines[2].str(), "Hi 123!");
    EXPECT_EQ(saved.Colors[2].str(), std::string(7, '\x0B')); // the first colour, 11
}

TEST_F(PlainCaller, EveryWayOutEndsTheDoorAndOnlySaveKeepsTheLine) {
    const struct {
        const char* what;
        std::string keys;
        const char* onWall; // the first slot afterwards
    } cases[] = {
        {"Quit", "q", ""},
        {"Esc at the menu", "\x1b", ""},
        {"Esc in the sign choice", "a\x1b", ""},
        {"Esc while typing", "anab\x1b", ""},
        {"Abort", "anab\ra", ""},
        {"Esc in the save choice", "anab\r\x1b", ""},
        {"Save of an empty line", "an\rs", ""},
        {"the handle, saved", "ahab\rS\x1b", "Jsmith"},
        {"cursor keys are no letters", "\x1b[A\x1b[B\x1b[C\x1b[Dq", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(liner::LinerStoreRecord{});
        Fake = termtest::FakeFossilState{};
        CallerTypes(c.keys);
        EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
        EXPECT_EQ(StoreOnDisk().Names[0].str(), c.onWall);
        EXPECT_NE(Fake.sent.find(liner::TitleLine), std::string::npos);
        EXPECT_EQ(Fake.sent.find('\x1b'), std::string::npos) << "no escape sequence";
    }
}

TEST(PlainMenus, KeysComeFromTheWordsThatTellTheOptionsApart) {
    const struct {
        std::vector<std::string_view> texts;
        const char* line;
        const char* keys;
    } cases[] = {
        {{" Add a line ", " Help ", " Quit "}, "[A]dd a line  [H]elp  [Q]uit: ", "AHQ"},
        {{" Sign with name ", " Sign with handle "},
         "Sign with [N]ame  Sign with [H]andle: ",
         "NH"},
        {{" Save the line ", " Abort "}, "[S]ave the line  [A]bort: ", "SA"},
        // Colour codes take no room; a control is its stand-in.
        {{"\x0B[1E"
          "Add\x0B[0C it",
          "He\x07lp"},
         "[A]dd it  [H]e?lp: ",
         "AH"},
        // The same first words: the next one that differs.
        {{"Go on", "Go back"}, "Go [O]n  Go [B]ack: ", "OB"},
        // Nothing tells them apart, or the same letter twice: numbers.
        {{"Same", "same"}, "[1] Same  [2] same: ", "12"},
        {{"Alpha", "Also"}, "[1] Alpha  [2] Also: ", "12"},
        {{"", "Quit"}, "[1]  [2] Quit: ", "12"},
        {{"\x81"
          "ber",
          "Quit"},
         "\x81[B]er  [Q]uit: ",
         "BQ"}, // a key the caller can type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const liner::PlainMenu menu = liner::MakePlainMenu(c.texts);
        EXPECT_EQ(menu.line, c.line);
        std::string keys;
        for (const auto& o : menu.options) keys += o.key;
        EXPECT_EQ(keys, c.keys);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(liner::PlainPick(menu, keys[i]), static_cast<int>(i + 1));
            const char lower = static_cast<char>(std::tolower(keys[i]));
            EXPECT_EQ(liner::PlainPick(menu, lower), static_cast<int>(i + 1));
        }
        EXPECT_EQ(liner::PlainPick(menu, '\r'), 0);
    }
}

} // namespace
