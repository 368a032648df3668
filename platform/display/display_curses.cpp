// The terminal backend: the visible page of video memory on a terminal
// through ncursesw, and the terminal's keys into the BIOS keyboard buffer.
#include "platform/display/display.h"
#include "platform/display/keydecode.h"
#include "platform/display/screentext.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace pc::detail {

namespace {

bool keepScreen = true; // print the page above the cursor when stopping

constexpr int PageRows = 25, PageCols = 80;
constexpr size_t PageBytes = PageRows * PageCols * 2;
constexpr size_t MaxTypeAhead = 64; // keys held while the BIOS buffer is full
constexpr uint16_t CtrlC = 0x2E03;
// How long a terminal smaller than the page is told so on its last row, after
// the start and after each change of size.
constexpr int64_t SmallNoticeMs = 10000;

enum class Palette { Colors16, Colors8, None };

// PC colour number to curses colour.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Terminal {
    SCREEN* screen = nullptr;
    FILE* in = nullptr;
    FILE* out = nullptr;
    int inFd = -1, outFd = -1;
    bool ownsFds = false;
    bool suspended = false;
    bool inputAlive = true;
    Palette palette = Palette::None;
    // What a terminal without colours shows for a bright foreground and for
    // a coloured background: the nearest attribute it has.
    attr_t brightAttr = A_BOLD, backgroundAttr = A_REVERSE;

    KeyDecoder decoder;
    std::deque<uint16_t> typeAhead;

    // What the terminal shows now.
    uint16_t shadow[PageRows][PageCols] = {};
    uint8_t raw[PageBytes] = {}; // the page as it was at the last rendering
    bool shadowValid = false;
    bool shadowMono = false;
    int cursorRow = -1, cursorCol = -1;
    int cursorShown = -1; // -1 unknown, 0 hidden, 1 shown

    // The size last rendered at, and the notice of a terminal smaller than
    // the page (shown until noticeUntil on the clock's milliseconds).
    int shownRows = 0, shownCols = 0;
    int64_t noticeUntil = 0;
    bool noticeShown = false;
};

Terminal* term = nullptr;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool BiosBufferFull() {
    uint16_t next = uint16_t(MemW(BiosSeg, BdaKbdTail) + 2);
    if (next >= BdaKbdBufEnd) next = BdaKbdBufStart;
    return next == MemW(BiosSeg, BdaKbdHead);
}

// --- rendering ---------------------------------------------------------------------

short Pair(int fg, int bg) {
    if (term->palette == Palette::Colors16) return short(bg * 16 + fg + 1);
    return short((bg * 8 + (fg & 7) + 1) & 63);
}

// The first of the attributes that the terminal can show.
attr_t FirstSupported(std::initializer_list<attr_t> wanted) {
    attr_t has = termattrs();
    for (attr_t a : wanted)
        if (has & a) return a;
    return A_NORMAL;
}

void InitPalette() {
    term->palette = Palette::None;
    term->brightAttr = FirstSupported({A_BOLD, A_UNDERLINE, A_STANDOUT});
    term->backgroundAttr = FirstSupported({A_REVERSE, A_STANDOUT});
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        term->palette = Palette::Colors16;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(Pair(fg, bg), short(kCursesColor[fg & 7] + (fg & 8)), kCursesColor[bg]);
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // 64 combinations and 63 pairs (pair 0 is the terminal's own
        // colours): light grey on light grey goes without a pair.
        term->palette = Palette::Colors8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (short p = Pair(fg, bg)) init_pair(p, kCursesColor[fg], kCursesColor[bg]);
    }
}

