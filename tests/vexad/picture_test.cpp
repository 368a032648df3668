// The built-in picture: its size and the layout left to the
// implementer (rules, the cyan panel, cyan and light cyan texts).
#include "vexad/picture.h"
#include "vexad/raster.h"

#include <gtest/gtest.h>

#include <string>

using namespace vexad;

namespace {
// 1-based column and row.
uint8_t Ch(int col, int row) {
    return kPictureCells[((row - 1) * kPictureWidth + (col - 1)) * 2];
}
uint8_t Attr(int col, int row) {
    return kPictureCells[((row - 1) * kPictureWidth + (col - 1)) * 2 + 1];
}
std::string RowText(int row) {
    std::string s;
    for (int c = 1; c <= kPictureWidth; ++c) s += static_cast<char>(Ch(c, row));
    return s;
}
} // namespace

// What vexad_picgen made of vexad/picture.txt.
TEST(VexadPicture, Is400By25CellsOf20000Bytes) {
    EXPECT_EQ(kPictureWidth, 400);
    EXPECT_EQ(kPictureCellBytes, 20000u);
}

TEST(VexadPicture, DarkGreyRulesOnRows2And24) {
    for (int row : {2, 24})
        for (int c = 1; c <= kPictureWidth; ++c) {
            ASSERT_EQ(Ch(c, row), 196) << "row " << row << " column " << c;
            ASSERT_EQ(Attr(c, row), 0x08) << "row " << row << " column " << c;
        }
}

TEST(VexadPicture, FramedCyanPanelAbout118ColumnsOnRows4To22) {
    int first = 0, last = 0;
    for (int c = 1; c <= kPictureWidth; ++c)
        if (Background(Attr(c, 10)) == 3) {
            if (!first) first = c;
            last = c;
        }
    ASSERT_NE(first, 0);
    const int width = last - first + 1;
    EXPECT_GE(width, 110);
    EXPECT_LE(width, 126);
    for (int row = 1; row <= kPictureRows; ++row)
        for (int c = 1; c <= kPictureWidth; ++c) {
            const bool inPanel = row >= 4 && row <= 22 && c >= first && c <= last;
            ASSERT_EQ(Background(Attr(c, row)) == 3, inPanel) << "row " << row << " column " << c;
        }
    // The frame: corners and edges of line characters.
    EXPECT_EQ(Ch(first, 4), 0xC9);
    EXPECT_EQ(Ch(last, 4), 0xBB);
    EXPECT_EQ(Ch(first, 22), 0xC8);
    EXPECT_EQ(Ch(last, 22), 0xBC);
    for (int row = 5; row <= 21; ++row) {
        EXPECT_EQ(Ch(first, row), 0xBA);
        EXPECT_EQ(Ch(last, row), 0xBA);
    }
}

TEST(VexadPicture, TextOutsideThePanelIsCyanOrLightCyanOnBlack) {
    for (int row = 1; row <= kPictureRows; ++row) {
        if (row == 2 || row == 24) continue;
        for (int c = 1; c <= kPictureWidth; ++c) {
            const uint8_t a = Attr(c, row);
            if (Background(a) == 3) continue; // the panel
            EXPECT_FALSE(Blinks(a));
            EXPECT_EQ(Background(a), 0) << "row " << row << " column " << c;
            if (Ch(c, row) != ' ' && Ch(c, row) != 0) {
                EXPECT_TRUE(a == 0x03 || a == 0x0B)
                    << "row " << row << " column " << c << " attr " << int(a);
            }
        }
    }
}

TEST(VexadPicture, AdvertisesTheSuite) {
    std::string all;
    for (int row = 1; row <= kPictureRows; ++row) all += RowText(row) + "\n";
    for (const char* word : {"vexline", "vexcfg", "vexad", "one-liner", "wall", "door"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
    // The first screen (columns 1 to 80) and the last (321 to 400) both carry text.
    int firstScreen = 0, lastScreen = 0;
    for (int row = 3; row <= 23; ++row)
        for (int c = 1; c <= 80; ++c) {
            firstScreen += Ch(c, row) != ' ';
            lastScreen += Ch(c + 320, row) != ' ';
        }
    EXPECT_GT(firstScreen, 300);
    EXPECT_GT(lastScreen, 300);
}
