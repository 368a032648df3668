#include "console/expandcommand.h"

#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "liner/records/doorfiles.h"
#include "platform/dos.h"

#include <cctype>

namespace console {

namespace {

bool PlainChar(unsigned char ch) {
    if (ch >= 0x80) return true;
    if (std::isalnum(ch)) return true;
    switch (ch) {
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case '/':
    case ':':
    case '@':
    case '%': return true;
    default: return false;
    }
}

// The value of the code letter (upper case); false for a letter that is no
// code. Removed codes give the empty value.
bool CodeValue(char code, std::string& value) {
    value.clear();
    switch (code) {
    case 'A':
    case 'D':
    case 'G':
    case 'H':
    case 'M':
    case 'O':
    case 'S':
    case 'U':
    case '!':
    case '#':
    case '0':
    case '1': return true;
    case 'B': value = std::to_string(liner::DoorExitInfo.Baud); return true;
    case 'C': value = ShellWord(pc::GetEnv("COMSPEC")); return true;
    case 'F': value = ShellWord(kit::DoorState.UserFirstName.view()); return true;
    case 'L': value = ShellWord(kit::DoorState.UserLastName.view()); return true;
    case 'N': value = ShellWord(pc::ParamStr(1)); return true;
    case 'P': value = ShellWord(pc::ParamStr(2)); return true;
    case 'R':
        value = std::to_string(static_cast<int16_t>(liner::DoorExitInfo.UserRecord));
        return true;
    case 'T': value = std::to_string(kit::TerminalState.TimeLeft); return true;
    default: return false;
    }
}

} // namespace

std::string ShellWord(std::string_view value) {
    bool plain = true;
    for (char ch : value) plain = plain && PlainChar(static_cast<unsigned char>(ch));
    if (plain) return std::string(value);
    std::string quoted = "'";
    for (char ch : value) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

std::string ExpandCommand(std::string_view templ) {
    std::string line, value;
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '*' && i + 1 < templ.size() &&
            CodeValue(static_cast<char>(std::toupper(static_cast<unsigned char>(templ[i + 1]))),
                      value)) {
            line += value;
            ++i;
        } else {
            line += templ[i];
        }
    }
    if (line.size() > CommandLineMax) line.resize(CommandLineMax);
    return line;
}

} // namespace console
