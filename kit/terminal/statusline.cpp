#include "kit/terminal/statusline.h"

#include "kit/state/clocktext.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/state/textroutines.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/windows.h"
#include "platform/display/textcon.h"

namespace kit {

namespace {

constexpr uint8_t StatusAttr = 0x70; // black on light grey
constexpr size_t TemplateWidth = 78;

// The page 3 templates: they hold the clock and the snoop state, so they
// are rebuilt at every drawing.
void BuildPageThree() {
    TerminalStateRecord& t = TerminalState;
    t.StatusTop[3] = "Program started on: " + DoorState.StartDate.str() + " at " +
                     FirstChars(DoorState.StartTime.view(), 5) + "   Current Time : ~C   ~R Left";
    std::string flags = "Flags:  A:[" + DoorState.FlagText[0].str() + "]  B:[" +
                        DoorState.FlagText[1].str() + "]  C:[" + DoorState.FlagText[2].str() +
                        "]  D:[" + DoorState.FlagText[3].str() + "]   [Snoop " +
                        (t.LocalDisplay ? "ON" : "OFF") + "]";
    t.StatusBottom[3] = flags;
}

} // namespace

std::string FirstChars(std::string_view text, size_t n) {
    return std::string(text.substr(0, n));
}

std::string PadRight(std::string_view text, size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

std::string PadLeft(std::string_view text, size_t width) {
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string Replicate(int count, char ch) {
    return count < 1 ? std::string() : std::string(static_cast<size_t>(count), ch);
}

std::string FirstWords(std::string_view text, size_t n) {
    std::string result;
    size_t taken = 0, i = 0;
    while (taken < n && i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        if (!result.empty()) result += ' ';
        result += text.substr(i, end - i);
        ++taken;
        i = end;
    }
    return result;
}

std::string ExpandStatusCodes(std::string_view templ) {
    TerminalStateRecord& t = TerminalState;
    const std::string codeR = PadRight(std::to_string(t.TimeLeft) + " Min", 8);
    const std::string codeS = PadRight(std::to_string(DoorState.SecurityLevel), 5);
    const std::string codeC = FirstChars(TimeText(), 5);
    const std::string codeA = t.GraphicsMode == 1 ? "[ANSI]" : "      ";
    const std::string codeB =
        PadRight(FirstWords(ProperCase(DoorState.BaudText.view()), 1) + " Bps", 10);

    std::string s(templ.substr(0, TemplateWidth));
    for (size_t p = s.find('~'); p != std::string::npos; p = s.find('~')) {
        const std::pair<char, const std::string*> codes[] = {
            {'R', &codeR}, {'S', &codeS}, {'C', &codeC}, {'A', &codeA}, {'B', &codeB}};
        for (const auto& [letter, value] : codes) {
            if (p + 1 < s.size() && s[p] == '~' && s[p + 1] == letter) {
                s.replace(p, 2, *value);
                if (s.size() > TemplateWidth) s.resize(TemplateWidth);
            }
        }
        if (p < s.size() && s[p] == '~') s[p] = '?';
    }
    return s;
}

void DrawStatusLine() {
    TerminalStateRecord& t = TerminalState;
    for (int i = 0; i < 25 && pc::WhereY() > 23; ++i) ProtectStatusLine();
    // Remembered after the scroll: the cursor goes back above the rows.
    uint8_t column = pc::WhereX(), row = pc::WhereY();

    FillBox(1, 24, 80, 25, 0, 7);
    BuildPageThree();
    uint8_t page = t.CurrentPage >= 1 && t.CurrentPage <= 10 ? t.CurrentPage : 0;
    std::string top = page ? ExpandStatusCodes(t.StatusTop[page].view()) : std::string();
    std::string bottom = page ? ExpandStatusCodes(t.StatusBottom[page].view()) : std::string();
    PutAttrText(2, 24, StatusAttr, top);
    PutAttrText(2, 25, StatusAttr, bottom);

    pc::GotoXY(column, row);
}

void StatusPage(uint8_t page) {
    TerminalStateRecord& t = TerminalState;
    t.StatusLineOn = true;
    t.CurrentPage = page;
    if (page == 10) {
        t.StatusLineOn = false;
        uint8_t column = pc::WhereX(), row = pc::WhereY();
        pc::GotoXY(1, 24);
        pc::ClrEol();
        pc::GotoXY(1, 25);
        pc::ClrEol();
        pc::GotoXY(column, row);
    }
    if (t.StatusLineOn) DrawStatusLine();
}

void BuildStatusPages() {
    TerminalStateRecord& t = TerminalState;
    const int blanks = 50 - static_cast<int>(DoorState.UserLocation.size()) -
                       static_cast<int>(DoorState.UserName.size());
    t.StatusTop[1] = ProperCase(DoorState.UserName.view()) + " of " +
                     ProperCase(DoorState.UserLocation.view()) + " at ~B" + Replicate(blanks, ' ') +
                     "[Line " + DoorState.ThisNode.str() + "]";
    t.StatusBottom[1] = "Security: ~S  Time : ~R     ~A              " +
                        PadLeft(TrimRight(FirstChars(DoorState.DoorName.view(), 20)), 20);
    t.StatusTop[2] = "BBS Name:   " + ProperCase(DoorState.BBSName.view());
    t.StatusBottom[2] = "Sysop Name: " + ProperCase(DoorState.SysopName.view());
}

} // namespace kit
