// vexad_picgen: turns the readable description of vexad's picture
// (vexad/picture.txt) into the cell array of the program, or shows it on an
// ANSI terminal.
//
//   vexad_picgen DESCRIPTION OUTPUT.cpp     write the C++ source
//   vexad_picgen --preview DESCRIPTION [FIRST [COUNT]]
//                                          show COUNT columns from FIRST (1-based)
//
// The description is a list of commands, one a line; '#' starts a comment
// line. Columns and rows are 1-based; every command must stay inside the
// picture. COLOUR is FG or FG/BG by name (black blue green cyan red magenta
// brown lightgrey darkgrey lightblue lightgreen lightcyan lightred
// lightmagenta yellow white), with "+blink" to set bit 7, or a hexadecimal
// attribute such as 0x3F. CHAR is one character or a CP437 number (196, 0xC4).
// Texts are UTF-8 in double quotes (\" and \\ inside) and must be CP437.
//
//   size WIDTH ROWS                          the picture's size; first command
//   clear COLOUR [CHAR]                      fill the whole picture
//   rule ROW COLOUR CHAR                     a full-width row of CHAR
//   fill COL ROW WIDTH HEIGHT COLOUR [CHAR]  fill a rectangle (blanks by default)
//   frame COL ROW WIDTH HEIGHT COLOUR single|double
//                                            the border of a rectangle
//   text COL ROW COLOUR "TEXT"               a text starting at COL
//   center COL1 COL2 ROW COLOUR "TEXT"       a text centred in COL1..COL2
//   art COL ROW COLOUR                       the lines up to "end", each after
//   |...                                     its leading '|', blanks leave the
//   end                                      cells below unchanged
#include "platform/pc/cp437.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, rows = 0;
    std::vector<uint8_t> cells; // char, attr
    void Put(int col, int row, uint8_t ch, uint8_t attr) {
        cells[(static_cast<size_t>(row - 1) * width + (col - 1)) * 2] = ch;
        cells[(static_cast<size_t>(row - 1) * width + (col - 1)) * 2 + 1] = attr;
    }
    void PutChar(int col, int row, uint8_t ch) {
        cells[(static_cast<size_t>(row - 1) * width + (col - 1)) * 2] = ch;
    }
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

const char* const kColourNames[16] = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgrey",    "darkgrey", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white",
};

int ColourByName(const std::string& name, const std::string& where) {
    for (int i = 0; i < 16; ++i)
        if (name == kColourNames[i]) return i;
    Fail(where, "unknown colour \"" + name + "\"");
}

uint8_t ParseColour(std::string s, const std::string& where) {
    if (s.rfind("0x", 0) == 0) return static_cast<uint8_t>(std::stoi(s, nullptr, 16));
    bool blink = false;
    if (auto p = s.find("+blink"); p != std::string::npos && p + 6 == s.size()) {
        blink = true;
        s.erase(p);
    }
    int fg, bg = 0;
    if (auto slash = s.find('/'); slash != std::string::npos) {
        fg = ColourByName(s.substr(0, slash), where);
        bg = ColourByName(s.substr(slash + 1), where);
        if (bg > 7) Fail(where, "a background must be one of the first 8 colours");
    } else {
        fg = ColourByName(s, where);
    }
    return static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg);
}

// UTF-8 text to CP437.
std::string ToCp437(const std::string& utf8, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!pc::NextUtf8(utf8, i, cp)) Fail(where, "malformed UTF-8");
        uint8_t ch;
        if (cp < 0x20 || !pc::UnicodeToCp437(cp, ch))
            Fail(where,
                 "character U+" + std::to_string(static_cast<unsigned>(cp)) + " is not in CP437");
        out += static_cast<char>(ch);
    }
    return out;
}

uint8_t ParseChar(const std::string& s, const std::string& where) {
    if (!s.empty() && s[0] >= '0' && s[0] <= '9' && s.size() > 1) {
        const int v = std::stoi(s, nullptr, 0);
        if (v < 0 || v > 255) Fail(where, "character number out of range");
        return static_cast<uint8_t>(v);
    }
    const std::string c = ToCp437(s, where);
    if (c.size() != 1) Fail(where, "one character expected, got \"" + s + "\"");
    return static_cast<uint8_t>(c[0]);
}

// Splits a line into words; "..." is one word (without the quotes).
std::vector<std::string> Words(const std::string& line, const std::string& where) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            std::string w;
            ++i;
            while (true) {
                if (i >= line.size()) Fail(where, "unterminated text");
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i++];
            }
            ++i;
            words.push_back("\x01" + w); // marks a quoted text
        } else {
            std::string w;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
            words.push_back(w);
        }
    }
    return words;
}

