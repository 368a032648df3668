// The drawn form against the form's tables: labels, headings, dot fields,
// frame and colours, read back from the video memory; and where the values
// stand and in which colours.
#include "directvideo/directvideo.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "session.h"
#include "vexcfg/cfgform.h"
#include "vexcfg/cfgscreen.h"
#include "vexcfg/cfgstate.h"

#include <cstring>

using namespace vexcfgtest;

namespace {

class Form : public testing::Test {
  protected:
    void SetUp() override {
        pc::SetClock(&clock);
        pc::InstallPcServices();
        dv::InitDirectVideo();
        vexcfg::Config = {};
    }
    void TearDown() override { pc::SetClock(nullptr); }
    pc::FakeClock clock;
};

struct Label {
    int column, row;
    const char* text;
    bool colon; // followed by ":" in colour 2
};

// Labels: the first letter white, the rest light grey.
const Label Labels[] = {
    {3, 6, "Newline text", true},      {3, 7, "Help text", true},
    {3, 8, "Quit text", true},         {3, 9, "Name text", true},
    {3, 10, "Handle text", true},      {3, 11, "Save text", true},
    {3, 12, "Abort text", true},       {52, 6, "Lightbar", false},
    {52, 7, "Names", false},           {52, 8, "Lines", false},
    {52, 9, "First option", false},    {52, 10, "Second option", false},
    {52, 11, "Third option", false},   {52, 12, "Fourth option", false},
    {52, 13, "Fifth option", false},   {52, 14, "Sixth option", false},
    {52, 15, "Seventh option", false}, {3, 15, "Foreground Bar", false},
    {3, 16, "Background Bar", false},  {3, 17, "Foreground", false},
    {29, 15, "First color", false},    {29, 16, "Length names", false},
    {29, 17, "Length lines", false},   {29, 18, "Macros on/off", false},
    {29, 19, "Max. numbers", false},
};

struct Heading {
    int column, row;
    const char* text;
    uint8_t color;
    bool colon;
};

const Heading Headings[] = {
    {26, 4, "Text", 15, false},     {68, 4, "XPOS", 15, false},  {73, 4, "YPOS", 15, false},
    {41, 6, "Positions", 10, true}, {3, 14, "Colors", 10, true}, {29, 14, "Specials", 10, true},
};

struct Dots {
    int column, row, count;
};

std::vector<Dots> DotFields() {
    std::vector<Dots> d;
    for (int row = 6; row <= 12; ++row) d.push_back({19, row, 18});
    for (int row = 6; row <= 15; ++row) {
        d.push_back({69, row, 2});
        d.push_back({74, row, 2});
    }
    for (int row = 15; row <= 17; ++row) d.push_back({20, row, 2});
    for (int row = 15; row <= 19; ++row) d.push_back({46, row, row == 18 ? 3 : 2});
    return d;
}

bool IsBox(uint8_t c) {
    return c >= 0xB3 && c <= 0xDA;
}

TEST_F(Form, LabelsHaveAWhiteFirstLetterAndTheirColons) {
    vexcfg::DrawForm();
    for (const Label& l : Labels) {
        int n = static_cast<int>(std::strlen(l.text));
        EXPECT_EQ(TextAt(l.column, l.row, n), l.text);
        EXPECT_EQ(AttrAt(l.column, l.row), 0x0F) << l.text;
        for (int i = 1; i < n; ++i) EXPECT_EQ(AttrAt(l.column + i, l.row), 0x07) << l.text;
        if (l.colon) {
            EXPECT_EQ(CharAt(l.column + n, l.row), ':') << l.text;
            EXPECT_EQ(AttrAt(l.column + n, l.row), 0x02) << l.text;
        }
    }
}

TEST_F(Form, HeadingsInTheirColours) {
    vexcfg::DrawForm();
    for (const Heading& h : Headings) {
        int n = static_cast<int>(std::strlen(h.text));
        EXPECT_EQ(TextAt(h.column, h.row, n), h.text);
        for (int i = 0; i < n; ++i) EXPECT_EQ(AttrAt(h.column + i, h.row), h.color) << h.text;
        if (h.colon) {
            EXPECT_EQ(CharAt(h.column + n, h.row), ':') << h.text;
            EXPECT_EQ(AttrAt(h.column + n, h.row), 0x02) << h.text;
        }
    }
}

// With nothing to show over them (empty texts, a macro value other than 0
// and 1), the dot fields are whole; a number covers only its own cells.
TEST_F(Form, DotFieldsAreWhiteDotsBehindTheValues) {
    vexcfg::Config.MacrosOn = 2;
    vexcfg::DrawForm();
    for (const Dots& d : DotFields()) {
        bool number = d.count < 18 && !(d.column == 46 && d.row == 18);
        for (int i = number ? 1 : 0; i < d.count; ++i) {
            EXPECT_EQ(CharAt(d.column + i, d.row), 0xFA) << d.column << "," << d.row;
            EXPECT_EQ(AttrAt(d.column + i, d.row), 0x0F) << d.column << "," << d.row;
        }
        if (number) {
            EXPECT_EQ(CharAt(d.column, d.row), '0');
        }
        // The cell after a field is not a dot.
        EXPECT_NE(CharAt(d.column + d.count, d.row), 0xFA) << d.column << "," << d.row;
    }
}

TEST_F(Form, StoredFormHoldsEveryDotField) {
    for (const Dots& d : DotFields())
        for (int i = 0; i < d.count; ++i) {
            size_t cell = size_t((d.row - 1) * 80 + d.column - 1 + i) * 2;
            EXPECT_EQ(vexcfg::CfgForm[cell], 0xFA) << d.column + i << "," << d.row;
            EXPECT_EQ(vexcfg::CfgForm[cell + 1], 0x0F) << d.column + i << "," << d.row;
        }
}

TEST_F(Form, FrameOfBoxCharactersInDarkGrey) {
    vexcfg::DrawForm();
    auto frame = [](int column, int row) {
        EXPECT_TRUE(IsBox(CharAt(column, row))) << column << "," << row;
        EXPECT_EQ(AttrAt(column, row), 0x08) << column << "," << row;
    };
    for (int row = 3; row <= 22; ++row) {
        frame(1, row);
        frame(80, row);
    }
    for (int column = 1; column <= 80; ++column) frame(column, 5); // the double rule
    EXPECT_EQ(CharAt(2, 5), 0xCD);
    for (int column : {2, 79}) {
        frame(column, 3);
        frame(column, 22);
    }
    // The title stands in the middle of the top line.
    std::string top = TextAt(1, 3, 80);
    size_t title = top.find("vexcfg");
    ASSERT_NE(title, std::string::npos);
    EXPECT_GT(title, 20u);
    EXPECT_LT(title, 50u);
    // Nothing outside the frame.
    for (int row : {1, 2, 23, 24, 25}) EXPECT_EQ(TextAt(1, row, 80), std::string(80, ' '));
}

TEST_F(Form, KeyHelpOnTheBottomLine) {
    vexcfg::DrawForm();
    std::string bottom = TextAt(1, 22, 80);
    for (const char* help : {"[ESC=QUiT/S\x92VE]", "[\x11 \x10=CH\x92NGE POS]",
                             "[SPACE\xCDT\xEDGGLE", "[ENTER=NEXT FiELD]"})
        EXPECT_NE(bottom.find(help), std::string::npos) << help;
}

TEST_F(Form, LogoOfThreeBoxLettersInRows18To20) {
    vexcfg::DrawForm();
    for (int letter = 0; letter < 3; ++letter) {
        int boxes = 0;
        for (int row = 18; row <= 20; ++row)
            for (int column = 55 + letter * 8; column < 62 + letter * 8; ++column) {
                uint8_t c = CharAt(column, row);
                EXPECT_TRUE(c == ' ' || IsBox(c)) << column << "," << row;
                boxes += IsBox(c);
            }
        EXPECT_GE(boxes, 5) << "letter " << letter + 1;
    }
    for (int row = 18; row <= 20; ++row) {
        EXPECT_EQ(CharAt(54, row), ' ');
        EXPECT_EQ(CharAt(78, row), ' ');
    }
}

struct Shown {
    int column, row;
    const char* text;
    uint8_t attr;
};

TEST_F(Form, ValuesStandInTheirPlacesAndColours) {
    vexcfg::Config.NewlineText = "Hi";
    vexcfg::Config.AbortText = "123456789012345678";
    vexcfg::Config.XPos[0] = 5;
    vexcfg::Config.YPos[0] = 80;
    vexcfg::Config.XPos[9] = 12;
    vexcfg::Config.YPos[9] = 3;
    vexcfg::Config.ForegroundBar = 14;
    vexcfg::Config.BackgroundBar = 1;
    vexcfg::Config.Foreground = 9;
    vexcfg::Config.FirstColor = 12;
    vexcfg::Config.LengthNames = 40;
    vexcfg::Config.LengthLines = -5;
    vexcfg::Config.MacrosOn = 1;
    vexcfg::Config.MaxNumbers = 80;
    vexcfg::DrawForm();
    const Shown shown[] = {
        {19, 6, "Hi\xFA", 0}, // attributes checked below
        {19, 12, "123456789012345678 ", 0},
        {69, 6, "5\xFA", 0},
        {74, 6, "80", 0},
        {69, 15, "12", 0},
        {74, 15, "3\xFA", 0},
        {20, 15, "14", 0x0E},
        {20, 16, "1\xFA", 0x1E},
        {20, 17, "9\xFA", 0x09},
        {46, 15, "12", 0x0C},
        {46, 16, "40", 0x07},
        {46, 17, "-5", 0x07},
        {46, 18, "ON\xFA", 0x07},
        {46, 19, "80", 0x07},
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(TextAt(s.column, s.row, int(std::strlen(s.text))), s.text)
            << s.column << "," << s.row;
        if (s.attr) {
            EXPECT_EQ(AttrAt(s.column, s.row), s.attr) << s.column << "," << s.row;
        }
    }
    EXPECT_EQ(AttrAt(19, 6), 0x07);
    EXPECT_EQ(AttrAt(20, 6), 0x07);
    EXPECT_EQ(AttrAt(21, 6), 0x0F);
    EXPECT_EQ(AttrAt(69, 6), 0x07);
    EXPECT_EQ(AttrAt(70, 6), 0x0F);
    EXPECT_EQ(AttrAt(36, 12), 0x07);
}

} // namespace
