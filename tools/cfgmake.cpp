// vexline-cfgmake: turns the readable description of a vexline.cfg
// (door/vexline-cfg.txt) into the 209-byte record the door reads.
//
//   vexline-cfgmake DESCRIPTION OUTPUT
//
// Each line is "Field = value"; "#" starts a comment. Texts are quoted and
// may hold \xNN for a CP437 byte; positions are "column, row". A field that
// is not named stays 0, like the bytes of a record vexcfg makes from nothing.
#include "records/configrecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

using liner::ConfigRecord;

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

[[noreturn]] void Fail(int line, const std::string& why) {
    std::fprintf(stderr, "vexline-cfgmake: line %d: %s\n", line, why.c_str());
    std::exit(1);
}

std::string Text(const std::string& value, int line) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        Fail(line, "a text is written in double quotes");
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(value.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += value[i];
        }
    }
    if (out.size() > liner::MenuTextLength) Fail(line, "a menu text holds at most 18 characters");
    return out;
}

int16_t Number(const std::string& value, int line) {
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || Trim(end) != "") Fail(line, "not a number: " + value);
    return static_cast<int16_t>(v);
}

constexpr const char* HelpText =
    "usage: vexline-cfgmake DESCRIPTION OUTPUT\n"
    "Turns a readable description of the vexline door's look into the 209-byte\n"
    "vexline.cfg record that the door reads (the build makes the default one from\n"
    "liner/door/vexline-cfg.txt).\n"
    "\n"
    "Each line of DESCRIPTION is \"Field = value\"; \"#\" starts a comment. Texts\n"
    "are written in double quotes, at most 18 characters, \\xNN for a CP437 byte;\n"
    "positions are \"column, row\"; MacrosOn is 0 or 1. A field not named stays 0.\n"
    "Fields: NewlineText HelpText QuitText NameText HandleText SaveText AbortText,\n"
    "Lightbar Names Lines FirstOption .. SeventhOption, ForegroundBar\n"
    "BackgroundBar Foreground FirstColor LengthNames LengthLines MaxNumbers,\n"
    "MacrosOn.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit codes: 0 written, 1 a bad description or a file that cannot be read or\n"
    "written, 2 bad parameters.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vexline-cfgmake (vexline %s)\n", VEX_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexline-cfgmake DESCRIPTION OUTPUT (see --help)\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "vexline-cfgmake: cannot read %s\n", argv[1]);
        return 1;
    }
    ConfigRecord cfg;
    std::memset(static_cast<void*>(&cfg), 0, sizeof cfg);

    const std::map<std::string, pc::PString<liner::MenuTextLength> ConfigRecord::*> texts = {
        {"NewlineText", &ConfigRecord::NewlineText}, {"HelpText", &ConfigRecord::HelpText},
        {"QuitText", &ConfigRecord::QuitText},       {"NameText", &ConfigRecord::NameText},
        {"HandleText", &ConfigRecord::HandleText},   {"SaveText", &ConfigRecord::SaveText},
        {"AbortText", &ConfigRecord::AbortText},
    };
    const std::map<std::string, int> positions = {
        {"Lightbar", 0},     {"Names", 1},         {"Lines", 2},        {"FirstOption", 3},
        {"SecondOption", 4}, {"ThirdOption", 5},   {"FourthOption", 6}, {"FifthOption", 7},
        {"SixthOption", 8},  {"SeventhOption", 9},
    };
    // Set through the fields themselves: the record is packed, so a pointer
    // to one of its 16-bit members could not be used safely.
    const std::map<std::string, std::function<void(int16_t)>> numbers = {
        {"ForegroundBar", [&](int16_t v) { cfg.ForegroundBar = v; }},
        {"BackgroundBar", [&](int16_t v) { cfg.BackgroundBar = v; }},
        {"Foreground", [&](int16_t v) { cfg.Foreground = v; }},
        {"FirstColor", [&](int16_t v) { cfg.FirstColor = v; }},
        {"LengthNames", [&](int16_t v) { cfg.LengthNames = v; }},
        {"LengthLines", [&](int16_t v) { cfg.LengthLines = v; }},
        {"MaxNumbers", [&](int16_t v) { cfg.MaxNumbers = v; }},
    };

    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        // A "#" outside quotes starts a comment.
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                raw.resize(i);
                break;
            }
        }
        raw = Trim(raw);
        if (raw.empty()) continue;
        size_t eq = raw.find('=');
        if (eq == std::string::npos) Fail(line, "expected Field = value");
        const std::string field = Trim(raw.substr(0, eq)), value = Trim(raw.substr(eq + 1));
        if (auto t = texts.find(field); t != texts.end()) {
            cfg.*(t->second) = Text(value, line);
        } else if (auto p = positions.find(field); p != positions.end()) {
            size_t comma = value.find(',');
            if (comma == std::string::npos) Fail(line, "a position is written column, row");
            cfg.XPos[p->second] = Number(Trim(value.substr(0, comma)), line);
            cfg.YPos[p->second] = Number(Trim(value.substr(comma + 1)), line);
        } else if (auto n = numbers.find(field); n != numbers.end()) {
            n->second(Number(value, line));
        } else if (field == "MacrosOn") {
            cfg.MacrosOn = static_cast<uint8_t>(Number(value, line) != 0);
        } else {
            Fail(line, "unknown field " + field);
        }
    }

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(&cfg, sizeof cfg, 1, out) != 1 || std::fclose(out) != 0) {
        std::fprintf(stderr, "vexline-cfgmake: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
