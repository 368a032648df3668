#include "kit/terminal/showfile.h"

#include "kit/state/clocktext.h"
#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"
#include "kit/state/terminalstate.h"
#include "kit/state/textroutines.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/localansi.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/supervision.h"
#include "platform/display/textcon.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <algorithm>

namespace kit {

namespace {

constexpr char CtrlA = 1, CtrlF = 6, CtrlK = 11, CtrlL = 12, CtrlW = 23, Esc = 27;
constexpr size_t PieceMax = 80;

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// The attribute bytes of the exit-info record as texts, "X" for a set bit,
// bit 0 first.
struct AttributeTexts {
    std::string first, second;
};

std::string YesNo(bool yes) {
    return yes ? "YES" : "NO";
}
std::string BitText(const std::string& flags, int bit) {
    return YesNo(flags[bit] == 'X');
}

// The yes/no codes shared by the caller and the system codes; false when
// the letter is not one of them.
bool AttributeCode(char letter, const AttributeTexts& a, std::string& value) {
    switch (letter) {
    case 'Y': value = BitText(a.first, 2); return true;
    case 'Z': value = BitText(a.first, 1); return true;
    case '0': value = BitText(a.first, 6); return true;
    case '1': value = BitText(a.first, 7); return true;
    case '2': value = BitText(a.second, 0); return true;
    default: return false;
    }
}

std::string AnsiYesNo() {
    return YesNo(TerminalState.GraphicsMode == 1);
}

// Ctrl-F followed by a letter: facts about the caller.
std::string CallerCode(char letter, const AttributeTexts& a) {
    const ExitInfoRecord& e = DoorState.ExitInfo;
    std::string value;
    if (AttributeCode(letter, a, value)) return value;
    switch (letter) {
    case 'A': return ProperCase(DoorState.UserName.view());
    case 'B': return ProperCase(DoorState.UserLocation.view());
    case 'C': return "Hidden";
    case 'D': return e.DataPhone.str();
    case 'E': return e.VoicePhone.str();
    case 'F': return e.LastDate.str();
    case 'G': return e.LastTime.str();
    case 'H': return DoorState.FlagText[0].str();
    case 'I': return DoorState.FlagText[1].str();
    case 'J': return DoorState.FlagText[2].str();
    case 'K': return DoorState.FlagText[3].str();
    case 'L': return std::to_string(e.Credit);
    case 'M': return std::to_string(e.MsgsPosted);
    case 'N': return std::to_string(e.LastRead);
    case 'O': return std::to_string(e.Security);
    case 'P': return std::to_string(e.NoCalls);
    case 'Q': return std::to_string(e.Uploads);
    case 'R': return std::to_string(e.UploadsK);
    case 'S': return std::to_string(e.Downloads);
    case 'T': return std::to_string(e.DownloadsK);
    case 'U': return std::to_string(e.Elapsed);
    case 'V': return std::to_string(e.ScreenLength);
    case 'W': return ProperCase(DoorState.UserFirstName.view());
    case 'X': return AnsiYesNo();
    case '3': return e.Handle.str();
    case '4': return e.FirstDate.str();
    case '5': return e.BirthDate.str();
    case '6': return e.SubDate.str();
    case '$': return e.Address1.str();
    case '%': return e.Address2.str();
    case '&': return e.Address3.str();
    case '<': {
        static const char* const formats[] = {"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ", "DD-Mmm-YY"};
        return e.DateFormat < 4 ? formats[e.DateFormat] : "";
    }
    default: return "N/A";
    }
}

// Ctrl-K followed by a letter (other than "[" and "]"): facts about the
// system and the call.
std::string SystemCode(char letter, const AttributeTexts& a) {
    const ExitInfoRecord& e = DoorState.ExitInfo;
    std::string value;
    if (AttributeCode(letter, a, value)) return value;
    switch (letter) {
    case 'A': return std::to_string(e.SystemCalls);
    case 'F': return std::to_string(e.NumberPages);
    case 'I': return TimeText();
    case 'J': return DateText();
    case 'L':
    case 'N':
    case 'P': return "0";
    case 'M':
    case 'U': return std::to_string(e.Elapsed);
    case 'O': return std::to_string(TerminalState.TimeLeft);
    case 'R': {
        std::string_view baud = DoorState.BaudText.view();
        size_t blank = baud.find(' ');
        return blank == std::string_view::npos ? std::string() : std::string(baud.substr(0, blank));
    }
    case 'S': return std::to_string(e.Downloads);
    case 'T': return std::to_string(e.DownloadsK);
    case 'V': return std::to_string(e.ScreenLength);
    case 'W': return DoorState.UserFirstName.str();
    case 'X': return AnsiYesNo();
    default: return "N/A";
    }
}

// Ctrl-K "]" and a three-digit prompt number.
std::string PromptText(std::string_view number) {
    if (number == "497") return "***MESSAGE*** from";
    if (number == "496") return "on node";
    if (number == "258") return "Press (RETURN) to continue:";
    // An unknown number shows its digits once.
    return std::string(number);
}

// The length of the sequence at the start of text (see AnsiSequence); 0
// when no final letter follows.
size_t AnsiSequenceLength(std::string_view text) {
    for (size_t end = 1; end < text.size(); ++end)
        if (IsAnsiFinal(text[end])) return end + 1;
    return 0;
}

// A character that is shown as itself on both screens: no code, no ESC,
// nothing the local console acts on (CR, LF, BS, BEL).
bool IsPlain(char ch) {
    return static_cast<unsigned char>(ch) >= 32;
}

// The caller's bytes of the file: every piece is shown on the local screen
// as it comes, and what the caller gets is gathered and goes out in one
// send (one supervision tick, one block write) once a few kilobytes have
// gathered, at the end of the file, and before anything that waits or
// sends of its own (a pause, a screen clear, a colour code, an empty line).
class CallerBytes {
  public:
    static constexpr size_t SendAt = 4096;

