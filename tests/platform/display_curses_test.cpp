// The terminal backend on a pseudo-terminal: what it writes for changes of
// video memory, and how the bytes typed on the terminal reach the BIOS
// keyboard buffer.
#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"

#include "term_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pc;

void Put(int col, int row, uint8_t ch, uint8_t attr, uint16_t seg = ColorSeg) {
    uint16_t ofs = uint16_t((row * 80 + col) * 2);
    Mem(seg, ofs) = ch;
    Mem(seg, uint16_t(ofs + 1)) = attr;
}

// A pseudo-terminal: its master end, and its slave end when asked for.
void OpenPty(int& master, int* slave = nullptr) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    if (!slave) return;
    *slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(*slave, 0);
}

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallPcServices();
        ASSERT_NO_FATAL_FAILURE(OpenPty(master));
        Resize(80, 25);
        DisplayChoice choice(DisplayKind::Device);
        choice.device = ptsname(master);
        choice.termType = termType;
        StartDisplay(choice);
        ASSERT_EQ(ActiveDisplay(), DisplayKind::Device);
        first = Drain();
    }
    void TearDown() override {
        StopDisplay();
        if (master >= 0) close(master);
    }
    void Resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = uint16_t(cols);
        ws.ws_row = uint16_t(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    // Everything the backend has written to the terminal so far.
    std::string Drain() {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    std::string Render() {
        RenderNow();
        return Drain();
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The keys that arrive as a program waiting for keys sees them.
    std::vector<uint16_t> Keys(size_t count) {
        std::vector<uint16_t> keys;
        for (int i = 0; i < 50 && keys.size() < count; ++i) {
            PumpKeys();
            while (BiosKeyWaiting()) keys.push_back(PopBiosKey());
            if (keys.size() < count) Idle(IdleSliceMs);
        }
        return keys;
    }
    int master = -1;
    std::string first;
    std::string termType = "xterm-256color";
};

bool Has(const std::string& out, const std::string& what) {
    return out.find(what) != std::string::npos;
}

// Whether some SGR sequence (ESC [ ... m) in out has the parameter n.
bool HasSgr(const std::string& out, int n) {
    for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t end = out.find_first_not_of("0123456789;", i + 2);
        if (end == std::string::npos || out[end] != 'm') continue;
        std::string params = out.substr(i + 2, end - i - 2) + ";";
        for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1)
            if (params.substr(p, q - p) == std::to_string(n)) return true;
    }
    return false;
}

TEST_F(Terminal, DrawsOnlyWhatChanged) {
    EXPECT_FALSE(first.empty()); // the blank page at the start
    Put(5, 3, 201, 0x1E);        // bright yellow on blue
    std::string out = Render();
    EXPECT_TRUE(Has(out, "\xe2\x95\x94")) << out; // U+2554
    EXPECT_TRUE(HasSgr(out, 93)) << out;
    EXPECT_TRUE(HasSgr(out, 44)) << out;
    EXPECT_LT(out.size(), 64u);

    EXPECT_EQ(Render(), ""); // nothing changed: nothing written
    Put(5, 3, 201, 0x1E);    // the same cell again
    EXPECT_EQ(Render(), "");
}

TEST_F(Terminal, ColoursAndBlink) {
    struct Case {
        uint8_t attr;
        int sgr;
    };
    const Case cases[] = {
        {0x04, 31}, // red
        {0x0C, 91}, // light red
        {0x08, 90}, // dark grey
        {0x70, 47}, // light grey background
        {0x61, 43}, // brown background
        {0x8F, 5},  // blink
    };
    for (const Case& c : cases) {
        Put(0, 0, 'x', c.attr);
        std::string out = Render();
        EXPECT_TRUE(HasSgr(out, c.sgr)) << std::hex << int(c.attr) << ": " << out;
    }
}

TEST_F(Terminal, CursorFollowsTheBios) {
    SetMemW(BiosSeg, BdaCursorPos, uint16_t(10 << 8 | 20)); // row 10, column 20
    EXPECT_TRUE(Has(Render(), "\x1b[11;21H"));
    SetMemW(BiosSeg, BdaCursorShape, 0x2000); // hidden
    EXPECT_TRUE(Has(Render(), "\x1b[?25l"));
    SetMemW(BiosSeg, BdaCursorShape, 0x0607);
    EXPECT_TRUE(Has(Render(), "\x1b[?25h"));
    SetMemW(BiosSeg, BdaCursorPos, uint16_t(25 << 8 | 0)); // off the page: hidden
    EXPECT_TRUE(Has(Render(), "\x1b[?25l"));
}

