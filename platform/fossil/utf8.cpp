#include "platform/fossil/utf8.h"

#include "platform/pc/cp437.h"

#include <array>

namespace pc::fossil {

namespace {
std::array<Utf8Form, 256> BuildForms() {
    std::array<Utf8Form, 256> forms{};
    for (int ch = 0; ch < 256; ++ch) {
        std::string s = Cp437ToUtf8Stream(std::string(1, static_cast<char>(ch)));
        Utf8Form& f = forms[ch];
        f.length = static_cast<uint8_t>(s.size());
        for (size_t i = 0; i < s.size() && i < sizeof f.bytes; ++i)
            f.bytes[i] = static_cast<uint8_t>(s[i]);
    }
    return forms;
}
} // namespace

const Utf8Form& Cp437AsUtf8(uint8_t ch) {
    static const std::array<Utf8Form, 256> forms = BuildForms();
    return forms[ch];
}

void Utf8Reader::Finish(std::string& out) {
    uint8_t ch = '?';
    bool valid = cp_ >= min_ && cp_ <= 0x10FFFF && !(cp_ >= 0xD800 && cp_ <= 0xDFFF);
    if (valid && UnicodeToCp437(cp_, ch) && (ch < 0x20 || ch == 0x7F)) ch = '?';
    if (!valid) ch = '?';
    out += static_cast<char>(ch);
}

void Utf8Reader::Feed(uint8_t b, std::string& out) {
    if (need_) {
        if ((b & 0xC0) == 0x80) {
            cp_ = (cp_ << 6) | (b & 0x3F);
            if (--need_ == 0) Finish(out);
            return;
        }
        need_ = 0; // cut short: the sequence so far is one '?'
        out += '?';
    }
    if (b < 0x80) {
        out += static_cast<char>(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1, cp_ = b & 0x1F, min_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2, cp_ = b & 0x0F, min_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3, cp_ = b & 0x07, min_ = 0x10000;
    } else {
        out += '?'; // a stray continuation byte or a byte UTF-8 never uses
    }
}

} // namespace pc::fossil
