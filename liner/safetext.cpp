#include "liner/safetext.h"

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
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (ColorCodeAt(text, i)) {
            i += 3;
            continue;
        }
        out[i] = SafeChar(out[i]);
    }
    return out;
}

} // namespace liner