int Number(const std::string& s, const std::string& where) {
    try {
        size_t used;
        const int v = std::stoi(s, &used, 0);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    Fail(where, "number expected, got \"" + s + "\"");
}

std::string Text(const std::string& w, const std::string& where) {
    if (w.empty() || w[0] != '\x01') Fail(where, "a text in double quotes expected");
    return ToCp437(w.substr(1), where);
}

Picture Build(std::istream& in, const std::string& name) {
    Picture p;
    std::string line;
    int lineNo = 0;
    auto inside = [&](int col, int row, int w, int h, const std::string& where) {
        if (p.width == 0) Fail(where, "\"size\" must come first");
        if (col < 1 || row < 1 || w < 1 || h < 1 || col + w - 1 > p.width || row + h - 1 > p.rows)
            Fail(where, "outside the picture");
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = name + ":" + std::to_string(lineNo);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto w = Words(line, where);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        auto need = [&](size_t lo, size_t hi) {
            if (w.size() < lo || w.size() > hi) Fail(where, "wrong number of arguments to " + cmd);
        };
        if (cmd == "size") {
            need(3, 3);
            p.width = Number(w[1], where);
            p.rows = Number(w[2], where);
            if (p.width < 80 || p.width > 4096 || p.rows != 25) Fail(where, "unsupported size");
            p.cells.assign(static_cast<size_t>(p.width) * p.rows * 2, 0);
            for (size_t i = 0; i < p.cells.size(); i += 2) p.cells[i] = ' ', p.cells[i + 1] = 0x07;
        } else if (cmd == "clear") {
            need(2, 3);
            inside(1, 1, 1, 1, where);
            const uint8_t a = ParseColour(w[1], where);
            const uint8_t c = w.size() > 2 ? ParseChar(w[2], where) : ' ';
            for (int r = 1; r <= p.rows; ++r)
                for (int col = 1; col <= p.width; ++col) p.Put(col, r, c, a);
        } else if (cmd == "rule") {
            need(4, 4);
            const int row = Number(w[1], where);
            inside(1, row, 1, 1, where);
            const uint8_t a = ParseColour(w[2], where), c = ParseChar(w[3], where);
            for (int col = 1; col <= p.width; ++col) p.Put(col, row, c, a);
        } else if (cmd == "fill" || cmd == "frame") {
            need(6, 7);
            const int col = Number(w[1], where), row = Number(w[2], where),
                      wd = Number(w[3], where), ht = Number(w[4], where);
            inside(col, row, wd, ht, where);
            const uint8_t a = ParseColour(w[5], where);
            if (cmd == "fill") {
                const uint8_t c = w.size() > 6 ? ParseChar(w[6], where) : ' ';
                for (int r = row; r < row + ht; ++r)
                    for (int x = col; x < col + wd; ++x) p.Put(x, r, c, a);
            } else {
                need(7, 7);
                if (wd < 2 || ht < 2) Fail(where, "a frame needs at least 2 x 2 cells");
                // corners tl tr bl br, horizontal, vertical
                const char* single = "\xDA\xBF\xC0\xD9\xC4\xB3";
                const char* dbl = "\xC9\xBB\xC8\xBC\xCD\xBA";
                const char* s = w[6] == "single" ? single : w[6] == "double" ? dbl : nullptr;
                if (!s) Fail(where, "frame style must be single or double");
                auto u = [&](int i) { return static_cast<uint8_t>(s[i]); };
                for (int x = col + 1; x < col + wd - 1; ++x) {
                    p.Put(x, row, u(4), a);
                    p.Put(x, row + ht - 1, u(4), a);
                }
                for (int r = row + 1; r < row + ht - 1; ++r) {
                    p.Put(col, r, u(5), a);
                    p.Put(col + wd - 1, r, u(5), a);
                }
                p.Put(col, row, u(0), a);
                p.Put(col + wd - 1, row, u(1), a);
                p.Put(col, row + ht - 1, u(2), a);
                p.Put(col + wd - 1, row + ht - 1, u(3), a);
            }
        } else if (cmd == "text" || cmd == "center") {
            const bool centred = cmd == "center";
            need(centred ? 6 : 5, centred ? 6 : 5);
            int col;
            const int row = Number(w[centred ? 3 : 2], where);
            const uint8_t a = ParseColour(w[centred ? 4 : 3], where);
            const std::string t = Text(w[centred ? 5 : 4], where);
            if (centred) {
                const int c1 = Number(w[1], where), c2 = Number(w[2], where);
                if (static_cast<int>(t.size()) > c2 - c1 + 1)
                    Fail(where, "text wider than its room");
                col = c1 + (c2 - c1 + 1 - static_cast<int>(t.size())) / 2;
            } else {
                col = Number(w[1], where);
            }
            inside(col, row, static_cast<int>(t.size()), 1, where);
            for (size_t i = 0; i < t.size(); ++i)
                p.Put(col + static_cast<int>(i), row, static_cast<uint8_t>(t[i]), a);
        } else if (cmd == "art") {
            need(4, 4);
            const int col = Number(w[1], where), row = Number(w[2], where);
            const uint8_t a = ParseColour(w[3], where);
            int r = row;
            bool ended = false;
            while (std::getline(in, line)) {
                ++lineNo;
                const std::string at = name + ":" + std::to_string(lineNo);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line == "end") {
                    ended = true;
                    break;
                }
                if (line.empty() || line[0] != '|') Fail(at, "art lines begin with '|'");
                const std::string t = ToCp437(line.substr(1), at);
                inside(col, r, std::max<int>(1, static_cast<int>(t.size())), 1, at);
                for (size_t i = 0; i < t.size(); ++i)
                    if (t[i] != ' ')
                        p.Put(col + static_cast<int>(i), r, static_cast<uint8_t>(t[i]), a);
                ++r;
            }
            if (!ended) Fail(where, "art without \"end\"");
        } else {
            Fail(where, "unknown command \"" + cmd + "\"");
        }
    }
    if (p.width == 0) Fail(name, "no \"size\" command");
    return p;
}

