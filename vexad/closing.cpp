#include "vexad/closing.h"

#include "platform/pc/cp437.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace vexad {

std::string NoColorMessage() {
    return "\n\rColor EGA required for this Wide ANSI viewer\n\r\n";
}

std::string ClosingLines() {
    const char* lines[] = {
        "vexad, the wide advert screen of the vexline door suite",
        "vexline: the one-liner wall door for RemoteAccess BBSes",
        "Free software. Ask your sysop for the wall!",
    };
    std::string out;
    for (const char* line : lines) {
        out += '\xFE';
        out += ' ';
        out += line;
        out += "\n\r";
    }
    out += '\n';
    return out;
}

namespace {
bool IsCp437Codeset(const char* codeset) {
    std::string name;
    for (const char* p = codeset; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return name == "IBM437" || name == "CP437" || name == "437";
}
} // namespace

std::string ToTerminal(std::string_view cp437) {
    if (IsCp437Codeset(nl_langinfo(CODESET))) return std::string(cp437);
    std::string out;
    for (unsigned char c : cp437) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char buffer[MB_LEN_MAX];
        std::mbstate_t state{};
        const size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(pc::Cp437ToUnicode(c)), &state);
        if (n == static_cast<size_t>(-1))
            out += c == 0xFE ? '*' : '?';
        else
            out.append(buffer, n);
    }
    return out;
}

void PrintCp437(std::string_view cp437) {
    const std::string text = ToTerminal(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace vexad
