// The terminal backend on a pseudo-terminal: what it writes for changes of
// video memory, and how the bytes typed on the terminal reach the BIOS
// keyboard buffer.
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/idle.h"
#include "platform/pcmem.h"
#include "platform/runtime.h"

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

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallPcServices();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        Resize(80, 25);
        DisplayChoice choice(DisplayKind::Device);
        choice.device = ptsname(master);
        choice.termType = "xterm-256color";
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

// The program's own terminal (not a separate device) going away ends the
// program as Ctrl-Break does: nobody is left at its keyboard.
TEST(OwnTerminal, ItsTerminalGoingAwayEndsTheProgramAsCtrlBreak) {
    InstallPcServices();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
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
