#include "console/expandcommand.h"

#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"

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
    case 'C': value = pc::GetEnv("COMSPEC"); return true;
    case 'F': value = kit::DoorState.UserFirstName.view(); return true;
    case 'L': value = kit::DoorState.UserLastName.view(); return true;
    case 'N': value = pc::ParamStr(1); return true;
    case 'P': value = pc::ParamStr(2); return true;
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

CommandPieces ExpandCommandPieces(std::string_view templ) {
    CommandPieces pieces;
    std::string value;
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '*' && i + 1 < templ.size() &&
            CodeValue(static_cast<char>(std::toupper(static_cast<unsigned char>(templ[i + 1]))),
                      value)) {
            pieces.push_back({value, true});
            ++i;
        } else if (!pieces.empty() && !pieces.back().value) {
            pieces.back().text += templ[i];
        } else {
            pieces.push_back({std::string(1, templ[i]), false});
        }
    }
    return pieces;
}

std::string FitCommand(const CommandPieces& pieces, size_t limit, bool* valueCut) {
    std::string line;
    if (valueCut) *valueCut = false;
    for (const CommandPiece& piece : pieces) {
        const size_t room = limit - line.size();
        if (!piece.value) {
            line += piece.text.substr(0, room);
            if (piece.text.size() > room) break;
            continue;
        }
        std::string word = ShellWord(piece.text);
        if (word.size() <= room) {
            line += word;
            continue;
        }
        // The longest start of the value whose word still fits.
        size_t n = piece.text.size();
        do {
            word = ShellWord(std::string_view(piece.text).substr(0, --n));
        } while (n > 0 && word.size() > room);
        if (word.size() <= room) line += word;
        if (valueCut) *valueCut = true;
        break;
    }
    return line;
}

std::string ExpandCommand(std::string_view templ) {
    return FitCommand(ExpandCommandPieces(templ), CommandLineMax);
}

} // namespace console
