#include "kit/state/textroutines.h"

namespace kit {

namespace {

constexpr size_t MaxText = 255;

std::string_view Cut(std::string_view text) {
    return text.substr(0, MaxText);
}

} // namespace

std::string TrimRight(std::string_view text) {
    text = Cut(text);
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n));
}

std::string TrimLeft(std::string_view text) {
    text = Cut(text);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return std::string(text.substr(i));
}

char UpCaseChar(char ch) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    uint8_t r = c;
    switch (c) {
    case 129: r = 154; break; // u diaeresis
    case 130: r = 144; break; // e acute
    case 131: r = 'A'; break;
    case 132: r = 142; break; // a diaeresis
    case 133: r = 'A'; break;
    case 134: r = 143; break; // a ring
    case 135: r = 128; break; // c cedilla
    case 136: r = 'E'; break;
    case 137: r = 'E'; break;
    case 138: r = 'E'; break;
    case 139: r = 'I'; break;
    case 140: r = 'I'; break;
    case 141: r = 'I'; break;
    case 145: r = 146; break; // ae
    case 147: r = 'O'; break;
    case 148: r = 153; break; // o diaeresis
    case 149: r = 'O'; break;
    case 150: r = 'U'; break;
    case 151: r = 'U'; break;
    case 152: r = 'Y'; break;
    case 160: r = 'A'; break;
    case 161: r = 'I'; break;
    case 162: r = 'O'; break;
    case 163: r = 'U'; break;
    case 164: r = 165; break; // n tilde
    default: break;
    }
    return static_cast<char>(r);
}

char LowCaseChar(char ch) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    uint8_t r = c;
    switch (c) {
    case 128: r = 135; break;
    case 142: r = 132; break;
    case 143: r = 134; break;
    case 144: r = 130; break;
    case 146: r = 145; break;
    case 153: r = 148; break;
    case 154: r = 129; break;
    case 165: r = 164; break;
    default: break;
    }
    return static_cast<char>(r);
}

std::string UpperText(std::string_view text) {
    std::string out(Cut(text));
    for (char& c : out) c = UpCaseChar(c);
    return out;
}

std::string ProperCase(std::string_view text) {
    std::string out(Cut(text));
    for (size_t i = 0; i < out.size(); ++i) {
        bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '-';
        out[i] = wordStart ? UpCaseChar(out[i]) : LowCaseChar(out[i]);
    }
    return out;
}

std::string FlagsToText(uint8_t flagByte) {
    std::string out(8, '-');
    for (int k = 0; k < 8; ++k)
        if (flagByte & (1u << k)) out[static_cast<size_t>(k)] = 'X';
    return out;
}

} // namespace kit
