// vexcfg sessions with scripted keys: what the sysop's keys do to the
// record, and what vexline.cfg holds afterwards.
#include "platform/pc/bios.h"
#include "platform/pc/intr.h"
#include "session.h"

#include <random>

using namespace vexcfgtest;

namespace {

// Offsets in vexline.cfg.
constexpr size_t NewlineAt = 0, HelpAt = 19, XPosAt = 133, YPosAt = 153, ForegroundBarAt = 193,
                 BackgroundBarAt = 195, ForegroundAt = 197, FirstColorAt = 200, LengthNamesAt = 202,
                 LengthLinesAt = 204, MacrosAt = 206, MaxNumbersAt = 207;

// Fields before each one in the walk.
constexpr int ForegroundBarField = 27, LengthLinesField = 32, MacrosField = 33;

using Session = VexCfgTest;

TEST_F(Session, FirstStartCreatesZeroRecordShowsZerosAndClosesWithItsLines) {
    Script s;
    s.Check([&] {
        EXPECT_EQ(ReadFile(), std::vector<uint8_t>(209, 0)) << "created before the first key";
        EXPECT_EQ(TextAt(69, 6, 2), "0\xFA");
        EXPECT_EQ(TextAt(20, 16, 2), "0\xFA");
        EXPECT_EQ(TextAt(46, 18, 3), "OFF");
    });
    s.Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(ReadFile(), std::vector<uint8_t>(209, 0));
    EXPECT_EQ(output, "");
    // Three closing lines in 11, 10 and 3, each from a square and a blank,
    // then an empty line.
    const uint8_t colors[] = {0x0B, 0x0A, 0x03};
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(TextAt(1, row, 2), "\xFE ") << "row " << row;
        EXPECT_EQ(AttrAt(1, row), colors[row - 1]) << "row " << row;
    }
    EXPECT_EQ(TextAt(1, 4, 80), std::string(80, ' '));
    EXPECT_NE(TextAt(1, 1, 80).find("vexcfg"), std::string::npos);
    pc::VideoState v = pc::CurrentVideo();
    EXPECT_EQ(v.cursorRow, 4);
    EXPECT_EQ(v.cursorCol, 0);
}

// The first arrow on a field of a zero record, and what the field shows.
struct FirstStep {
    const char* name;
    int fieldsBefore;
    const char* key;
    size_t offset;
    int16_t expected;
    int column, row;
    uint8_t attr; // of the value while the field is being changed
};

class FirstArrow : public VexCfgTest, public testing::WithParamInterface<FirstStep> {};

