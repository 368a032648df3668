// The line editor's keys: typing in overwrite mode, the cursor keys, the
// colour picker, Backspace and Delete, the four-digit limit, and the colour
// string it keeps for the slot. First the edit state alone (what each key
// does to the line and what it asks to be drawn), then the editor on the
// screen.
#include "console/consolestate.h"
#include "liner/lineedit.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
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

// A key word of the BIOS keyboard buffer as the door's key reader returns
// it: the character, or the scan code of an extended key.
liner::EditKey ToEditKey(uint16_t word) {
    const auto low = static_cast<char>(word & 0xFF);
    if (low != 0) return {low, false};
    return {static_cast<char>(word >> 8), true};
}

liner::LineEdit Applied(const Keys& k, int maxLength, int16_t color) {
    liner::LineEdit edit = liner::StartEdit("", maxLength, color);
    for (uint16_t key : k.keys) edit.Apply(ToEditKey(key));
    return edit;
}

struct StateCase {
    const char* what;
    Keys keys;
    int maxLength;
    int16_t color; // of the picker at the start
    std::string text;
    std::string colors;
    size_t cursor;
    int16_t colorAfter;
};

TEST(LineEdit, KeySequencesAndTheLineTheyLeave) {
    const StateCase cases[] = {
        {"typing", Keys() << "Hi", 58, 11, "Hi", "\x0B\x0B", 2, 11},
        {"every character keeps its colour", Keys() << "a" << Up << "b" << Down << Down << "c", 58,
         15, "abc", "\x0F\x01\x0E", 3, 14},
        {"down from 1 is 15", Keys() << Down << "x", 58, 1, "x", "\x0F", 1, 15},
        {"a start colour above 15 steps down without wrapping, up to 1",
         Keys() << "a" << Down << "b" << Up << "c", 58, 20, "abc", "\x14\x13\x01", 3, 1},
        {"overwrite takes the new colour", Keys() << "abc" << Left << Left << Up << "X", 58, 11,
         "aXc", "\x0B\x0C\x0B", 2, 12},
        {"backspace at the start does nothing", Keys() << "ab" << Left << Left << Bs, 58, 11, "ab",
         "\x0B\x0B", 0, 11},
        {"backspace in the middle", Keys() << "a" << Up << "b" << Up << "c" << Left << Bs, 58, 2,
         "ac", "\x02\x04", 1, 4},
        {"backspace at the end", Keys() << "abc" << Bs, 58, 11, "ab", "\x0B\x0B", 2, 11},
        {"delete takes the character under the cursor",
         Keys() << "a" << Up << "b" << Up << "c" << Left << Left << Del, 58, 2, "ac", "\x02\x04", 1,
         4},
        {"delete again takes the next character",
         Keys() << "abcd" << Left << Left << Left << Del << Del, 58, 11, "ad", "\x0B\x0B", 1, 11},
        {"delete at the end takes nothing and stays", Keys() << "ab" << Del, 58, 11, "ab",
         "\x0B\x0B", 2, 11},
        {"the length limit", Keys() << "abcd", 3, 11, "abc", "\x0B\x0B\x0B", 3, 11},
        {"a full line refuses even inside", Keys() << "abc" << Left << "X", 3, 11, "abc",
         "\x0B\x0B\x0B", 2, 11},
        {"a line of length 0 takes nothing", Keys() << "ab", 0, 11, "", "", 0, 11},
        {"the fifth digit is refused", Keys() << "a12345", 58, 11, "a1234", std::string(5, 11), 5,
         11},
        {"a digit after backspace over a digit", Keys() << "1234" << Bs << "56", 58, 11, "1235",
         std::string(4, 11), 4, 11},
        {"backspace over a letter keeps the digit count", Keys() << "1234x" << Bs << "5", 58, 11,
         "1234", std::string(4, 11), 4, 11},
        {"a digit refused on a full line does not count", Keys() << "a123x9" << Bs << "4", 5, 11,
         "a1234", std::string(5, 11), 5, 11},
        {"left at the start and right at the end stay",
         Keys() << Left << "a" << Right << Right << "b", 58, 11, "ab", "\x0B\x0B", 2, 11},
        {"capital letters are typed", Keys() << "HPKMS", 58, 11, "HPKMS", std::string(5, 11), 5,
         11},
        {"control characters and other extended keys do nothing",
         Keys() << "a\x01\x1F" << uint16_t{0x4700} << uint16_t{0x0D00} << uint16_t{0x1B00} << "b",
         58, 11, "ab", "\x0B\x0B", 2, 11},
        {"characters from 127 up are typed", Keys() << "\x7F\xFA\xFF", 58, 11, "\x7F\xFA\xFF",
         std::string(3, 11), 3, 11},
        {"Esc puts the start text back", Keys() << "ab" << uint16_t{27}, 58, 11, "", "\x0B\x0B", 2,
         11},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        liner::LineEdit edit = Applied(c.keys, c.maxLength, c.color);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.colors, c.colors);
        EXPECT_EQ(edit.cursor, c.cursor);
        EXPECT_EQ(edit.color, c.colorAfter);
    }
}

