#include "ftn/pipecodes.h"

namespace ftn {

namespace {

constexpr char Escape = 0x1B;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A "|" and two digits at s[i].
bool CodeAt(std::string_view s, size_t i) {
    return i + 2 < s.size() && s[i] == '|' && IsDigit(s[i + 1]) && IsDigit(s[i + 2]);
}

void AppendCode(std::string& out, uint8_t colour) {
    out += '|';
    out += static_cast<char>('0' + colour / 10);
    out += static_cast<char>('0' + colour % 10);
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The end of the ANSI sequence that starts with the escape at s[i]: a
// control sequence "ESC [" runs to its final byte (40h..7Eh), an operating
// system command "ESC ]" to its BEL; either ends early at a byte that
// cannot be part of it. Any other escape is one character.
size_t SkipEscape(std::string_view s, size_t i) {
    if (i + 1 >= s.size() || (s[i + 1] != '[' && s[i + 1] != ']')) return i + 1;
    const bool command = s[i + 1] == ']';
    size_t k = i + 2;
    while (k < s.size()) {
        const auto c = static_cast<unsigned char>(s[k]);
        if (command) {
            if (c == 0x07) return k + 1;
            if (c < 0x20) return k;
        } else {
            if (c >= 0x40 && c <= 0x7E) return k + 1;
            if (c < 0x20 || c > 0x3F) return k;
        }
        ++k;
    }
    return k;
}

} // namespace

std::string EncodePipeText(std::string_view text, std::string_view colors) {
    std::string out;
    out.reserve(text.size() * 2);
    uint8_t last = PlainColour; // the colour of the character before
    int sent = -1;              // the colour the reader is in
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = i < colors.size() ? static_cast<uint8_t>(colors[i]) : 0;
        if (c >= 1 && c <= 15) last = c;
        if (sent != last && (text[i] != ' ' || sent < 0)) {
            AppendCode(out, last);
            sent = last;
        }
        out += text[i];
        if (CodeAt(text, i)) AppendCode(out, static_cast<uint8_t>(sent));
    }
    return out;
}

ColouredText DecodePipeText(std::string_view s, size_t maxChars) {
    ColouredText out;
    uint8_t colour = PlainColour;
    size_t i = 0;
    while (i < s.size() && out.text.size() < maxChars) {
        if (CodeAt(s, i)) {
            const int code = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
            if (code >= 1 && code <= 15) colour = static_cast<uint8_t>(code);
            i += 3;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == Escape) {
            i = SkipEscape(s, i);
            continue;
        }
        ++i;
        if (IsControl(c)) continue;
        out.text += static_cast<char>(c);
        out.colors += static_cast<char>(colour);
    }
    return out;
}

std::string PlainText(std::string_view text, size_t maxChars) {
    return DecodePipeText(text, maxChars).text;
}

} // namespace ftn
