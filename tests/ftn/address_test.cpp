// FTN addresses in their written forms.
#include "ftn/address.h"

#include <gtest/gtest.h>

namespace {

using ftn::Address;

TEST(FtnAddress, ParsesNodesAndPointsAndRefusesTheRest) {
    const struct {
        const char* text;
        bool ok;
        Address a;
    } cases[] = {
        {"21:1/100", true, {21, 1, 100, 0}},
        {"21:1/100.1", true, {21, 1, 100, 1}},
        {"21:1/100.1@fsxnet", true, {21, 1, 100, 1}},
        {"2:5020/999.0", true, {2, 5020, 999, 0}},
        {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
        {"65536:1/1", false, {}},
        {"21:1/", false, {}},
        {"21:1/100.", false, {}},
        {"21:1/100 ", false, {}},
        {"1/100", false, {}},
        {"-1:1/1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto a = ftn::ParseAddress(c.text);
        EXPECT_EQ(a.has_value(), c.ok) << c.text;
        if (a && c.ok) {
            EXPECT_EQ(*a, c.a) << c.text;
        }
    }
    EXPECT_EQ(ftn::FormatAddress({21, 1, 100, 0}), "21:1/100");
    EXPECT_EQ(ftn::FormatAddress({21, 1, 100, 7}), "21:1/100.7");
}

TEST(FtnAddress, SeenByListsWriteANetOnceAndReadBack) {
    const std::vector<Address> list = {{0, 1, 100, 0}, {0, 1, 200, 0}, {0, 3, 5, 0}, {0, 1, 7, 0}};
    EXPECT_EQ(ftn::Format2DList(list), "1/100 200 3/5 1/7");
    EXPECT_EQ(ftn::Parse2DList("1/100 200 3/5 1/7"), list);
    // Words that are no address drop out; a node before any net has none.
    EXPECT_EQ(ftn::Parse2DList("7 x 1/100  y/2 200 1/99999"),
              (std::vector<Address>{{0, 1, 100, 0}, {0, 1, 200, 0}}));
}

} // namespace