// How one cell looks on the terminal.
void Look(uint8_t ch, uint8_t attr, bool mono, cchar_t& cell) {
    wchar_t text[2] = {wchar_t(Cp437ToUnicode(ch)), 0};
    attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    int fg = attr & 15, bg = (attr >> 4) & 7;
    if (mono) {
        // The monochrome adapter's attributes: 70h reverse, x1h underline,
        // black foreground invisible, bit 3 bright.
        if (term->palette != Palette::None) pair = Pair(7, 0);
        if (fg & 8) a |= A_BOLD;
        if ((attr & 0x77) == 0x70)
            a |= A_REVERSE;
        else if ((attr & 7) == 0)
            text[0] = L' ';
        else if ((attr & 0x77) == 0x01)
            a |= A_UNDERLINE;
    } else if (term->palette == Palette::None) {
        // A colour page on a terminal without colours: every character the
        // PC shows stays readable. A bright foreground (9..15) is the
        // terminal's bold (or what it has instead), a coloured background is
        // reversed; dark grey, the dimmest colour but black, is plain text.
        // Only a cell drawn in its own background colour, invisible on the
        // PC too, is blank.
        if (fg == bg)
            text[0] = L' ';
        else if (fg > 8)
            a |= term->brightAttr;
        if (bg) a |= term->backgroundAttr;
    } else if (term->palette == Palette::Colors16) {
        pair = Pair(fg, bg);
    } else {
        if (fg & 8) a |= A_BOLD;
        pair = Pair(fg, bg);
        if (pair == 0) { // light grey on light grey: only the background shows
            pair = Pair(0, 7);
            if (!(fg & 8)) text[0] = L' ';
        }
    }
    setcchar(&cell, text, a, pair, nullptr);
}

// The notice of a terminal smaller than the page, for its last row.
std::wstring SmallNotice() {
    std::string what;
    if (LINES < PageRows)
        what = LINES == PageRows - 1 ? "row 25" : "rows " + std::to_string(LINES + 1) + "-25";
    if (COLS < PageCols) {
        if (!what.empty()) what += " and ";
        what += COLS == PageCols - 1 ? "column 80" : "columns " + std::to_string(COLS + 1) + "-80";
    }
    bool several = what.find('-') != std::string::npos || what.find(" and ") != std::string::npos;
    std::string text = "Terminal " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                       " is smaller than the 80x25 screen: " + what + (several ? " are" : " is") +
                       " not shown";
    return std::wstring(text.begin(), text.end());
}

// Starts, shows and ends the notice of a terminal smaller than the page.
// True when the page must be drawn again in full (the notice has ended).
bool UpdateSmallNotice(bool sizeChanged) {
    Terminal& t = *term;
    int64_t now = TheClock().MonotonicMs();
    if (sizeChanged) t.noticeUntil = LINES < PageRows || COLS < PageCols ? now + SmallNoticeMs : 0;
    if (t.noticeUntil && now >= t.noticeUntil) t.noticeUntil = 0;
    bool ended = t.noticeShown && !t.noticeUntil;
    t.noticeShown = t.noticeUntil != 0;
    return ended;
}

void DrawSmallNotice() {
    int row = std::min(LINES, PageRows + 1) - 1;
    std::wstring text = SmallNotice();
    wmove(stdscr, row, 0);
    wclrtoeol(stdscr);
    wattr_on(stdscr, term->backgroundAttr, nullptr);
    mvwaddnwstr(stdscr, row, 0, text.c_str(), std::min(int(text.size()), COLS));
    wattr_off(stdscr, term->backgroundAttr, nullptr);
}

