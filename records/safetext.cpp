#include "records/safetext.h"

namespace liner {

namespace {

constexpr char CtrlK = 11;

bool IsControl(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c < 32 || c == 127;
}

bool IsHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

bool ColorCodeAt(std::string_view text, size_t at) {
    return at + 3 < text.size() && text[at] == CtrlK && text[at + 1] == '[' &&
           IsHexDigit(text[at + 2]) && IsHexDigit(text[at + 3]);
}

// The start of a colour code that the end of the text cuts off: Ctrl-K,
// with "[" and a digit as far as the text goes.
bool CutCodeAt(std::string_view text, size_t at) {
    if (text[at] != CtrlK || at + 4 <= text.size()) return false;
    if (at + 1 < text.size() && text[at + 1] != '[') return false;
    return at + 2 >= text.size() || IsHexDigit(text[at + 2]);
}

} // namespace

char SafeChar(char ch) {
    return IsControl(ch) ? ControlStandIn : ch;
}

std::string SafeLineText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = SafeChar(ch);
    return out;
}

std::string SafeNameText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (ColorCodeAt(text, i)) {
            out.append(text.substr(i, 4));
            i += 3;
        } else if (CutCodeAt(text, i)) {
            break;
        } else {
            out += SafeChar(text[i]);
        }
    }
    return out;
}

} // namespace liner
