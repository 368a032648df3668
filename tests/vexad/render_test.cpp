// The emulated adapter drawn through SDL's offscreen (or dummy) video driver
// with the software renderer: which pixels of the picture a pan position
// shows, the scaling, and the blink.
#include "test_fonts.h"
#include "vexad/frame.h"
#include "vexad/picture.h"
#include "vexad/raster.h"
#include "vexad/scaler.h"
#include "vexad/screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vexad;

namespace {

// The font the tests draw with: Debian's when installed, else the synthetic
// one (every glyph distinct either way for what the tests look at).
const Font& TestFont() {
    static const Font font = [] {
        Font f;
        std::string why;
        if (access(kDefaultFontPath, R_OK) == 0 && LoadPsfFont(kDefaultFontPath, f, why)) return f;
        return vexad_test::SyntheticFont();
    }();
    return font;
}

// The pixel of the picture at picture pixel (X, Y), worked out from the
// cells alone (not through RasterizePicture).
uint32_t PicturePixel(const TextPicture& p, int x, int y, bool blinkOn = true) {
    const int col = x / 8, bit = x % 8, row = y / 16, line = y % 16;
    const uint8_t ch = p.cells[(row * p.width + col) * 2];
    const uint8_t attr = p.cells[(row * p.width + col) * 2 + 1];
    const bool ink = (TestFont().glyph[ch][line] & (0x80 >> bit)) != 0;
    const bool hidden = (attr & 0x80) && !blinkOn;
    const int colour = ink && !hidden ? (attr & 0x0F) : ((attr >> 4) & 0x07);
    return 0xFF000000u | kVgaPalette[colour];
}

// Both ways to the screen: vexad's own scaling into the window surface, and
// an SDL renderer (SDL's software renderer here) with the picture in textures.
class VexadRender : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        setenv("SDL_RENDER_DRIVER", "software", 1);
        std::string why;
        for (const char* driver : {"offscreen", "dummy"}) {
            setenv("SDL_VIDEODRIVER", driver, 1);
            if (Screen::StartVideo(why)) {
                started_ = true;
                break;
            }
        }
        if (!started_) GTEST_SKIP() << "no SDL offscreen or dummy video driver: " << why;
    }
    void TearDown() override {
        screen_.Close();
        if (started_) SDL_Quit();
    }

    void Open(int w, int h, const TextPicture& picture) {
        std::string why;
        ScreenOptions o;
        o.fullscreen = false;
        o.width = w;
        o.height = h;
        o.backend = GetParam();
        ASSERT_TRUE(screen_.Open(o, why)) << why;
        ASSERT_EQ(screen_.Using(), GetParam());
        ASSERT_TRUE(screen_.Load(picture, TestFont(), why)) << why;
    }

    std::vector<uint32_t> Frame(int position, uint32_t frame, int& w, int& h) {
        screen_.Draw(position, frame);
        std::vector<uint32_t> px;
        EXPECT_TRUE(screen_.ReadPixels(px, w, h)) << SDL_GetError();
        screen_.Present();
        return px;
    }
    std::vector<uint32_t> Frame(int position, uint32_t frame = 0) {
        int w, h;
        auto px = Frame(position, frame, w, h);
        EXPECT_EQ(w, kScreenWidth);
        EXPECT_EQ(h, kScreenHeight);
        return px;
    }

    // Counts the screen pixels that differ from the picture at Position.
    int Mismatches(const std::vector<uint32_t>& px, const TextPicture& p, int position,
                   bool blinkOn = true) {
        int bad = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (px[y * kScreenWidth + x] != PicturePixel(p, position + x, y, blinkOn)) ++bad;
        return bad;
    }

    Screen screen_;
    bool started_ = false;
};

bool SameColumn(const std::vector<uint32_t>& a, int ax, const std::vector<uint32_t>& b, int bx) {
    for (int y = 0; y < kScreenHeight; ++y)
        if (a[y * kScreenWidth + ax] != b[y * kScreenWidth + bx]) return false;
    return true;
}

} // namespace