void Render() {
    Terminal& t = *term;
    if (!t.screen || t.suspended) return;
    bool full = !t.shadowValid;

    winsize ws{};
    if (ioctl(t.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
        full = true;
    }
    bool sizeChanged = LINES != t.shownRows || COLS != t.shownCols;
    t.shownRows = LINES;
    t.shownCols = COLS;
    if (UpdateSmallNotice(sizeChanged)) full = true;
    VideoState v = CurrentVideo();
    bool mono = v.mode == 7;
    if (mono != t.shadowMono) full = true;
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
        t.shadowMono = mono;
        t.cursorShown = -1;
    }

    int rows = std::min(PageRows, LINES), cols = std::min(PageCols, COLS);
    bool shown = v.cursorVisible && v.cursorRow < rows && v.cursorCol < cols;
    // The quick answer for a page that has not changed at all.
    const uint8_t* page = uint32_t(v.pageOffset) + PageBytes <= 0x10000
                              ? &PcMem[Linear(v.segment, v.pageOffset)]
                              : nullptr;
    if (!full && page && std::memcmp(page, t.raw, PageBytes) == 0 && int(shown) == t.cursorShown &&
        (!shown || (v.cursorRow == t.cursorRow && v.cursorCol == t.cursorCol)))
        return;
    if (page) std::memcpy(t.raw, page, PageBytes);

    bool changed = full;
    cchar_t cell;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint16_t ofs = uint16_t(v.pageOffset + (r * PageCols + c) * 2);
            uint8_t ch = Mem(v.segment, ofs), attr = Mem(v.segment, uint16_t(ofs + 1));
            uint16_t word = uint16_t(attr << 8 | ch);
            if (!full && t.shadow[r][c] == word) continue;
            t.shadow[r][c] = word;
            Look(ch, attr, mono, cell);
            mvwadd_wch(stdscr, r, c, &cell);
            changed = true;
        }
    }
    t.shadowValid = true;
    if (t.noticeShown && changed) DrawSmallNotice();

    if (int(shown) != t.cursorShown) {
        curs_set(shown ? 1 : 0);
        t.cursorShown = shown;
        changed = true;
    }
    if (shown && (v.cursorRow != t.cursorRow || v.cursorCol != t.cursorCol)) changed = true;
    if (!changed) return;
    if (shown) {
        wmove(stdscr, v.cursorRow, v.cursorCol);
        t.cursorRow = v.cursorRow;
        t.cursorCol = v.cursorCol;
    }
    wrefresh(stdscr);
}

// --- keys ------------------------------------------------------------------------

// The terminal's own key strings, on top of the decoder's table.
void AddTerminfoKeys(KeyDecoder& d) {
    auto add = [&d](const char* cap, uint16_t key) {
        const char* s = tigetstr(cap);
        if (s && s != reinterpret_cast<const char*>(-1)) d.AddSequence(s, key);
    };
    char name[8];
    for (int n = 1; n <= 40; ++n) {
        std::snprintf(name, sizeof name, "kf%d", n);
        // ncurses' convention: kf13-kf24 Shift, kf25-kf36 Ctrl, kf37- Ctrl-Shift.
        KeyMod m = n <= 12 ? KeyMod::None : n <= 24 ? KeyMod::Shift : KeyMod::Ctrl;
        add(name, FKey((n - 1) % 12 + 1, m));
    }
    struct Cap {
        const char* plain;
        const char* modified; // extended name, suffixes 3..7 (none = Shift)
        ExtKey key;
    };
    const Cap caps[] = {
        {"khome", "kHOM", ExtKey::Home}, {"kend", "kEND", ExtKey::End},
        {"kpp", "kPRV", ExtKey::PgUp},   {"knp", "kNXT", ExtKey::PgDn},
        {"kich1", "kIC", ExtKey::Ins},   {"kdch1", "kDC", ExtKey::Del},
        {"kcuu1", "kUP", ExtKey::Up},    {"kcud1", "kDN", ExtKey::Down},
        {"kcub1", "kLFT", ExtKey::Left}, {"kcuf1", "kRIT", ExtKey::Right},
    };
    for (const Cap& c : caps) {
        add(c.plain, ExtendedKey(c.key));
        add(c.modified, ExtendedKey(c.key, KeyMod::Shift));
        for (int m = 3; m <= 7; ++m) {
            std::snprintf(name, sizeof name, "%s%d", c.modified, m);
            int bits = m - 1; // 1 Shift, 2 Alt, 4 Ctrl
            add(name, ExtendedKey(c.key, (bits & 2) ? KeyMod::Alt : KeyMod::Ctrl));
        }
    }
    add("kcbt", 0x0F00);
    add("kent", 0x1C0D);
}

