#include "platform/fossil/telnet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pc::fossil {
namespace {

struct FilterCase {
    const char* name;
    std::vector<std::string> pieces; // what the client sends, read by read
    std::string data;                // what the door receives
    std::string reply;               // what the driver answers
    bool offered = false;            // the driver offered its options first
};

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

class TelnetFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(TelnetFilter, RemovesCommandsAndAnswersOptions) {
    const FilterCase& c = GetParam();
    TelnetReader reader;
    std::string data, reply, offer;
    if (c.offered) reader.Offer(offer);
    for (const std::string& piece : c.pieces)
        reader.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), data, reply);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
}

// IAC 255, SB 250, SE 240, WILL 251, WONT 252, DO 253, DONT 254;
// options: ECHO 1, SGA 3, TTYPE 24, NAWS 31, LINEMODE 34.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilter,
    testing::Values(
        FilterCase{"PlainText", {"hello\x1b[A"}, "hello\x1b[A", ""},
        FilterCase{"DoubledIacIsByte255", {B({'a', 255, 255, 'b'})}, B({'a', 255, 'b'}), ""},
        FilterCase{"IacSplitAcrossReads", {B({'a', 255}), B({255}), "b"}, B({'a', 255, 'b'}), ""},
        FilterCase{"CrNulIsCr", {B({13, 0, 'x'})}, "\rx", ""},
        FilterCase{"CrLfIsCr", {"a\r\nb"}, "a\rb", ""},
        FilterCase{"CrLfSplitAcrossReads", {"a\r", "\nb"}, "a\rb", ""},
        FilterCase{"CrCrLfKeepsBothCr", {"\r\r\n"}, "\r\r", ""},
        FilterCase{"LoneCrAndLoneLfPass", {"\rz\n"}, "\rz\n", ""},
        FilterCase{"CrBeforeIacIac", {B({13, 255, 255})}, B({13, 255}), ""},
        FilterCase{"SimpleCommandsDropped", {B({'a', 255, 241, 255, 249, 'b'})}, "ab", ""},
        FilterCase{"UnknownWillRefused", {B({255, 251, 31, 'k'})}, "k", B({255, 254, 31})},
        FilterCase{"UnknownDoRefused", {B({255, 253, 24})}, "", B({255, 252, 24})},
        FilterCase{
            "OptionSplitAcrossReads", {B({255}), B({251}), B({34}), "q"}, "q", B({255, 254, 34})},
        FilterCase{"DoEchoAcceptedOnce", {B({255, 253, 1, 255, 253, 1})}, "", B({255, 251, 1})},
        FilterCase{"DoEchoAfterOfferNotAnswered", {B({255, 253, 1, 255, 253, 3})}, "", "", true},
        FilterCase{"DontEchoAfterAgreementAnswered",
                   {B({255, 253, 1, 255, 254, 1})},
                   "",
                   B({255, 252, 1}),
                   true},
        FilterCase{"WillSgaAcceptedOnce", {B({255, 251, 3, 255, 251, 3})}, "", B({255, 253, 3})},
        FilterCase{"WontAfterWillAnswered",
                   {B({255, 251, 3, 255, 252, 3})},
                   "",
                   B({255, 253, 3, 255, 254, 3})},
        FilterCase{"WontForOffNotAnswered", {B({255, 252, 31})}, "", ""},
        FilterCase{"SubnegotiationDropped",
                   {B({'<', 255, 250, 31, 0, 80, 0, 24, 255, 240, '>'})},
                   "<>",
                   ""},
        FilterCase{"SubnegotiationWithIacIacAndSplit",
                   {B({255, 250, 24, 0, 255}), B({255, 'x', 255}), B({240, 'y'})},
                   "y",
                   ""}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST(TelnetOffer, OffersEchoAndSuppressGoAheadOnce) {
    TelnetReader reader;
    std::string first, second;
    reader.Offer(first);
    reader.Offer(second);
    EXPECT_EQ(first, B({255, 251, 1, 255, 251, 3}));
    EXPECT_EQ(second, "");
}

// For a child program that moves files: binary is asked for both ways once;
// the client's answers settle it; in transparent mode CR LF stays as it
// came, and CR NUL reads as CR only while the client does not send binary.
TEST(TelnetBinary, RequestedOnceAndTransparentAsTheClientSends) {
    struct Case {
        const char* name;
        std::string answer; // the client's answer to the request
        bool weSendBinary;
        std::string data; // what "a CR NUL b CR LF c CR x" reads as
    };
    const Case cases[] = {
        {"Agreed", B({255, 253, 0, 255, 251, 0}), true, B({'a', 13, 0, 'b', 13, 10, 'c', 13, 'x'})},
        {"Refused", B({255, 254, 0, 255, 252, 0}), false, B({'a', 13, 'b', 13, 10, 'c', 13, 'x'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetReader reader;
        std::string request, again, data, reply;
        reader.RequestBinary(request);
        EXPECT_EQ(request, B({255, 251, 0, 255, 253, 0}));
        EXPECT_TRUE(reader.BinaryPending());
        reader.RequestBinary(again);
        EXPECT_EQ(again, "");
        reader.SetTransparent(true);
        std::string in = c.answer + B({'a', 13, 0, 'b', 13, 10, 'c', 13, 'x'});
        reader.Feed(reinterpret_cast<const uint8_t*>(in.data()), in.size(), data, reply);
        EXPECT_FALSE(reader.BinaryPending());
        EXPECT_EQ(reader.WeSendBinary(), c.weSendBinary);
        EXPECT_EQ(reply, "");
        EXPECT_EQ(data, c.data);
    }
}

} // namespace
} // namespace pc::fossil