TEST_P(VexadRender, PositionZeroShowsColumns1To80) {
    const TextPicture p = BuiltInPicture();
    Open(kScreenWidth, kScreenHeight, p);
    const auto px = Frame(0);
    EXPECT_EQ(Mismatches(px, p, 0), 0);
    // Cell by cell: screen column c (0-based) is picture column c + 1.
    for (int c = 0; c < 80; ++c)
        for (int row = 0; row < 25; ++row)
            for (int line = 0; line < 16; ++line)
                for (int bit = 0; bit < 8; ++bit) {
                    const uint8_t ch = p.cells[(row * 400 + c) * 2],
                                  attr = p.cells[(row * 400 + c) * 2 + 1];
                    const bool ink = TestFont().glyph[ch][line] & (0x80 >> bit);
                    const uint32_t want = 0xFF000000u | kVgaPalette[ink ? attr & 15 : attr >> 4];
                    ASSERT_EQ(px[(row * 16 + line) * 640 + c * 8 + bit], want)
                        << "column " << c + 1 << " row " << row + 1;
                }
}

TEST_P(VexadRender, PositionThreeShiftsEveryGlyphThreePixelsLeft) {
    const TextPicture p = BuiltInPicture();
    Open(kScreenWidth, kScreenHeight, p);
    const auto at0 = Frame(0);
    const auto at3 = Frame(3);
    EXPECT_EQ(Mismatches(at3, p, 3), 0);
    for (int x = 0; x + 3 < kScreenWidth; ++x)
        ASSERT_TRUE(SameColumn(at3, x, at0, x + 3)) << "x " << x;
    // The rightmost 3 pixel columns are the first 3 of picture column 81.
    for (int x = 637; x < 640; ++x)
        for (int y = 0; y < kScreenHeight; ++y)
            ASSERT_EQ(at3[y * 640 + x], PicturePixel(p, 640 + (x - 637), y));
}

TEST_P(VexadRender, Position2559ShowsTheRightEnd) {
    const TextPicture p = BuiltInPicture();
    Open(kScreenWidth, kScreenHeight, p);
    const auto px = Frame(2559);
    EXPECT_EQ(Mismatches(px, p, 2559), 0);
    // Column 320 starts at screen pixel 1; the last screen pixel is pixel 6
    // of column 400 (the very last pixel of the picture is never shown).
    for (int y = 0; y < kScreenHeight; ++y) {
        ASSERT_EQ(px[y * 640 + 1], PicturePixel(p, 320 * 8, y));
        ASSERT_EQ(px[y * 640 + 639], PicturePixel(p, 399 * 8 + 6, y));
    }
}

TEST_P(VexadRender, EveryPositionAgreesWithThePicture) {
    const TextPicture p = BuiltInPicture();
    Open(kScreenWidth, kScreenHeight, p);
    for (int pos : {1, 7, 8, 9, 640, 1234, 1279, 2000, 2555, 2558})
        EXPECT_EQ(Mismatches(Frame(pos), p, pos), 0) << "position " << pos;
}

TEST_P(VexadRender, ScalesKeepingTheAspect) {
    const TextPicture p = BuiltInPicture();
    // Twice the size: every pixel becomes 2 x 2.
    Open(1280, 800, p);
    int w, h;
    auto px = Frame(3, 0, w, h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 800);
    int bad = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) bad += px[y * 1280 + x] != PicturePixel(p, 3 + x / 2, y / 2);
    EXPECT_EQ(bad, 0);
    screen_.Close();
    // A wider window: black bars left and right, the picture 640 x 400 in the middle.
    Open(1000, 400, p);
    px = Frame(0, 0, w, h);
    ASSERT_EQ(w, 1000);
    bad = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1000; ++x) {
            const uint32_t want = x < 180 || x >= 820 ? 0xFF000000u : PicturePixel(p, x - 180, y);
            bad += px[y * 1000 + x] != want;
        }
    EXPECT_EQ(bad, 0);
}

