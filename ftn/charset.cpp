#include "ftn/charset.h"

#include "platform/pc/cp437.h"
#include "platform/runtime/nocase.h"

#include <cctype>

namespace ftn {

namespace {

void AppendCodePoint(std::string& out, char32_t cp) {
    uint8_t ch = 0;
    out += cp < 0x80                    ? static_cast<char>(cp)
           : pc::UnicodeToCp437(cp, ch) ? static_cast<char>(ch)
                                        : '?';
}

} // namespace

Charset CharsetOf(std::string_view chrs) {
    while (!chrs.empty() && chrs.front() == ' ') chrs.remove_prefix(1);
    const std::string_view name = chrs.substr(0, chrs.find(' '));
    if (pc::EqualNoCase(name, "UTF-8") || pc::EqualNoCase(name, "UTF8")) return Charset::Utf8;
    if (pc::EqualNoCase(name, "LATIN-1") || pc::EqualNoCase(name, "ISO-8859-1"))
        return Charset::Latin1;
    if (pc::EqualNoCase(name, "ASCII")) return Charset::Ascii;
    return Charset::Cp437;
}

std::string ToCp437(std::string_view text, Charset charset) {
    if (charset == Charset::Cp437) return std::string(text);
    std::string out;
    out.reserve(text.size());
    if (charset == Charset::Utf8) {
        size_t at = 0;
        while (at < text.size()) {
            char32_t cp = 0;
            if (pc::NextUtf8(text, at, cp))
                AppendCodePoint(out, cp);
            else
                out += '?';
        }
        return out;
    }
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (charset == Charset::Latin1)
            AppendCodePoint(out, b);
        else
            out += '?';
    }
    return out;
}

} // namespace ftn