// Reads what the terminal has sent, decodes it and fills the BIOS buffer.
// Returns the number of keys put into the BIOS buffer.
int Pump() {
    Terminal& t = *term;
    if (!t.screen) return 0;
    if (t.inputAlive && !t.suspended) {
        char buf[256];
        for (int reads = 0; reads < 16; ++reads) {
            pollfd p{t.inFd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
            ssize_t n = read(t.inFd, buf, sizeof buf);
            if (n > 0) {
                t.decoder.Feed(std::string_view(buf, size_t(n)), NowMs());
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                t.inputAlive = false; // the terminal has gone away
                // The program's own terminal gone is its session gone (the
                // window closed, the ssh connection dropped): nobody is left
                // at the keyboard, so the program ends as on Ctrl-Break.
                // A separate sysop's terminal (a device) may go away while
                // the caller stays.
                if (!t.ownsFds) RaiseBreak();
                break;
            }
        }
    }
    t.decoder.Poll(NowMs());
    while (t.decoder.HasKey()) {
        uint16_t k = t.decoder.NextKey();
        if (k == CtrlC)
            RaiseBreak();
        else if (t.typeAhead.size() < MaxTypeAhead)
            t.typeAhead.push_back(k);
        else
            Bell(); // typed into a full buffer
    }
    int pushed = 0;
    while (!t.typeAhead.empty() && !BiosBufferFull()) {
        PushBiosKey(t.typeAhead.front());
        t.typeAhead.pop_front();
        ++pushed;
    }
    return pushed;
}

void PumpHook() {
    Pump();
}

class TerminalInput : public IdleClient {
  public:
    void Want(std::vector<pollfd>& fds) override {
        if (term && term->inputAlive && !term->suspended) fds.push_back({term->inFd, POLLIN, 0});
    }
    void Ready(const pollfd* fds, size_t count) override {
        if (term && count && fds[0].revents) Pump();
    }
    // An Esc waits for what may follow it: at most EscTimeoutMs, here, so
    // that a lone Esc is not late by a whole idle slice.
    bool Pending() override {
        if (!term) return false;
        int pushed = Pump();
        if (term->decoder.Holding() && term->inputAlive && !term->suspended) {
            int64_t wait = term->decoder.Deadline() - NowMs();
            if (wait > 0) {
                pollfd p{term->inFd, POLLIN, 0};
                poll(&p, 1, int(wait));
            }
            pushed += Pump();
        }
        return pushed > 0;
    }
};

TerminalInput input;

void RenderHook() {
    RenderNow();
}
void RingBell() {
    if (term && term->screen && !term->suspended) beep();
}

// Whether terminfo has a usable entry for the terminal type (asked without
// writing anything to the terminal).
bool TerminfoKnows(const std::string& name, int fd) {
    TERMINAL* before = cur_term;
    int err = 0;
    if (setupterm(name.c_str(), fd, &err) != OK) return false;
    TERMINAL* probe = set_curterm(before);
    del_curterm(probe);
    return true;
}

// The terminal type to open: the one asked for (TERM when none is named),
// or, when terminfo does not know it, a close relative that nearly every
// terminal emulator understands, with a note saying so. Empty, with the
// reason in why, when none will do; a dumb terminal cannot show a screen.
std::string TerminalType(const char* termType, int fd, std::string& note, std::string& why) {
    const char* env = std::getenv("TERM");
    std::string asked = termType ? termType : env ? env : "";
    if (asked == "dumb") {
        why = "the terminal type dumb cannot show a full screen";
        return {};
    }
    if (!asked.empty() && TerminfoKnows(asked, fd)) return asked;
    std::string unknown =
        asked.empty() ? "TERM is not set" : "the terminal type " + asked + " is not known here";
    for (const char* relative : {"xterm-256color", "vt100"}) {
        if (asked.empty() && relative[0] == 'x') continue; // nothing to go by: the plainest
        if (TerminfoKnows(relative, fd)) {
            note = unknown + "; using " + relative + " instead";
            return relative;
        }
    }
    why = unknown + ", nor are xterm-256color and vt100";
    return {};
}

bool UseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
}

} // namespace