TEST_P(VexadRender, BlinkingCharactersShowFor16FramesAndHideFor16) {
    // A small picture of blinking and steady characters.
    std::vector<uint8_t> cells(400 * 25 * 2);
    for (size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
        cells[i + 1] = (i / 2) % 3 == 0 ? 0x9E : 0x1F; // yellow on blue, blinking; white on blue
    }
    const TextPicture p{cells.data(), 400, 25};
    Open(kScreenWidth, kScreenHeight, p);
    EXPECT_EQ(Mismatches(Frame(5, 0), p, 5, true), 0);
    EXPECT_EQ(Mismatches(Frame(5, 15), p, 5, true), 0);
    EXPECT_EQ(Mismatches(Frame(5, 16), p, 5, false), 0);
    EXPECT_EQ(Mismatches(Frame(5, 31), p, 5, false), 0);
    EXPECT_EQ(Mismatches(Frame(5, 32), p, 5, true), 0);
    EXPECT_NE(Mismatches(Frame(5, 16), p, 5, true), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, VexadRender, ::testing::Values(Backend::Software, Backend::Gpu),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Software ? "Software" : "Gpu";
                         });

// The scaler alone, without SDL.
TEST(VexadScale, ViewportKeepsTheAspect) {
    struct Row {
        int w, h, x, y, vw, vh;
    } rows[] = {{640, 400, 0, 0, 640, 400},      {1280, 800, 0, 0, 1280, 800},
                {1920, 1080, 96, 0, 1728, 1080}, {1024, 768, 0, 64, 1024, 640},
                {1000, 400, 180, 0, 640, 400},   {640, 480, 0, 40, 640, 400}};
    for (const Row& r : rows) {
        const Viewport v = FitViewport(r.w, r.h);
        EXPECT_EQ(v.x, r.x) << r.w << "x" << r.h;
        EXPECT_EQ(v.y, r.y) << r.w << "x" << r.h;
        EXPECT_EQ(v.w, r.vw) << r.w << "x" << r.h;
        EXPECT_EQ(v.h, r.vh) << r.w << "x" << r.h;
    }
}

TEST(VexadScale, FrameScalerPicksThePannedPixels) {
    const TextPicture p = BuiltInPicture();
    const std::vector<uint32_t> raster = RasterizePicture(p, TestFont(), true);
    const int pw = p.width * 8, ph = p.rows * 16;
    FrameScaler scaler;
    scaler.Prepare(raster.data(), pw, ph, 640, 400);
    for (int pos : {0, 3, 2559}) {
        std::vector<uint32_t> out(640 * 400);
        scaler.Draw(pos, out.data(), 640, 0xFF000000u);
        int bad = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) bad += out[y * 640 + x] != PicturePixel(p, pos + x, y);
        EXPECT_EQ(bad, 0) << "position " << pos;
    }
    // 3 x scale with a pitch wider than the output and bars above and below.
    scaler.Prepare(raster.data(), pw, ph, 1920, 1500);
    EXPECT_TRUE(scaler.PreparedFor(1920, 1500));
    for (int pos : {0, 77, 2559}) {
        std::vector<uint32_t> out(2000 * 1500, 0x12345678u);
        scaler.Draw(pos, out.data(), 2000, 0xFF000000u);
        int bad = 0;
        for (int y = 0; y < 1500; ++y)
            for (int x = 0; x < 2000; ++x) {
                uint32_t want;
                if (x >= 1920)
                    want = 0x12345678u; // past the output: untouched
                else if (y < 150 || y >= 1350)
                    want = 0xFF000000u;
                else
                    want = PicturePixel(p, pos + x / 3, (y - 150) / 3);
                bad += out[y * 2000 + x] != want;
            }
        EXPECT_EQ(bad, 0) << "position " << pos;
    }
}