TEST_P(FirstArrow, WrapsAndShowsTheNewValue) {
    const FirstStep& c = GetParam();
    std::string shown = std::to_string(c.expected) + " ";
    Script s;
    s.Key("Enter", c.fieldsBefore).Key(c.key).Check([&] {
        EXPECT_EQ(TextAt(c.column, c.row, int(shown.size())), shown);
        EXPECT_EQ(AttrAt(c.column, c.row), c.attr);
    });
    s.Key("Esc");
    EXPECT_EQ(Run(s), 0);
    RawRecord saved{ReadFile()};
    RawRecord expected;
    expected.Int(c.offset, c.expected);
    EXPECT_EQ(saved.bytes, expected.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroRecord, FirstArrow,
    testing::Values(FirstStep{"ForegroundBarLeft", 27, "Left", ForegroundBarAt, 15, 20, 15, 0x0F},
                    FirstStep{"ForegroundBarRight", 27, "Right", ForegroundBarAt, 1, 20, 15, 0x01},
                    FirstStep{"BackgroundBarLeft", 28, "Left", BackgroundBarAt, 7, 20, 16, 0x70},
                    FirstStep{"ForegroundLeft", 29, "Left", ForegroundAt, 15, 20, 17, 0x0F},
                    FirstStep{"FirstColorLeft", 30, "Left", FirstColorAt, 15, 46, 15, 0x0F},
                    FirstStep{"LengthNamesLeft", 31, "Left", LengthNamesAt, 40, 46, 16, 0x07},
                    FirstStep{"LengthLinesLeft", 32, "Left", LengthLinesAt, 80, 46, 17, 0x07},
                    FirstStep{"FirstColumnLeft", 7, "Left", XPosAt, 80, 69, 6, 0x07},
                    FirstStep{"LastRowLeft", 26, "Left", YPosAt + 18, 80, 74, 15, 0x07},
                    FirstStep{"ColumnRight", 9, "Right", XPosAt + 2, 1, 69, 7, 0x07},
                    // Typed characters that equal the scan codes act like the arrows.
                    FirstStep{"LowerKIsLeft", 27, "k", ForegroundBarAt, 15, 20, 15, 0x0F},
                    FirstStep{"UpperMIsRight", 27, "M", ForegroundBarAt, 1, 20, 15, 0x01}),
    [](const testing::TestParamInfo<FirstStep>& i) { return std::string(i.param.name); });

TEST_F(Session, MaxNumbersWrapsWithinLengthLines) {
    WriteFile(RawRecord().Int(LengthLinesAt, 30).Int(MaxNumbersAt, 30).bytes);
    Script s;
    s.Key("Enter", LengthLinesField).Key("Left", 20).Key("Enter").Key("Enter");
    s.Key("Right").Check([] { EXPECT_EQ(TextAt(46, 19, 3), "1  "); });
    s.Key("Left").Check([] { EXPECT_EQ(TextAt(46, 19, 3), "10 "); });
    s.Key("Esc");
    EXPECT_EQ(Run(s), 0);
    RawRecord saved{ReadFile()};
    EXPECT_EQ(saved.IntAt(LengthLinesAt), 10);
    EXPECT_EQ(saved.IntAt(MaxNumbersAt), 10);
}

TEST_F(Session, EscInATextKeepsItsOldTextAndSavesTheRest) {
    RawRecord start;
    start.Text(NewlineAt, "Add").Text(HelpAt, "Help").Int(ForegroundBarAt, 3);
    WriteFile(start.bytes);
    Script s;
    s.Type("X").Key("Enter");                             // Newline text
    s.Key("Enter", ForegroundBarField - 1).Key("Right");  // up to ForegroundBar
    s.Key("Enter", 35 - ForegroundBarField).Key("Enter"); // round to Help text
    s.Key("BS", 2).Type("lp me").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    RawRecord expected = start;
    expected.Text(NewlineAt, "AddX").Int(ForegroundBarAt, 4);
    EXPECT_EQ(ReadFile(), expected.bytes);
}

TEST_F(Session, ThirtyFiveEntersComeBackToNewlineText) {
    Script s;
    s.Key("Enter", 35).Check([] {
        pc::VideoState v = pc::CurrentVideo();
        EXPECT_EQ(v.cursorCol + 1, 19);
        EXPECT_EQ(v.cursorRow + 1, 6);
        EXPECT_EQ(CharAt(19, 6), 0xFA);
        EXPECT_EQ(AttrAt(19, 6), 0x08) << "the field being edited shows dark dots";
    });
    s.Type("A").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(ReadFile(), RawRecord().Text(NewlineAt, "A").bytes);
}

// Every field in its place in the walk: each one gets a value of its own.
TEST_F(Session, WalkVisitsAll35FieldsInOrder) {
    RawRecord start;
    for (size_t i = 173; i < 193; ++i) start.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    start.bytes[199] = 0x5A;
    WriteFile(start.bytes);
    Script s;
    for (int i = 0; i < 7; ++i) s.Type(std::string(1, char('A' + i))).Key("Enter");
    for (int f = 0; f < 20; ++f) s.Key("Right", f + 1).Key("Enter");
    for (int f = 0; f < 6; ++f) s.Key("Right", f + 2).Key("Enter");
    s.Key("Space").Key("Enter");
    s.Key("Right", 2).Key("Enter");
    s.Type("Z").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);

    liner::ConfigRecord door = LoadAsDoor();
    EXPECT_EQ(door.NewlineText, "AZ");
    EXPECT_EQ(door.HelpText, "B");
    EXPECT_EQ(door.QuitText, "C");
    EXPECT_EQ(door.NameText, "D");
    EXPECT_EQ(door.HandleText, "E");
    EXPECT_EQ(door.SaveText, "F");
    EXPECT_EQ(door.AbortText, "G");
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(int(door.XPos[k]), 2 * k + 1) << "column of entry " << k + 1;
        EXPECT_EQ(int(door.YPos[k]), 2 * k + 2) << "row of entry " << k + 1;
    }
    EXPECT_EQ(int(door.ForegroundBar), 2);
    EXPECT_EQ(int(door.BackgroundBar), 3);
    EXPECT_EQ(int(door.Foreground), 4);
    EXPECT_EQ(int(door.FirstColor), 5);
    EXPECT_EQ(int(door.LengthNames), 6);
    EXPECT_EQ(int(door.LengthLines), 7);
    EXPECT_EQ(int(door.MacrosOn), 1);
    EXPECT_EQ(int(door.MaxNumbers), 2);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(int(door.Reserved1[i]), start.bytes[173 + i]);
    EXPECT_EQ(int(door.Reserved2), 0x5A);
    // The same values at the file's own offsets.
    RawRecord saved{ReadFile()};
    EXPECT_EQ(saved.IntAt(XPosAt + 18), 19);
    EXPECT_EQ(saved.IntAt(YPosAt), 2);
    EXPECT_EQ(saved.bytes[MacrosAt], 1);
    EXPECT_EQ(saved.IntAt(MaxNumbersAt), 2);
}