bool StartTerminalBackend(int inFd, int outFd, bool ownsFds, const char* termType,
                          std::string& why) {
    StopTerminalBackend();
    why.clear();
    if (!UseUtf8Locale()) {
        why = "no UTF-8 locale";
        if (ownsFds) close(inFd);
        return false;
    }
    auto* t = new Terminal;
    t->inFd = inFd;
    t->outFd = outFd;
    t->ownsFds = ownsFds;
    int inDup = dup(inFd), outDup = dup(outFd);
    t->in = inDup >= 0 ? fdopen(inDup, "r") : nullptr;
    t->out = outDup >= 0 ? fdopen(outDup, "w") : nullptr;
    std::string note;
    std::string type = TerminalType(termType, outFd, note, why);
    // Said before curses takes the screen, so that it stays on the screen
    // the terminal has outside the program.
    if (!type.empty() && !note.empty()) std::fprintf(stderr, "Local display: %s.\n", note.c_str());
    if (!type.empty() && t->in && t->out) t->screen = newterm(type.c_str(), t->out, t->in);
    if (!t->screen) {
        if (why.empty()) why = "cannot use the terminal " + type;
        if (t->in)
            fclose(t->in);
        else if (inDup >= 0)
            close(inDup);
        if (t->out)
            fclose(t->out);
        else if (outDup >= 0)
            close(outDup);
        if (ownsFds) close(inFd);
        delete t;
        return false;
    }
    term = t;
    set_term(t->screen);
    raw();
    noecho();
    nonl();
    typeahead(-1); // never cut a refresh short: input is read here, not by curses
    intrflush(stdscr, FALSE);
    // The keypad transmit mode (smkx), in which the terminal sends the key
    // strings its terminfo entry lists. curses itself decodes nothing: the
    // bytes are read here.
    keypad(stdscr, TRUE);
    InitPalette();
    AddTerminfoKeys(t->decoder);

    RegisterIdleClient(&input);
    SetKeyPump(PumpHook);
    SetBellHook(RingBell);
    SetBeforeIdleHook(RenderHook);
    Render();
    return true;
}

int TerminalFd() {
    return term ? term->inFd : -1;
}

void SetKeepScreen(bool keep) {
    keepScreen = keep;
}

void StopTerminalBackend(const char* message) {
    if (!term) return;
    Render();
    UnregisterIdleClient(&input);
    SetKeyPump(nullptr);
    SetBellHook(nullptr);
    SetBeforeIdleHook(nullptr);
    endwin();
    // What the program left on its screen stays readable on the terminal
    // after curses has given it back (its closing lines, its report).
    if (keepScreen) {
        std::fputs(TakeKeptRows().c_str(), term->out);
        std::fputs(PageAboveCursorAsText().c_str(), term->out);
    }
    if (message) {
        std::fprintf(term->out, "%s\n", message);
        std::fflush(term->out);
    }
    delscreen(term->screen);
    fclose(term->in);
    fclose(term->out);
    if (term->ownsFds) close(term->inFd);
    delete term;
    term = nullptr;
}

void RenderTerminal() {
    if (term) Render();
}

void SuspendTerminal() {
    if (!term || term->suspended) return;
    Render();
    endwin();
    term->suspended = true;
}

void ResumeTerminal() {
    if (!term || !term->suspended) return;
    term->suspended = false;
    reset_prog_mode();
    term->shadowValid = false;
    Render();
}

} // namespace pc::detail
