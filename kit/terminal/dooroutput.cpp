#include "kit/terminal/dooroutput.h"

#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/localansi.h"
#include "kit/terminal/supervision.h"
#include "kit/terminal/timeslice.h"
#include "kit/terminal/windows.h"
#include "platform/display/textcon.h"

#include <algorithm>

namespace kit {

namespace {

constexpr char Esc = 27;
constexpr char CtrlK = 11;

// PC colour to ANSI colour digit, kept twice so that a background index
// 8-15 reads the same digit as 0-7.
constexpr char AnsiDigit[16] = {'0', '4', '2', '6', '1', '5', '3', '7',
                                '0', '4', '2', '6', '1', '5', '3', '7'};

// The value of one hexadecimal digit of a colour code; -1 for anything else.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Text to the local screen: plain characters through the console's text
// output, ESC sequences cut out and handed to the local ANSI interpreter.
// The scanner starts afresh at every call, so a sequence left open at the
// end of the text is dropped.
void LocalScan(std::string_view text) {
    size_t run = 0; // start of the pending run of plain text
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != Esc) {
            ++i;
            continue;
        }
        pc::ConWrite(text.substr(run, i - run));
        size_t end = i + 1;
        while (end < text.size() && !IsAnsiFinal(text[end])) ++end;
        if (end == text.size()) return; // left open: dropped
        LocalAnsi(text.substr(i + 1, end - i));
        i = run = end + 1;
    }
    pc::ConWrite(text.substr(run));
}

// The caller's part of SendToCaller once the supervision tick has run: the
// text as block writes, with a tick before every further block.
void SendTicked(std::string_view rest) {
    for (;;) {
        if (rest.empty()) return;
        uint16_t count = static_cast<uint16_t>(std::min<size_t>(rest.size(), 0xFFFF));
        uint16_t taken = WriteBlock(rest.data(), count);
        rest.remove_prefix(taken);
        if (taken > 0) SendMoved();
        if (rest.empty()) return;
        // A full transmit buffer: let it drain instead of spinning, for as
        // long as a single character may wait.
        if (taken == 0) {
            if (SendTimedOut()) return;
            GiveUpTimeSlice();
        }
        CheckStatus();
    }
}

// Embedded colour codes become SGR sequences (nothing for a plain caller).
// A removed code may join a Ctrl-K before it with a "[" after it into a new
// code, so the search resumes one place before.
void ExpandColorCodes(std::string& out) {
    size_t p = out.find("\x0B[");
    while (p != std::string::npos) {
        std::string_view code = std::string_view(out).substr(p + 2, 2);
        std::string sequence = ColorCode(code);
        out.replace(p, 2 + code.size(), sequence);
        p = out.find("\x0B[", p > 0 ? p - 1 : 0);
    }
}

} // namespace

void AppendSgr(std::string& out, uint8_t background, uint8_t foreground, uint8_t blink) {
    char bright = '0';
    if (foreground > 7) {
        foreground = static_cast<uint8_t>(foreground - 8);
        bright = '1';
    }
    const char sequence[] = {Esc,
                             '[',
                             blink == 1 ? bright : '0',
                             ';',
                             blink == 1 ? '5' : bright,
                             ';',
                             '3',
                             AnsiDigit[foreground & 15],
                             ';',
                             '4',
                             AnsiDigit[background & 15],
                             'm'};
    out.append(sequence, sizeof sequence);
}

std::string SgrSequence(uint8_t background, uint8_t foreground, uint8_t blink) {
    std::string s;
    AppendSgr(s, background, foreground, blink);
    return s;
}

void SetColor(uint8_t background, uint8_t foreground, uint8_t blink) {
    if (TerminalState.GraphicsMode == 1) {
        if (TerminalState.LocalDisplay) LocalColor(background, foreground, blink);
        SendToCaller(SgrSequence(background, foreground, blink));
    } else {
        LocalColor(background, foreground, blink);
    }
}

std::string ColorCode(std::string_view code) {
    if (TerminalState.GraphicsMode != 1) return {};
    // A code cut off by the end of the text, or one with other characters
    // than hexadecimal digits, yields no sequence and leaves the colour.
    if (code.size() < 2) return {};
    int background = HexValue(code[0]);
    int foreground = HexValue(code[1]);
    if (background < 0 || foreground < 0) return {};
    uint8_t blink = 0;
    if (background > 7) {
        background -= 8;
        blink = 1;
    }
    return SgrSequence(static_cast<uint8_t>(background), static_cast<uint8_t>(foreground), blink);
}

void SendString(std::string_view text) {
    ShowLocally(text);
    SendToCaller(text);
}

void ShowLocally(std::string_view text) {
    if (TerminalState.LocalDisplay) LocalScan(text);
}

void SendToCaller(std::string_view text) {
    if (TerminalState.LocalMode) return;
    CheckStatus();
    SendTicked(text);
}