// What one key, typed after the others, asks the screen to show.
struct RedrawCase {
    const char* what;
    Keys before;
    uint16_t key;
    liner::ColorArrow arrow;
    size_t tailFrom;
    size_t character;
    liner::EditEnd end;
};

TEST(LineEdit, WhatAKeyRedraws) {
    using liner::ColorArrow;
    using liner::EditEnd;
    const RedrawCase cases[] = {
        {"a typed character", Keys() << "ab", 'c', ColorArrow::None, 0, 3, EditEnd::Editing},
        {"a character over a different one", Keys() << "abc" << Left, 'x', ColorArrow::None, 0, 3,
         EditEnd::Editing},
        // The character keeps its new colour, but the screen is not told.
        {"a character over the same one", Keys() << "abc" << Left << Up, 'c', ColorArrow::None, 0,
         0, EditEnd::Editing},
        {"a refused character", Keys() << "abcd", 'e', ColorArrow::None, 0, 0, EditEnd::Editing},
        {"backspace in the middle", Keys() << "abc" << Left, Bs, ColorArrow::None, 2, 1,
         EditEnd::Editing},
        {"backspace over the first character", Keys() << "a", Bs, ColorArrow::None, 1, 0,
         EditEnd::Editing},
        {"backspace at the start", Keys() << "a" << Left, Bs, ColorArrow::None, 0, 0,
         EditEnd::Editing},
        {"delete in the middle", Keys() << "abc" << Left << Left, Del, ColorArrow::None, 2, 0,
         EditEnd::Editing},
        {"delete at the end", Keys() << "abc", Del, ColorArrow::None, 0, 0, EditEnd::Editing},
        {"up", Keys() << "a", Up, ColorArrow::Up, 0, 0, EditEnd::Editing},
        {"down", Keys() << "a", Down, ColorArrow::Down, 0, 0, EditEnd::Editing},
        {"left", Keys() << "a", Left, ColorArrow::None, 0, 0, EditEnd::Editing},
        {"Enter", Keys() << "a", Enter, ColorArrow::None, 0, 0, EditEnd::Done},
        {"Esc", Keys() << "a", 27, ColorArrow::None, 0, 0, EditEnd::Aborted},
    };
    for (const RedrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        liner::LineEdit edit = Applied(c.before, 4, 11);
        const liner::LineRedraw r = edit.Apply(ToEditKey(c.key));
        EXPECT_EQ(r.arrow, c.arrow);
        EXPECT_EQ(r.colorBefore, c.arrow == ColorArrow::None ? 0 : 11);
        EXPECT_EQ(r.tailFrom, c.tailFrom);
        EXPECT_EQ(r.character, c.character);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST(LineEdit, TheFirstPassShowsTheCharacterLeftOfTheCursor) {
    EXPECT_EQ(liner::FirstRedraw(liner::StartEdit("", 58, 11)).character, 0u);
    liner::LineEdit edit = liner::StartEdit("kut", 58, 11);
    EXPECT_EQ(edit.cursor, 3u);
    EXPECT_EQ(liner::FirstRedraw(edit).character, 3u);
    // A start text longer than the line buffer is cut; Esc gives it back whole.
    edit = liner::StartEdit(std::string(300, 'x'), 500, 11);
    EXPECT_EQ(edit.text.size(), 255u);
    EXPECT_EQ(edit.maxLength, 255u);
    edit.Apply(ToEditKey(27));
    EXPECT_EQ(edit.text.size(), 300u);
}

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
    static std::string SlotColors() { return LinerState.NewEntry.Colors.str(); }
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