// What an output of OutW x OutH shows at Position, worked out from the
// cells: output column x of the view shows picture pixel Position +
// floor(x * 640 / w), row y picture row floor(y * 400 / h); black around.
std::vector<uint32_t> ExpectedOutput(const TextPicture& p, int position, int outW, int outH) {
    const Viewport v = FitViewport(outW, outH);
    std::vector<uint32_t> out(static_cast<size_t>(outW) * outH, 0xFF000000u);
    for (int y = 0; y < v.h; ++y) {
        const int sy = y * 400 / v.h;
        for (int x = 0; x < v.w; ++x)
            out[static_cast<size_t>(v.y + y) * outW + v.x + x] =
                PicturePixel(p, position + x * 640 / v.w, sy);
    }
    return out;
}

long Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Every scale pans by whole picture pixels and shows exactly the same frame
// whether it is copied from the scaled phases or looked up column by
// column: a run of positions covering every phase, the ends, and positions
// just past a multiple of the phase count.
TEST(VexadScale, EveryScaleShowsWholePicturePixelsAtEveryPhase) {
    const TextPicture p = BuiltInPicture();
    const std::vector<uint32_t> raster = RasterizePicture(p, TestFont(), true);
    struct Row {
        int w, h, phases; // phases scaled within the default budget
    } rows[] = {
        {640, 400, 1},  {1280, 800, 1}, {1920, 1080, 10}, {1024, 768, 5},
        {1000, 400, 1}, {1440, 900, 4}, {1366, 768, 0}, // A = 160: the column table
        {700, 437, 0},                                  // 699 / 640: 2 GB of phases
    };
    for (const Row& r : rows) {
        FrameScaler phased, table;
        phased.Prepare(raster.data(), 3200, 400, r.w, r.h);
        table.Prepare(raster.data(), 3200, 400, r.w, r.h, 0);
        ASSERT_EQ(phased.Phases(), r.phases) << r.w << "x" << r.h;
        ASSERT_EQ(table.Phases(), 0);
        std::vector<int> positions = {0, 1,  2,  3,  4,   5,    6,    7,   8,
                                      9, 10, 11, 13, 999, 1001, 2558, 2559};
        for (int pos : positions) {
            const std::vector<uint32_t> want = ExpectedOutput(p, pos, r.w, r.h);
            std::vector<uint32_t> out(want.size(), 0x12345678u);
            phased.Draw(pos, out.data(), r.w, 0xFF000000u);
            EXPECT_EQ(Differing(out, want), 0) << r.w << "x" << r.h << " phases, position " << pos;
            std::fill(out.begin(), out.end(), 0x12345678u);
            table.Draw(pos, out.data(), r.w, 0xFF000000u);
            EXPECT_EQ(Differing(out, want), 0) << r.w << "x" << r.h << " table, position " << pos;
        }
    }
}

// A frame after the first changes only the view: the bars are not written.
TEST(VexadScale, DrawViewLeavesTheBarsAlone) {
    const TextPicture p = BuiltInPicture();
    const std::vector<uint32_t> raster = RasterizePicture(p, TestFont(), true);
    for (size_t budget : {kPhaseBudget, size_t{0}}) {
        FrameScaler scaler;
        scaler.Prepare(raster.data(), 3200, 400, 1920, 1080, budget);
        std::vector<uint32_t> out(1920 * 1080);
        scaler.Draw(0, out.data(), 1920, 0xFF000000u);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (x < 96 || x >= 96 + 1728) out[y * 1920 + x] = 0x12345678u;
        scaler.DrawView(1001, out.data(), 1920);
        std::vector<uint32_t> want = ExpectedOutput(p, 1001, 1920, 1080);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (x < 96 || x >= 96 + 1728) want[y * 1920 + x] = 0x12345678u;
        EXPECT_EQ(Differing(out, want), 0) << "budget " << budget;
    }
}