void WriteSource(const Picture& p, const std::string& input, std::ostream& out) {
    out << "// Generated by vexad_picgen from " << input << "; do not edit.\n";
    out << "#include \"vexad/picture.h\"\n\nnamespace vexad {\n\n";
    out << "const uint16_t kPictureWidth = " << p.width << ";\n";
    out << "const uint8_t kPictureCells[" << p.cells.size() << "] = {\n";
    char buf[8];
    for (size_t i = 0; i < p.cells.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%02X,", p.cells[i]);
        out << (i % 16 == 0 ? "    " : "") << buf << (i % 16 == 15 ? "\n" : "");
    }
    out << "};\nconst unsigned kPictureCellBytes = sizeof kPictureCells;\n\n} // namespace vexad\n";
}

void Preview(const Picture& p, int first, int count) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // PC colour -> SGR colour
    for (int r = 1; r <= p.rows; ++r) {
        std::string line;
        for (int c = first; c < first + count && c <= p.width; ++c) {
            const uint8_t ch = p.cells[(static_cast<size_t>(r - 1) * p.width + c - 1) * 2];
            const uint8_t a = p.cells[(static_cast<size_t>(r - 1) * p.width + c - 1) * 2 + 1];
            line += "\x1b[0;" + std::string((a & 0x08) ? "1;" : "") +
                    std::string((a & 0x80) ? "5;" : "") + "3" + std::to_string(ansi[a & 7]) + ";4" +
                    std::to_string(ansi[(a >> 4) & 7]) + "m";
            pc::AppendUtf8(line, pc::Cp437ToUnicode(ch));
        }
        std::cout << line << "\x1b[0m\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::string(argv[1]) == "--preview") {
            std::ifstream in(argv[2]);
            if (!in) throw std::runtime_error(std::string(argv[2]) + ": cannot open");
            const Picture p = Build(in, argv[2]);
            const int first = argc > 3 ? std::atoi(argv[3]) : 1;
            const int count = argc > 4 ? std::atoi(argv[4]) : 80;
            Preview(p, first, count);
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage: vexad_picgen DESCRIPTION OUTPUT.cpp\n"
                         "       vexad_picgen --preview DESCRIPTION [FIRST [COUNT]]\n";
            return 2;
        }
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot open");
        const Picture p = Build(in, argv[1]);
        std::ostringstream source;
        WriteSource(p, "vexad/picture.txt", source);
        // Write only when changed, so an unchanged picture rebuilds nothing.
        std::ifstream old(argv[2], std::ios::binary);
        std::stringstream oldText;
        oldText << old.rdbuf();
        if (!old || oldText.str() != source.str()) {
            std::ofstream out(argv[2], std::ios::binary);
            out << source.str();
            if (!out) throw std::runtime_error(std::string(argv[2]) + ": cannot write");
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vexad_picgen: " << e.what() << "\n";
        return 1;
    }
}
