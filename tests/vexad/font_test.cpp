// The character generator: PSF1 and PSF2 fonts, their Unicode tables, gzip,
// and Debian's console font when it is installed.
#include "test_fonts.h"
#include "vexad/psffont.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace vexad;
using namespace vexad_test;

namespace {

// The code that CP437 code C is drawn with: 0 is a blank like 32.
int Drawn(int c) {
    return c == 0 ? 0x20 : c;
}

void ExpectPatterns(const Font& f) {
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 16; ++r)
            ASSERT_EQ(f.glyph[c][r], PatternRow(Drawn(c), r)) << "code " << c << " row " << r;
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "vexad_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

TEST(VexadFont, Psf1WithUnicodeTableMapsCp437ThroughTheTable) {
    Font f;
    std::string why;
    ASSERT_TRUE(ParsePsfFont(MakePsf1(true), f, why)) << why;
    ExpectPatterns(f);
    EXPECT_EQ(f.unmapped, 0);
}

TEST(VexadFont, Psf1WithoutTableIsInCp437Order) {
    Font f;
    std::string why;
    ASSERT_TRUE(ParsePsfFont(MakePsf1(false), f, why)) << why;
    for (int c = 0; c < 256; ++c) EXPECT_EQ(f.glyph[c][5], PatternRow(c, 5));
}

TEST(VexadFont, EightRowFontIsScaledToSixteenRows) {
    Font f;
    std::string why;
    ASSERT_TRUE(ParsePsfFont(MakePsf1(true, 8), f, why)) << why;
    for (int r = 0; r < 16; ++r) EXPECT_EQ(f.glyph['A'][r], PatternRow('A', (r / 2) * 2)) << r;
}

TEST(VexadFont, Psf2WithUtf8Table) {
    Font f;
    std::string why;
    ASSERT_TRUE(ParsePsfFont(MakePsf2(16), f, why)) << why;
    ExpectPatterns(f);
}

TEST(VexadFont, MissingCodePointsUseTheReplacementOrABlank) {
    // A table that knows only 'A' and '?': everything else shows '?'.
    std::string s = MakePsf1(false);
    s[2] = 0x02;
    for (int g = 0; g < 256; ++g) {
        if (g == 'A' || g == '?') PutLe16(s, static_cast<uint16_t>(g));
        PutLe16(s, 0xFFFF);
    }
    Font f;
    std::string why;
    ASSERT_TRUE(ParsePsfFont(s, f, why)) << why;
    EXPECT_EQ(f.glyph['A'][3], PatternRow('A', 3));
    EXPECT_EQ(f.glyph['B'][3], PatternRow('?', 3));
    EXPECT_EQ(f.unmapped, 254);
}

TEST(VexadFont, RejectsWhatIsNoFont) {
    Font f;
    std::string why;
    EXPECT_FALSE(ParsePsfFont("hello, world", f, why));
    EXPECT_NE(why.find("not a PSF font"), std::string::npos) << why;
    EXPECT_FALSE(ParsePsfFont(MakePsf1(true).substr(0, 1000), f, why));
    EXPECT_NE(why.find("truncated"), std::string::npos) << why;
    std::string wide = MakePsf2(16);
    wide[28] = 16; // 16 pixels wide
    EXPECT_FALSE(ParsePsfFont(wide, f, why));
    EXPECT_NE(why.find("8 are needed"), std::string::npos) << why;
}

TEST(VexadFont, LoadsGzipAndPlainFiles) {
    const std::string gz = TempPath("font.psf.gz"), plain = TempPath("font.psf");
    const std::string bytes = MakePsf1(true);
    gzFile out = gzopen(gz.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
    std::ofstream(plain, std::ios::binary) << bytes;
    for (const std::string& path : {gz, plain}) {
        Font f;
        std::string why;
        ASSERT_TRUE(LoadPsfFont(path, f, why)) << why;
        ExpectPatterns(f);
    }
    std::remove(gz.c_str());
    std::remove(plain.c_str());
}

TEST(VexadFont, MissingFileGivesAClearReason) {
    Font f;
    std::string why;
    EXPECT_FALSE(LoadPsfFont("/nonexistent/vexad/font.psf.gz", f, why));
    EXPECT_NE(why.find("/nonexistent/vexad/font.psf.gz"), std::string::npos) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST(VexadFont, FontPathComesFromTheEnvironment) {
    unsetenv(kFontVariable);
    EXPECT_EQ(FontPath(), kDefaultFontPath);
    setenv(kFontVariable, "/tmp/other.psf", 1);
    EXPECT_EQ(FontPath(), "/tmp/other.psf");
    setenv(kFontVariable, "", 1);
    EXPECT_EQ(FontPath(), kDefaultFontPath);
    unsetenv(kFontVariable);
}

TEST(VexadFont, DebianConsoleFont) {
    if (access(kDefaultFontPath, R_OK) != 0)
        GTEST_SKIP() << kDefaultFontPath << " missing (console-data)";
    Font f;
    std::string why;
    ASSERT_TRUE(LoadPsfFont(kDefaultFontPath, f, why)) << why;
    EXPECT_EQ(f.unmapped, 0);
    auto blank = [&](int c) {
        for (uint8_t row : f.glyph[c])
            if (row) return false;
        return true;
    };
    EXPECT_TRUE(blank(0));
    EXPECT_TRUE(blank(' '));
    EXPECT_TRUE(blank(0xFF));
    EXPECT_FALSE(blank('A'));
    EXPECT_FALSE(blank(0xFE)); // the square of the closing lines
    EXPECT_FALSE(blank(0xC4)); // the rules
    // The full block is all ink, the horizontal line one row of it.
    for (uint8_t row : f.glyph[0xDB]) EXPECT_EQ(row, 0xFF);
    int full = 0;
    for (uint8_t row : f.glyph[0xC4]) full += row == 0xFF;
    EXPECT_GE(full, 1);
}