// From frame to frame only what differs is drawn: the result is the new
// frame exactly, and every pixel that changed lies in a rectangle the
// display is told about (inside the view), across drifts, fast pans, turns,
// jumps of more than a screen and the ends.
TEST(VexadScale, DrawChangesGivesTheNewFrameAndWhereItChanged) {
    const TextPicture p = BuiltInPicture();
    const std::vector<uint32_t> raster = RasterizePicture(p, TestFont(), true);
    const std::pair<int, int> moves[] = {{0, 3},       {3, 6},       {1000, 1020}, {1020, 1013},
                                         {100, 800},   {2556, 2559}, {2559, 2540}, {5, 0},
                                         {1234, 1234}, {640, 1279}};
    struct Size {
        int w, h;
        size_t budget;
    } sizes[] = {{640, 400, kPhaseBudget},
                 {1920, 1080, kPhaseBudget},
                 {1920, 1080, 0},
                 {1024, 768, kPhaseBudget},
                 {1366, 768, kPhaseBudget}};
    for (const Size& s : sizes) {
        FrameScaler scaler;
        scaler.Prepare(raster.data(), 3200, 400, s.w, s.h, s.budget);
        const Viewport v = scaler.View();
        for (auto [from, to] : moves) {
            std::vector<uint32_t> before(static_cast<size_t>(s.w) * s.h);
            scaler.Draw(from, before.data(), s.w, 0xFF000000u);
            std::vector<uint32_t> after = before;
            std::vector<Rect> changed;
            scaler.DrawChanges(from, to, after.data(), s.w, changed);
            const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " budget " +
                                     std::to_string(s.budget) + ", " + std::to_string(from) +
                                     " to " + std::to_string(to);
            EXPECT_EQ(Differing(after, ExpectedOutput(p, to, s.w, s.h)), 0) << what;
            if (from == to) {
                EXPECT_TRUE(changed.empty()) << what;
            }
            for (const Rect& r : changed) {
                EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= v.x && r.y >= v.y &&
                            r.x + r.w <= v.x + v.w && r.y + r.h <= v.y + v.h)
                    << what;
            }
            std::vector<bool> covered(after.size());
            for (const Rect& r : changed)
                for (int y = r.y; y < r.y + r.h; ++y)
                    for (int x = r.x; x < r.x + r.w; ++x) covered[y * s.w + x] = true;
            long uncovered = 0, inside = 0;
            for (size_t i = 0; i < after.size(); ++i) {
                inside += covered[i];
                uncovered += !covered[i] && after[i] != before[i];
            }
            EXPECT_EQ(uncovered, 0) << what;
            // A small step on the first screen (the logo in a wide black
            // margin) leaves the blank parts out.
            if (from != to && std::max(from, to) < 10) {
                EXPECT_LT(inside, static_cast<long>(v.w) * v.h * 3 / 4) << what;
            }
        }
    }
}

// The window surface at 1920 x 1080, frame after frame as the loop draws
// them: each is the picture at its position, with black bars.
TEST(VexadScale, SoftwareScreenAt1920x1080FollowsThePan) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (!Screen::StartVideo(why)) GTEST_SKIP() << "no SDL offscreen video driver: " << why;
    {
        Screen screen;
        ScreenOptions o;
        o.fullscreen = false;
        o.width = 1920;
        o.height = 1080;
        o.backend = Backend::Software;
        const TextPicture p = BuiltInPicture();
        ASSERT_TRUE(screen.Open(o, why)) << why;
        ASSERT_TRUE(screen.Load(p, TestFont(), why)) << why;
        for (int pos : {0, 3, 6, 9, 12, 1001, 1001, 2559}) {
            screen.Draw(pos, 0);
            std::vector<uint32_t> px;
            int w, h;
            ASSERT_TRUE(screen.ReadPixels(px, w, h));
            ASSERT_EQ(w, 1920);
            ASSERT_EQ(h, 1080);
            EXPECT_EQ(Differing(px, ExpectedOutput(p, pos, 1920, 1080)), 0) << "position " << pos;
            screen.Present();
        }
    }
    SDL_Quit();
}