    void Add(std::string_view piece) {
        ShowLocally(piece);
        if (!TerminalState.LocalMode) pending_ += piece;
    }
    // Plain characters only (no ESC): straight to the local console.
    void AddPlain(std::string_view text) {
        if (TerminalState.LocalDisplay) pc::ConWrite(text);
        if (!TerminalState.LocalMode) pending_ += text;
    }
    // A whole ANSI sequence: the local screen acts on it directly.
    void AddSequence(std::string_view sequence) {
        if (TerminalState.LocalDisplay) LocalAnsi(sequence.substr(1));
        if (!TerminalState.LocalMode) pending_ += sequence;
    }
    void Flush() {
        if (pending_.empty()) return;
        SendToCaller(pending_);
        pending_.clear();
    }
    void FlushIfFull() {
        if (pending_.size() >= SendAt) Flush();
    }

  private:
    std::string pending_;
};

// Plain characters from position i on, up to the line's last character
// (which carries the line end) and no further than the local cursor's row:
// one string for both screens. Returns the position after the run.
size_t ShowPlainRun(const std::string& line, size_t i, size_t last, CallerBytes& out) {
    size_t room = last - i;
    if (TerminalState.LocalDisplay) {
        const pc::TextConsoleState& con = pc::TextConsole;
        size_t width = static_cast<size_t>(con.WindRight - con.WindLeft + 1);
        size_t column = pc::WhereX();
        room = std::min(room, column <= width ? width - column + 1 : size_t(1));
    }
    size_t end = i;
    while (end < i + room && IsPlain(line[end])) ++end;
    out.AddPlain(std::string_view(line).substr(i, end - i));
    if (TerminalState.StatusLineOn && pc::WhereY() > 23) ProtectStatusLine();
    return end;
}

void ShowLine(const std::string& line, const AttributeTexts& attrs, CallerBytes& out) {
    if (line.empty()) {
        out.Flush();
        SendCrLf();
        return;
    }
    const size_t last = line.size() - 1;
    for (size_t i = 0; i <= last; ++i) {
        const char ch = line[i];
        if (IsPlain(ch) && i < last) {
            i = ShowPlainRun(line, i, last, out) - 1;
            continue;
        }
        // An ANSI sequence inside the line (the common case of ANSI art)
        // goes out as it stands.
        if (ch == Esc && i < last && line[i + 1] == '[') {
            size_t end = AnsiSequenceLength(std::string_view(line).substr(i, PieceMax));
            if (end > 0 && i + end - 1 < last) {
                out.AddSequence(std::string_view(line).substr(i, end));
                if (TerminalState.StatusLineOn && pc::WhereY() > 23) ProtectStatusLine();
                i += end - 1;
                continue;
            }
        }
        std::string piece(1, ch);
        if (ch == CtrlA) {
            piece.clear();
            out.Flush();
            while (GetKey() != '\r') {
            }
        } else if (ch >= 2 && ch <= 5) {
            piece.clear();
        } else if (ch == CtrlL) {
            piece.clear();
            out.Flush();
            ClearScreen();
        } else if (ch == CtrlW) {
            piece.clear();
            out.Flush();
            Delay(1000);
        } else if (ch == CtrlF) {
            // A code letter cut off by the end of the line shows nothing.
            piece.clear();
            if (i < last) piece = CallerCode(line[++i], attrs);
        } else if (ch == CtrlK) {
            piece.clear();
            if (i < last) {
                char letter = line[++i];
                if (letter == '[') {
                    std::string_view code = std::string_view(line).substr(i + 1, 2);
                    out.Flush();
                    ColorFromCode(code);
                    i += code.size();
                } else if (letter == ']') {
                    std::string_view number = std::string_view(line).substr(i + 1, 3);
                    piece = PromptText(number);
                    i += number.size();
                } else {
                    piece = SystemCode(letter, attrs);
                }
            }
        } else if (ch == Esc && i < last && line[i + 1] == '[') {
            std::string sequence = AnsiSequence(std::string_view(line).substr(i, PieceMax));
            // Without a final letter the ESC is an ordinary character.
            if (!sequence.empty()) {
                piece = sequence;
                i += sequence.size() - 1;
            }
        }
        if (line[i] == CtrlW) {
            out.Flush();
            Delay(1000);
        }
        if (piece.size() > PieceMax) piece.resize(PieceMax);
        if (i == last) piece += "\r\n";
        out.Add(piece);
        if (TerminalState.StatusLineOn && pc::WhereY() > 23) ProtectStatusLine();
    }
    out.FlushIfFull();
}

} // namespace

std::string AnsiSequence(std::string_view text) {
    return std::string(text.substr(0, AnsiSequenceLength(text)));
}

void ColorFromCode(std::string_view code) {
    // A code cut off by the end of the line, or with characters other than
    // hexadecimal digits, leaves the colour as it is.
    if (code.size() < 2) return;
    int background = HexValue(code[0]);
    int foreground = HexValue(code[1]);
    if (background < 0 || foreground < 0) return;
    uint8_t blink = 0;
    if (background > 7) {
        background -= 8;
        blink = 1;
    }
    TerminalStateRecord& t = TerminalState;
    t.CurBackground = static_cast<uint8_t>(background);
    t.CurForeground = static_cast<uint8_t>(foreground);
    t.CurBlink = blink;
    SetColor(t.CurBackground, t.CurForeground, t.CurBlink);
}

void ShowFile(std::string_view fileName, std::string_view directory) {
    if (TerminalState.StatusLineOn) DrawStatusLine();
    // The kit's copy of the record is read afresh for every file.
    if (!FileExists(ExitInfoFileName)) pc::Halt(ExitNoExitInfo);
    LoadKitExitInfo();
    AttributeTexts attrs{FlagsToText(DoorState.ExitInfo.Attribute),
                         FlagsToText(DoorState.ExitInfo.Attribute2)};

    std::string name(fileName);
    if (name.find('.') == std::string::npos) {
        std::string extension = ".ASC";
        if (TerminalState.GraphicsMode == 1 && FileExists(AddBackslash(directory) + name + ".ANS"))
            extension = ".ANS";
        name += extension;
    }
    if (!directory.empty()) name = AddBackslash(directory) + name;

    // The name is opened as given (the path lookup finds it without regard
    // to case) and named in capitals, as DOS names it.
    pc::TextRec file;
    pc::Assign(file, name);
    int opened;
    {
        pc::IoCheckOff unchecked;
        pc::Reset(file);
        opened = pc::IOResult();
    }
    if (opened != 0) {
        WriteColor(0, 1, 0, "ShowFile Error: missing file: ");
        WriteLnColor(0, 5, 0, UpperText(name));
        return;
    }

    std::string line;
    CallerBytes out;
    while (!pc::Eof(file)) {
        pc::ReadLn(file, line, 255);
        ShowLine(line, attrs, out);
    }
    out.Flush();
    pc::Close(file);
    if (TerminalState.StatusLineOn) DrawStatusLine();
}

} // namespace kit