// A record full of arbitrary bytes (texts within their 18 characters) comes
// back byte for byte after Enter through every field: nothing is cleaned up,
// nothing wrapped that the sysop did not step, the reserved bytes and the
// unused ends of the texts stay.
TEST_F(Session, FullWalkWritesAnArbitraryRecordBackUnchanged) {
    std::mt19937 rng(209);
    RawRecord start;
    for (auto& b : start.bytes) b = static_cast<uint8_t>(rng());
    for (size_t t = 0; t < 7; ++t) start.bytes[19 * t] = static_cast<uint8_t>(rng() % 19);
    WriteFile(start.bytes);
    Script s;
    s.Key("Enter", 35).Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(ReadFile(), start.bytes);
}

TEST_F(Session, EscOnTheMacroSwitchKeepsTheToggledValue) {
    WriteFile(RawRecord().bytes);
    Script s;
    s.Key("Enter", MacrosField).Key("Space").Check([] { EXPECT_EQ(TextAt(46, 18, 3), "ON\xFA"); });
    s.Key("Space").Check([] { EXPECT_EQ(TextAt(46, 18, 3), "OFF"); });
    s.Key("Space").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(RawRecord{ReadFile()}.bytes[MacrosAt], 1);
}

TEST_F(Session, SpaceOnAnUnknownMacroValueSwitchesItOn) {
    WriteFile(RawRecord().bytes);
    RawRecord start;
    start.bytes[MacrosAt] = 7;
    WriteFile(start.bytes);
    Script s;
    s.Key("Enter", MacrosField).Check([] {
        EXPECT_EQ(TextAt(46, 18, 3), "\xFA\xFA\xFA") << "no text for other values";
    });
    s.Key("Space").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(RawRecord{ReadFile()}.bytes[MacrosAt], 1);
}

// Editing keys of a text field, on "Newline text".
struct TextEdit {
    const char* name;
    const char* before;
    std::vector<const char*> keys; // names; "'xyz" types xyz
    const char* after;
};

class TextField : public VexCfgTest, public testing::WithParamInterface<TextEdit> {};

