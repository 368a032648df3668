// The wall's web page in a real browser: headless Chromium (Debian's
// chromium) takes a screenshot of the page vexline-wall exports, and every
// character of every line on it is checked: drawn in its PC colour, and the
// glyph the line's character is (the same shape as on a page the test writes
// itself from the characters it expects, in white). Where each character
// stands comes from the browser too: a script run on a copy of the page
// measures every character and hands the boxes back in the title. Skipped,
// with a message, when chromium is not installed.
#include "records/linerstore.h"
#include "tests/kit/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One line of the wall as the test writes it: runs of a colour and the
// characters, in CP437 for the wall and in Unicode as the page must show
// them.
struct ColorRun {
    uint8_t color;
    std::string cp437;
    std::u32string unicode;
};

const std::vector<std::vector<ColorRun>> Wall = {
    {{9, "Hello ", U"Hello "}, {14, "world ", U"world "}, {12, "\xB0\xB1\xB2\xDB", U"░▒▓█"}},
    // Control characters show as "?" on the page as on every screen of the
    // wall (CP437 03h and 04h are the hearts and diamonds of the PC's font).
    {{10, "caf\x82 <b>&", U"café <b>&"}, {13, " \xC4\xC2\xC4 ", U" ─┬─ "}, {6, "\x03\x04", U"??"}},
    {{15, "W", U"W"},
     {1, "B", U"B"},
     {2, "G", U"G"},
     {3, "C", U"C"},
     {4, "R", U"R"},
     {5, "M", U"M"},
     {7, "L", U"L"},
     {8, "D", U"D"},
     {11, "c", U"c"}},
};