TEST_F(Terminal, MonochromePage) {
    SetStartupVideoMode(7);
    Put(0, 0, 'M', 0x70, MonoSeg); // reverse
    Put(1, 0, 'U', 0x01, MonoSeg); // underline
    std::string out = Render();
    EXPECT_TRUE(Has(out, "M")) << out;
    EXPECT_TRUE(HasSgr(out, 7)) << out;
    EXPECT_TRUE(HasSgr(out, 4)) << out;
}

TEST_F(Terminal, ResizeRedrawsThePage) {
    Put(79, 24, 'Z', 0x07);
    Render();
    Resize(100, 30);
    std::string out = Render();
    EXPECT_TRUE(Has(out, "Z")) << out; // drawn again on the new screen
    Resize(40, 10);                    // smaller than the page: clipped
    out = Render();
    EXPECT_FALSE(Has(out, "Z"));
    Put(0, 0, 'Q', 0x07);
    EXPECT_TRUE(Has(Render(), "Q"));
}

// A terminal smaller than the page is told so on its last row for a while,
// after the start and after each change of size; then the page's row is back.
TEST_F(Terminal, SmallerTerminalIsToldSoForAWhile) {
    FakeClock clock;
    SetClock(&clock);
    struct Case {
        int cols, rows;
        const char* notice; // empty: none
        int row;            // where it stands, from 0
    };
    const Case cases[] = {
        {80, 24, "Terminal 80x24 is smaller than the 80x25 screen: row 25 is not shown", 23},
        {80, 20, "Terminal 80x20 is smaller than the 80x25 screen: rows 21-25 are not shown", 19},
        {79, 30, "Terminal 79x30 is smaller than the 80x25 screen: column 80 is not shown", 25},
        {70, 24,
         "Terminal 70x24 is smaller than the 80x25 screen: row 25 and columns 71-80 are not", 23},
        {80, 25, "", 0},
        {100, 30, "", 0},
    };
    for (int c = 0; c < 80; ++c)
        for (int r = 0; r < 25; ++r) Put(c, r, 'a' + r, 0x07);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        Resize(c.cols, c.rows);
        termscreen::Screen screen(c.rows, c.cols);
        screen.Feed(Render());
        if (!*c.notice) {
            EXPECT_EQ(screen.Text().find("smaller"), std::string::npos) << screen.Text();
            continue;
        }
        std::string shown = screen.Row(c.row);
        EXPECT_EQ(shown.substr(0, std::string(c.notice).size()),
                  std::string(c.notice).substr(0, size_t(c.cols)))
            << screen.Text();
        EXPECT_TRUE(screen.At(c.row, 0).reverse);
        clock.Advance(9000);
        screen.Feed(Render());
        EXPECT_EQ(screen.Row(c.row), shown) << "still there after 9 s";
        clock.Advance(1000);
        screen.Feed(Render());
        std::string page = c.row < 25 ? std::string(size_t(c.cols), char('a' + c.row))
                                      : std::string(size_t(c.cols), ' ');
        EXPECT_EQ(screen.Row(c.row), page) << "the page's row after 10 s";
    }
    SetClock(nullptr);
}

TEST_F(Terminal, Keys) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"\x1bOP", {0x3B00}},      {"\x1b[1;2P\x1b[1;5P", {0x5400, 0x5E00}},
        {"\x1bj", {0x2400}},       {"\x1b[5~\x1b[1~\x1b[4~", {0x4900, 0x4700, 0x4F00}},
        {"a\r", {0x1E61, 0x1C0D}}, {"\xc3\xa9", {0x0082}},
        {"\x1b", {0x011B}}, // a lone Esc, after the time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Type(c.bytes);
        std::vector<uint16_t> got = Keys(c.keys.size());
        EXPECT_EQ(got, c.keys);
    }
}

TEST_F(Terminal, TypeAheadBeyondTheBiosBuffer) {
    Type(std::string(20, 'x')); // the BIOS buffer holds 15
    std::vector<uint16_t> got = Keys(20);
    EXPECT_EQ(got.size(), 20u);
}

TEST_F(Terminal, CtrlCIsCtrlBreak) {
    Type("\x03");
    int code = RunAsProgram([] {
        for (int i = 0; i < 20; ++i) {
            PumpKeys();
            Idle(IdleSliceMs);
        }
    });
    EXPECT_EQ(code, ExitBreak);
    EXPECT_FALSE(BiosKeyWaiting());
}

