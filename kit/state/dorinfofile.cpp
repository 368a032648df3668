#include "kit/state/dorinfofile.h"

#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"

namespace kit {

DorinfoLines DorinfoFromText(std::string_view text) {
    DorinfoLines lines;
    int n = 0;
    size_t at = 0;
    while (n < DorinfoLineCount && at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        lines.Line[n++] = text.substr(at, end - at);
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
    return lines;
}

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
