#include "console/garble.h"

#include <gtest/gtest.h>

namespace {

TEST(Garble, EveryPartCoversItsWholeRange) {
    std::mt19937 random(1234);
    int rowMin = 99, rowMax = -1, colMin = 99, colMax = -1, lenMin = 99, lenMax = -1;
    int codeMin = 999, codeMax = -1;
    for (int i = 0; i < 5000; ++i) {
        console::GarbleBurst b = console::MakeGarble(random);
        rowMin = std::min<int>(rowMin, b.Row);
        rowMax = std::max<int>(rowMax, b.Row);
        colMin = std::min<int>(colMin, b.Column);
        colMax = std::max<int>(colMax, b.Column);
        lenMin = std::min<int>(lenMin, static_cast<int>(b.Text.size()));
        lenMax = std::max<int>(lenMax, static_cast<int>(b.Text.size()));
        for (char ch : b.Text) {
            codeMin = std::min<int>(codeMin, static_cast<uint8_t>(ch));
            codeMax = std::max<int>(codeMax, static_cast<uint8_t>(ch));
        }
    }
    EXPECT_EQ(rowMin, 0);
    EXPECT_EQ(rowMax, 23);
    EXPECT_EQ(colMin, 0);
    EXPECT_EQ(colMax, 79);
    EXPECT_EQ(lenMin, 0);
    EXPECT_EQ(lenMax, 59);
    EXPECT_EQ(codeMin, 0);
    EXPECT_EQ(codeMax, 254);
}

} // namespace