TEST_F(Terminal, EndOfProgramGivesTheTerminalBackWithTheMessage) {
    int code = RunAsProgram([] { RunError(2); });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(ActiveDisplay(), DisplayKind::Headless);
    std::string out = Drain();
    size_t restored = out.find("\x1b[?1049l"); // xterm's alternate screen left
    size_t message = out.find("Runtime error 002 at ");
    ASSERT_NE(restored, std::string::npos) << out;
    ASSERT_NE(message, std::string::npos) << out;
    EXPECT_LT(restored, message);
}

TEST_F(Terminal, Bell) {
    Bell();
    EXPECT_TRUE(Has(Drain(), "\a"));
}

TEST_F(Terminal, SuspendAndResume) {
    SuspendDisplay();
    Drain();
    Put(3, 3, 'S', 0x07);
    EXPECT_FALSE(Has(Render(), "S")); // not while a child program has the terminal
    ResumeDisplay();
    EXPECT_TRUE(Has(Drain(), "S"));
}

// Terminals without colours (vt100, vt220, xterm-mono): every character
// the PC shows stays readable, in the attributes the terminal has.
class Colourless : public Terminal, public testing::WithParamInterface<const char*> {
  public:
    Colourless() { termType = GetParam(); }
};

TEST_P(Colourless, EveryVisibleCharacterIsShown) {
    struct Case {
        uint8_t attr;
        bool shown, bold, reverse;
    };
    const Case cases[] = {
        {0x07, true, false, false},  // light grey
        {0x08, true, false, false},  // dark grey on black: a frame, empty dots
        {0x02, true, false, false},  // dark green
        {0x0F, true, true, false},   // white
        {0x0A, true, true, false},   // light green
        {0x70, true, false, true},   // black on light grey
        {0x1F, true, true, true},    // white on blue
        {0x4E, true, true, true},    // yellow on red
        {0x00, false, false, false}, // black on black: nothing on the PC either
        {0x11, false, false, true},  // blue on blue: only the background
        {0x88, true, false, false},  // dark grey, blinking
    };
    for (size_t i = 0; i < std::size(cases); ++i) Put(int(i), 2, 'X', cases[i].attr);
    termscreen::Screen screen;
    screen.Feed(first);
    screen.Feed(Render());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attr));
        termscreen::Cell cell = screen.At(2, int(i));
        EXPECT_EQ(cell.ch, c.shown ? U'X' : U' ');
        EXPECT_EQ(cell.bold, c.bold);
        EXPECT_EQ(cell.reverse, c.reverse);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Colourless, testing::Values("vt100", "vt220", "xterm-mono"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A terminal type that terminfo does not know is replaced by a close
// relative with a note; a dumb terminal cannot be used at all.
TEST(TerminalType, UnknownTypesFallBackAndDumbIsRefused) {
    InstallPcServices();
    struct Case {
        const char* type;
        bool starts;
        const char* note; // on standard error; empty for none
    };
    const Case cases[] = {
        {"xterm-256color", true, ""},
        {"vt220", true, ""},
        {"vexline-test-unknown", true,
         "Local display: the terminal type vexline-test-unknown is not known here; using "
         "xterm-256color instead.\n"},
        {"dumb", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int master = -1, slave = -1;
        ASSERT_NO_FATAL_FAILURE(OpenPty(master, &slave));
        std::string why;
        testing::internal::CaptureStderr();
        bool started = detail::StartTerminalBackend(slave, slave, false, c.type, why);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, c.starts) << why;
        EXPECT_EQ(err, c.note);
        if (!c.starts) {
            EXPECT_EQ(why, "the terminal type dumb cannot show a full screen");
        }
        detail::StopTerminalBackend();
        close(slave);
        close(master);
    }
}

// The program's own terminal (not a separate device) going away ends the
// program as Ctrl-Break does: nobody is left at its keyboard.
TEST(OwnTerminal, ItsTerminalGoingAwayEndsTheProgramAsCtrlBreak) {
    InstallPcServices();
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(OpenPty(master, &slave));
    std::string why;
    ASSERT_TRUE(detail::StartTerminalBackend(slave, slave, false, "xterm-256color", why)) << why;
    close(master);
    int code = RunAsProgram([] {
        for (int i = 0; i < 20; ++i) {
            PumpKeys();
            Idle(10);
        }
    });
    detail::StopTerminalBackend();
    close(slave);
    EXPECT_EQ(code, ExitBreak);
}

TEST_F(Terminal, TerminalGoingAwayIsHarmless) {
    close(master);
    master = -1;
    Put(1, 1, 'x', 0x07);
    RenderNow();
    PumpKeys();
    Idle(10);
    Idle(10);
    EXPECT_FALSE(BiosKeyWaiting());
}

} // namespace