void SendCrLf() {
    TerminalStateRecord& t = TerminalState;
    if (!t.LocalMode) {
        SendChar(13);
        SendChar(10);
    }
    if (t.LocalDisplay || t.LocalMode) {
        pc::ConWrite("\r\n");
        if (t.StatusLineOn) ProtectStatusLine();
    }
}

void ClearScreen() {
    TerminalStateRecord& t = TerminalState;
    pc::TextColor(7);
    pc::TextBackground(0);
    if (t.StatusLineOn) {
        if (!t.LocalMode) SendChar(12);
        if (t.LocalDisplay) {
            for (uint8_t row = 1; row <= 23; ++row) {
                pc::GotoXY(1, row);
                pc::ClrEol();
            }
        }
        pc::GotoXY(1, 1);
    } else if (t.GraphicsMode == 1) {
        WriteColor(0, 15, 0, std::string{Esc, '[', '2', 'J'});
    } else {
        pc::ClrScr();
        SendChar(12);
    }
}

void CursorTo(uint8_t row, uint8_t column) {
    TerminalStateRecord& t = TerminalState;
    if (t.GraphicsMode != 1 || row > 25 || column > 80) return;
    std::string position{Esc, '['};
    position += std::to_string(row);
    position += ';';
    position += std::to_string(column);
    position += 'H';
    WriteColor(t.CurBackground, t.CurForeground, t.CurBlink, position);
}

void ProtectStatusLine() {
    if (pc::WhereY() < 24) return;
    uint8_t column = pc::WhereX();
    ScrollRegion(0, 1, 1, 80, 23);
    pc::GotoXY(1, 23);
    pc::ClrEol();
    pc::GotoXY(column, 23);
}

void DoorOutput(std::string_view text, LineMode mode, uint8_t background, uint8_t foreground,
                uint8_t blink) {
    TerminalStateRecord& t = TerminalState;
    // One supervision tick for the whole piece: the colour and the text go
    // to the caller as one block write, and the local screen takes the
    // colour as an attribute, without a sequence to read back.
    CheckStatus();
    t.CurBackground = background;
    t.CurForeground = foreground;
    t.CurBlink = blink;
    const bool ansi = t.GraphicsMode == 1;
    std::string body(text);
    if (body.find('\x0B') != std::string::npos) ExpandColorCodes(body);
    if (!ansi || t.LocalDisplay) LocalColor(background, foreground, blink);
    ShowLocally(body);
    if (!t.LocalMode) {
        if (ansi) {
            std::string out;
            out.reserve(SgrLength + body.size());
            AppendSgr(out, background, foreground, blink);
            out += body;
            SendTicked(out);
        } else {
            SendTicked(body);
        }
    }

    if (mode == LineMode::CrLf) {
        WriteColor(0, 0, 0, {});
        SendCrLf();
        WriteColor(background, foreground, blink, {});
    }
}

void WriteLnColor(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text) {
    DoorOutput(text, LineMode::CrLf, background, foreground, blink);
    if (TerminalState.StatusLineOn) ProtectStatusLine();
}

void WriteColor(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text) {
    DoorOutput(text, LineMode::NoCrLf, background, foreground, blink);
}

void WriteEachColored(std::string_view text, std::string_view foregrounds) {
    TerminalStateRecord& t = TerminalState;
    if (text.empty()) return;
    CheckStatus();
    const bool ansi = t.GraphicsMode == 1;
    // The local screen: a run of one colour at a time. An ESC alone starts
    // no sequence the local interpreter could end, so it shows as nothing.
    for (size_t from = 0; from < text.size();) {
        const auto color = static_cast<uint8_t>(foregrounds[from]);
        size_t to = from + 1;
        while (to < text.size() && static_cast<uint8_t>(foregrounds[to]) == color) ++to;
        if (!ansi || t.LocalDisplay) LocalColor(0, color, 0);
        if (t.LocalDisplay) {
            std::string shown(text.substr(from, to - from));
            std::erase(shown, Esc);
            pc::ConWrite(shown);
        }
        from = to;
    }
    t.CurBackground = 0;
    t.CurForeground = static_cast<uint8_t>(foregrounds[text.size() - 1]);
    t.CurBlink = 0;
    if (t.LocalMode) return;
    if (!ansi) {
        SendTicked(text);
        return;
    }
    std::string out;
    out.reserve((SgrLength + 1) * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        AppendSgr(out, 0, static_cast<uint8_t>(foregrounds[i]), 0);
        out += text[i];
    }
    SendTicked(out);
}

void LocalWrite(std::string_view text, bool addCrLf, uint8_t background, uint8_t foreground,
                uint8_t blink) {
    std::string line(text);
    if (addCrLf) line += "\r\n";
    SetColor(background, foreground, blink);
    if (TerminalState.LocalDisplay) LocalScan(line);
}

void WriteLocalLn(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text) {
    LocalWrite(text, true, background, foreground, blink);
    if (TerminalState.StatusLineOn) ProtectStatusLine();
}

void WriteLocal(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text) {
    LocalWrite(text, false, background, foreground, blink);
}

} // namespace kit