const uint8_t Rgb[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                            {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                            {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                            {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Html(const std::u32string& s) {
    std::string out;
    for (char c : Utf8(s)) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string Chromium() {
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPng(const std::string& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

// A character's box on the page, from the browser.
struct Box {
    int row, color;
    char32_t ch;
    double x, y, w, h;
};

class WebPage : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};
    std::string chromium = Chromium();

    void SetUp() override {
        if (chromium.empty())
            GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium)";
        liner::LinerStore = liner::LinerStoreRecord{};
    }

    // Runs chromium headless on the file with one more argument (the
    // screenshot or --dump-dom); its standard output.
    std::string Browse(const std::string& file, const std::string& what) {
        const std::string profile = dir.File("profile");
        std::string command = chromium +
                              " --headless --disable-gpu --no-first-run"
                              " --disable-background-networking --disable-component-update"
                              " --disable-sync --hide-scrollbars --force-device-scale-factor=1"
                              " --window-size=900,400 --user-data-dir='" +
                              profile + "'";
        if (geteuid() == 0) command += " --no-sandbox";
        command += " " + what + " 'file://" + file + "' 2>/dev/null";
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
        return out;
    }
    std::string Shot(const std::string& html, const std::string& name) {
        const std::string png = dir.File(name);
        Browse(html, "--screenshot='" + png + "'");
        return png;
    }
};

// Measures every character of the wall's lines and puts the boxes into the
// document's title (which takes no room on the page).
constexpr const char* Measure = R"(<script>
(function () {
  var out = [];
  document.querySelectorAll('#wall .l').forEach(function (row, r) {
    row.querySelectorAll('span').forEach(function (span) {
      if (span.classList.contains('n') || !span.firstChild) return;
      var color = +span.className.match(/c(\d+)/)[1], text = span.firstChild;
      for (var i = 0; i < text.length; i++) {
        var range = document.createRange();
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        var b = range.getBoundingClientRect();
        out.push([r, color, text.data.charCodeAt(i), b.left, b.top, b.width, b.height].join(','));
      }
    });
  });
  document.title = out.join(';');
})();
</script>)";

TEST_F(WebPage, TheBrowserShowsEveryCharacterOfTheWallInItsColour) {
    std::vector<liner::NewLine> lines;
    for (size_t r = 0; r < Wall.size(); ++r) {
        liner::NewLine l;
        l.entry.Name = "Writer" + std::to_string(r + 1);
        std::string text, colors;
        for (const ColorRun& run : Wall[r]) {
            text += run.cp437;
            colors += std::string(run.cp437.size(), static_cast<char>(run.color));
        }
        l.entry.Line = text;
        l.entry.Colors = colors;
        lines.push_back(l);
    }
    ASSERT_TRUE(liner::SaveEntries(liner::WallFilesIn(dir.Path()), lines).Saved());
    const std::string page = dir.File("wall.html");
    const std::string command = std::string(VEX_WALL_TOOL) + " --dir '" + dir.Path() +
                                "' export --history 0 --html '" + page + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string html = kittest::ReadBytes(page);

    // The boxes, from a copy of the page with the measuring script.
    const std::string measured = dir.File("measured.html");
    std::string withScript = html;
    withScript.insert(withScript.rfind("</body>"), Measure);
    kittest::WriteBytes(measured, withScript);
    const std::string dom = Browse(measured, "--dump-dom");
    std::smatch title;
    ASSERT_TRUE(std::regex_search(dom, title, std::regex("<title>([^<]*)</title>"))) << dom;
    std::vector<Box> boxes;
    std::istringstream items(title[1].str());
    for (std::string item; std::getline(items, item, ';');) {
        Box b{};
        unsigned ch = 0;
        ASSERT_EQ(std::sscanf(item.c_str(), "%d,%d,%u,%lf,%lf,%lf,%lf", &b.row, &b.color, &ch, &b.x,
                              &b.y, &b.w, &b.h),
                  7)
            << item;
        b.ch = ch;
        boxes.push_back(b);
    }
    // The characters the page holds are those of the wall, in its colours.
    std::vector<Box> expected;
    for (size_t r = 0; r < Wall.size(); ++r)
        for (const ColorRun& run : Wall[r])
            for (char32_t c : run.unicode) expected.push_back({int(r), run.color, c, 0, 0, 0, 0});
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].row, expected[i].row) << i;
        EXPECT_EQ(boxes[i].color, expected[i].color) << "character " << i;
        EXPECT_EQ(uint32_t(boxes[i].ch), uint32_t(expected[i].ch)) << "character " << i;
    }

    // The reference: the same page with every character of the wall as the
    // test expects it, in white.
    std::string reference;
    {
        const std::regex span("<span class=\"c(\\d+)\">([^<]*)</span>");
        const size_t wall = html.find("id=\"wall\""), end = html.find("</div>\n</div>", wall);
        std::string before = html.substr(0, wall), middle = html.substr(wall, end - wall),
                    after = html.substr(end);
        std::string made;
        size_t r = 0, k = 0;
        std::smatch m;
        std::string rest = middle;
        while (std::regex_search(rest, m, span)) {
            made += m.prefix().str();
            if (m.prefix().str().find("<div class=\"l\">") != std::string::npos &&
                made.size() > 0 && k > 0) {
                ++r;
                k = 0;
            }
            ASSERT_LT(r, Wall.size());
            ASSERT_LT(k, Wall[r].size()) << "more runs than the line has, row " << r;
            made += "<span class=\"c15\">" + Html(Wall[r][k].unicode) + "</span>";
            ++k;
            rest = m.suffix().str();
        }
        reference = before + made + rest + after;
    }
    const std::string referencePage = dir.File("reference.html");
    kittest::WriteBytes(referencePage, reference);

    Image shot, white;
    ASSERT_TRUE(ReadPng(Shot(page, "wall.png"), shot));
    ASSERT_TRUE(ReadPng(Shot(referencePage, "reference.png"), white));
    ASSERT_EQ(shot.width, white.width);
    ASSERT_EQ(shot.height, white.height);

    // A character's coverage of each pixel of its box: its brightest channel
    // against the brightest channel of its colour.
    auto coverage = [](const Image& img, const Box& b, uint8_t color, std::vector<double>& out) {
        out.clear();
        const double full = std::max({Rgb[color][0], Rgb[color][1], Rgb[color][2]});
        for (int y = int(std::ceil(b.y)); y < int(b.y + b.h) && y < img.height; ++y)
            for (int x = int(std::ceil(b.x)); x < int(b.x + b.w) && x < img.width; ++x) {
                const uint8_t* p = img.At(x, y);
                out.push_back(std::min(1.0, std::max({p[0], p[1], p[2]}) / full));
            }
    };
    auto distance = [](const std::vector<double>& a, const std::vector<double>& b) {
        double d = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) d += std::abs(a[i] - b[i]);
        return a.empty() ? 0.0 : d / double(a.size());
    };
    int drawn = 0;
    std::vector<double> got, want, other;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (b.ch == U' ') continue;
        SCOPED_TRACE("row " + std::to_string(b.row + 1) + ", character " + std::to_string(i) +
                     " U+" + std::to_string(uint32_t(b.ch)));
        // The colour: the pixel that the glyph covers most is the colour.
        const uint8_t* best = nullptr;
        int bestSum = -1;
        for (int y = int(std::ceil(b.y)); y < int(b.y + b.h); ++y)
            for (int x = int(std::ceil(b.x)); x < int(b.x + b.w); ++x) {
                const uint8_t* p = shot.At(x, y);
                if (p[0] + p[1] + p[2] > bestSum) bestSum = p[0] + p[1] + p[2], best = p;
            }
        ASSERT_NE(best, nullptr);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(best[c], Rgb[b.color][c], 40)
                << "channel " << c << " of colour " << b.color;
        // The glyph: its coverage as on the page of the expected characters.
        coverage(shot, b, static_cast<uint8_t>(b.color), got);
        coverage(white, b, 15, want);
        EXPECT_LT(distance(got, want), 0.08) << "another glyph than the character's";
        ++drawn;
    }
    EXPECT_GE(drawn, 30);
    // The comparison tells glyphs apart: 'H' against the reference's 'e'.
    coverage(shot, boxes[0], static_cast<uint8_t>(boxes[0].color), got);
    coverage(white, Box{0, 0, U'e', boxes[1].x, boxes[1].y, boxes[1].w, boxes[1].h}, 15, other);
    EXPECT_GT(distance(got, other), 0.08);
}

} // namespace
