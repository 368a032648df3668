// The line editor's keys: typing in overwrite mode, the cursor keys, the
// colour picker, Backspace and Delete, the four-digit limit, and the colour
// string it keeps for the slot.
#include "console/consolestate.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "liner/records/doorfiles.h"
#include "liner/records/linerstore.h"
#include "tests/kit/terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using liner::LinerState;
using liner::LinerStore;

constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00, Del = 0x5300;
constexpr uint16_t Bs = 8, Enter = 13;

// A key list: characters of a text, or extended keys.
struct Keys {
    std::vector<uint16_t> keys;
    Keys& operator<<(const char* text) {
        for (const char* p = text; *p; ++p) keys.push_back(static_cast<uint8_t>(*p));
        return *this;
    }
    Keys& operator<<(uint16_t key) {
        keys.push_back(key);
        return *this;
    }
};

class Editor : public termtest::TerminalTest {
  protected:
    void SetUp() override {
        TerminalTest::SetUp();
        Remote(true); // an ANSI caller, so the cursor moves reach the local screen too
        liner::Config = liner::ConfigRecord{};
        liner::Config.XPos[liner::LightbarPos] = 1;
        liner::Config.YPos[liner::LightbarPos] = 22;
        liner::ConfigRa = liner::ConfigRaRecord{};
        liner::LinerStateDefaults();
        LinerStore = liner::LinerStoreRecord{};
        LinerState.NewSlot = 1;
        LinerState.CurrentColor = 11;
        console::RestartPending = false;
        SettleClock();
    }

    // Types the keys (ending with Enter) and returns the line.
    static std::string Edit(const Keys& k, int maxLength = 58) {
        for (uint16_t key : k.keys) EXPECT_TRUE(pc::PushBiosKey(key));
        EXPECT_TRUE(pc::PushBiosKey(Enter));
        return liner::EditWallLine(20, 6, maxLength, "", '\xFA', 7);
    }
    static std::string SlotColors() { return LinerStore.Colors[0].str(); }
};

struct EditCase {
    const char* what;
    Keys keys;
    int maxLength;
    std::string text;
};

TEST_F(Editor, KeysTable) {
    const EditCase cases[] = {
        {"plain typing", Keys() << "Hello", 58, "Hello"},
        {"empty line", Keys(), 58, ""},
        {"fifth digit refused", Keys() << "a12345", 58, "a1234"},
        {"digit after backspace over a digit", Keys() << "1234" << Bs << "56", 58, "1235"},
        {"backspace over a letter keeps the digit count", Keys() << "1234x" << Bs << "5", 58,
         "1234"},
        {"overwrite inside the line", Keys() << "abc" << Left << Left << "X", 58, "aXc"},
        {"full line refuses even inside", Keys() << "abc" << Left << "X", 3, "abc"},
        {"left at the start stays", Keys() << Left << Left << "a", 58, "a"},
        {"right at the end stays", Keys() << "a" << Right << Right << "b", 58, "ab"},
        {"capital letters are typed", Keys() << "HPKMS", 58, "HPKMS"},
        {"delete takes the character under the cursor", Keys() << "abc" << Left << Left << Del, 58,
         "ac"},
        {"backspace inside the line", Keys() << "abc" << Left << Bs, 58, "ac"},
        {"control characters do nothing",
         Keys() << "a\x01\x02\x1F"
                << "b",
         58, "ab"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        LinerState.CurrentColor = 11;
        EXPECT_EQ(Edit(c.keys, c.maxLength), c.text);
        // The slot's colour string follows the text, character for character.
        EXPECT_EQ(SlotColors().size(), c.text.size());
    }
}

TEST_F(Editor, ColoursWrapAndEveryCharacterKeepsItsOwn) {
    LinerState.CurrentColor = 15;
    EXPECT_EQ(Edit(Keys() << "a" << Up << "b" << Down << Down << "c"), "abc");
    EXPECT_EQ(SlotColors(), "\x0F\x01\x0E");
    EXPECT_EQ(LinerState.CurrentColor, 14);
    // The characters stand on the row in their colours.
    EXPECT_EQ(ScreenText(6, 21, 3), "abc");
    EXPECT_EQ(AttrAt(21, 6), 0x0F);
    EXPECT_EQ(AttrAt(22, 6), 0x01);
    EXPECT_EQ(AttrAt(23, 6), 0x0E);
}

TEST_F(Editor, DeleteAndBackspaceKeepTheColoursAligned) {
    LinerState.CurrentColor = 2;
    EXPECT_EQ(Edit(Keys() << "a" << Up << "b" << Up << "c" << Left << Left << Del), "ac");
    EXPECT_EQ(SlotColors(), "\x02\x04");
    // The rest of the line is drawn again one place to the left.
    EXPECT_EQ(ScreenText(6, 21, 3), "ac\xFA");
    EXPECT_EQ(AttrAt(22, 6), 0x04);
}

TEST_F(Editor, ThePromptBarShowsTheArrowsAndTheCurrentColour) {
    LinerState.CurrentColor = 5;
    Edit(Keys() << "x");
    EXPECT_EQ(ScreenText(22, 5, 67),
              "Press [\x1E] or [\x1F] to change color [CURRENT COLOR] Enter to save line");
    EXPECT_EQ(AttrAt(12, 22), 0x0F);
    EXPECT_EQ(AttrAt(39, 22), 0x05); // "CURRENT COLOR" in the current colour
}

TEST_F(Editor, EscEndsTheDoorAndARestartTurnsIntoEsc) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "Esc");
        termtest::Fake = termtest::FakeFossilState{};
        console::RestartPending = restart;
        if (!restart) pc::PushBiosKey(27);
        int code = termtest::RunKit([] { liner::EditWallLine(20, 6, 58, "", '\xFA', 7); });
        EXPECT_EQ(code, 0);
        EXPECT_NE(termtest::Fake.sent.find("VEX-LINER"), std::string::npos);
    }
}

} // namespace