TEST_P(TextField, EditsInPlace) {
    const TextEdit& c = GetParam();
    WriteFile(RawRecord().Text(NewlineAt, c.before).bytes);
    Script s;
    for (const char* k : c.keys) {
        if (k[0] == '\'')
            s.Type(k + 1);
        else
            s.Key(k);
    }
    s.Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(LoadAsDoor().NewlineText, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextField,
    testing::Values(
        TextEdit{
            "NineteenthCharacterIsRefused", "", {"'ABCDEFGHIJKLMNOPQRS"}, "ABCDEFGHIJKLMNOPQR"},
        TextEdit{
            "FullTextRefusesAnInsert", "ABCDEFGHIJKLMNOPQR", {"Left", "'x"}, "ABCDEFGHIJKLMNOPQR"},
        TextEdit{"InsertsAtTheCursor", "abc", {"Left", "'X"}, "abXc"},
        TextEdit{"BackspaceRemovesBeforeTheCursor", "abc", {"Left", "BS"}, "ac"},
        TextEdit{"BackspaceAtTheStartDoesNothing",
                 "abc",
                 {"Left", "Left", "Left", "Left", "BS", "'X"},
                 "Xabc"},
        TextEdit{"DeleteRemovesUnderTheCursor", "abc", {"Left", "Left", "Del"}, "ac"},
        TextEdit{"DeleteAtTheEndDoesNothing", "abc", {"Del", "'X"}, "abcX"},
        TextEdit{"RightStopsAtTheEnd", "ab", {"Right", "Right", "Left", "'X"}, "aXb"},
        TextEdit{"OtherExtendedKeysAreIgnored", "ab", {"F1", "Home", "Up", "'X"}, "abX"},
        TextEdit{"ControlCharactersAreIgnored", "ab", {"C-a", "Tab", "'X"}, "abX"},
        TextEdit{"BlankAndHighCharactersAreTaken", "ab", {"' \xE1\xFF"}, "ab \xE1\xFF"}),
    [](const testing::TestParamInfo<TextEdit>& i) { return std::string(i.param.name); });

TEST_F(Session, DeleteShowsADarkDotAfterTheShorterText) {
    WriteFile(RawRecord().Text(NewlineAt, "abc").bytes);
    Script s;
    s.Key("Left", 2).Key("Del").Check([] {
        EXPECT_EQ(TextAt(19, 6, 3), "ac\xFA");
        EXPECT_EQ(AttrAt(19, 6), 0x07);
        EXPECT_EQ(AttrAt(20, 6), 0x07);
        EXPECT_EQ(AttrAt(21, 6), 0x08);
        pc::VideoState v = pc::CurrentVideo();
        EXPECT_EQ(v.cursorCol + 1, 20);
    });
    s.Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(LoadAsDoor().NewlineText, "abc") << "Esc drops the edit";
}

// While the program waits for a key, the cursor stands in the field the key
// goes to: at the insertion point of a text, on the first digit of a number,
// on the macro switch.
TEST_F(Session, TheCursorStandsInTheActiveField) {
    RawRecord start;
    start.Text(HelpAt, "abc");
    start.Int(LengthLinesAt, 40);
    WriteFile(start.bytes);
    struct Place {
        const char* field;
        int fieldsBefore;
        int column, row;
    };
    const Place places[] = {
        {"Newline text", 0, 19, 6},   {"Help text", 1, 22, 7},       {"Lightbar XPOS", 7, 69, 6},
        {"Lightbar YPOS", 8, 74, 6},  {"Names XPOS", 9, 69, 7},      {"Foreground Bar", 27, 20, 15},
        {"Length lines", 32, 46, 17}, {"Macros on/off", 33, 46, 18}, {"Max. numbers", 34, 46, 19},
    };
    Script s;
    int walked = 0;
    for (const Place& p : places) {
        s.Key("Enter", p.fieldsBefore - walked).Check([p] {
            pc::VideoState v = pc::CurrentVideo();
            EXPECT_EQ(v.cursorCol + 1, p.column) << p.field;
            EXPECT_EQ(v.cursorRow + 1, p.row) << p.field;
            EXPECT_TRUE(v.cursorVisible) << p.field;
        });
        walked = p.fieldsBefore;
    }
    s.Key("Esc");
    EXPECT_EQ(Run(s), 0);
}

// Cursor shapes set through the video BIOS, in order.
std::vector<uint16_t> shapes;
pc::IntHandler video = nullptr;
void RecordShapes(pc::Registers& r) {
    if (pc::Hi(r.ax) == 0x01) shapes.push_back(r.cx);
    video(r);
}

TEST_F(Session, CursorShapesOfTheFields) {
    video = pc::SetIntHandler(0x10, RecordShapes);
    Script s;
    s.Check(
        [] { EXPECT_EQ(shapes, std::vector<uint16_t>{0x1F0D}) << "a text field sets it once"; });
    s.Key("Enter", 7).Check([] {
        EXPECT_EQ(pc::CurrentVideo().cursorStart, 0x1F);
        shapes.clear();
    });
    s.Key("Right").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    pc::SetIntHandler(0x10, video);
    // After each key of a number no cursor, before the next the field's
    // shape again; at the end the shape the program found at start.
    const std::vector<uint16_t> expected = {0x2000, 0x1F0D, 0x2000, 0x1F0D, 0x1F0D, 0x2000, 0x0607};
    EXPECT_EQ(shapes, expected);
    shapes.clear();
}

} // namespace
