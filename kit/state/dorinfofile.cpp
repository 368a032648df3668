#include "kit/state/dorinfofile.h"

#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"

namespace kit {

std::string DorinfoText(const DorinfoLines& lines) {
    std::string text;
    for (const auto& line : lines.Line) {
        text += line.view();
        text += "\r\n";
    }
    return text;
}

void ReadDorinfoLines(DorinfoLines& lines) {
    pc::TextRec t;
    pc::Assign(t, DorinfoFileName);
    pc::Reset(t);
    for (auto& line : lines.Line) {
        if (pc::Eof(t))
            line = "";
        else
            pc::ReadLn(t, line);
    }
    pc::Close(t);
}

void WriteDorinfoLines(const DorinfoLines& lines) {
    pc::TextRec t;
    pc::Assign(t, DorinfoFileName);
    pc::Rewrite(t);
    pc::Write(t, DorinfoText(lines));
    pc::Close(t);
}

bool WriteDorinfoFile(const std::string& path, const DorinfoLines& lines) {
    const std::string text = DorinfoText(lines);
    return pc::ReplaceWholeFile(path, text.data(), text.size());
}

bool ParseDecimal(std::string_view text, long& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > 2147483647L) return false;
    }
    value = negative ? -v : v;
    return true;
}

} // namespace kit
