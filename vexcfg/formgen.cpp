// Build-time tool: turns the readable form description (form.txt) into the
// 4000 bytes of character and attribute pairs that vexcfg copies into the
// colour text screen. Usage: formgen form.txt out.cpp
//
// form.txt has a [screen] block and a [colors] block of 25 rows each; every
// row is written between two '|' and holds exactly 80 cells. Screen cells
// are UTF-8 characters that must exist in code page 437; colour cells are a
// hex digit (foreground on black) or a blank (light grey). Lines outside the
// blocks, and lines starting with '#', are comments.
#include "platform/pc/cp437.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;

struct Row {
    std::vector<char32_t> cells;
    int line; // in form.txt, for messages
};

std::string fileName;

[[noreturn]] void Fail(int line, const std::string& message) {
    std::cerr << fileName << ":" << line << ": " << message << "\n";
    std::exit(1);
}

// Decodes one UTF-8 line into code points; false on a malformed sequence.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return false;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return true;
}

// Reads the rows of one block: "|" + 80 cells + "|" each.
std::vector<Row> ReadBlock(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<Row> rows;
    size_t i = 0;
    while (i < lines.size() && lines[i] != "[" + name + "]") ++i;
    if (i == lines.size()) Fail(static_cast<int>(lines.size()), "no [" + name + "] block");
    for (++i; i < lines.size() && static_cast<int>(rows.size()) < Rows; ++i) {
        const std::string& l = lines[i];
        int lineNo = static_cast<int>(i) + 1;
        if (l.empty() || l[0] == '#') continue;
        std::vector<char32_t> cps;
        if (!DecodeUtf8(l, cps)) Fail(lineNo, "not valid UTF-8");
        if (cps.size() != Columns + 2 || cps.front() != U'|' || cps.back() != U'|')
            Fail(lineNo, "a row is '|', 80 cells and '|' (this one has " +
                             std::to_string(cps.size()) + " characters)");
        rows.push_back({std::vector<char32_t>(cps.begin() + 1, cps.end() - 1), lineNo});
    }
    if (static_cast<int>(rows.size()) != Rows)
        Fail(static_cast<int>(lines.size()), "[" + name + "] needs 25 rows");
    return rows;
}

int ColorOf(char32_t c, int line, int column) {
    if (c == U' ') return 7;
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    Fail(line, "column " + std::to_string(column) + ": a colour is a hex digit or a blank");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: formgen form.txt out.cpp\n";
        return 2;
    }
    fileName = argv[1];
    std::ifstream in(argv[1]);
    if (!in) Fail(0, "cannot be read");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    std::vector<Row> screen = ReadBlock(lines, "screen");
    std::vector<Row> colors = ReadBlock(lines, "colors");

    std::vector<uint8_t> bytes;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            uint8_t ch = 0;
            char32_t cp = screen[r].cells[c];
            if (cp < 0x20 || cp == 0x7F || !pc::UnicodeToCp437(cp, ch))
                Fail(screen[r].line,
                     "column " + std::to_string(c + 1) + ": character not in code page 437");
            bytes.push_back(ch);
            bytes.push_back(
                static_cast<uint8_t>(ColorOf(colors[r].cells[c], colors[r].line, c + 1)));
        }
    }

    std::ostringstream out;
    out << "// Generated from form.txt by formgen when vexcfg is built. Edit form.txt.\n"
        << "#include \"vexcfg/cfgform.h\"\n\nnamespace vexcfg {\n\n"
        << "const uint8_t CfgForm[FormBytes] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        out << hex;
    }
    out << "\n};\n\n} // namespace vexcfg\n";

    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file) Fail(0, std::string("cannot write ") + argv[2]);
    return 0;
}
