#include "liner/macros.h"

#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "platform/pc/clock.h"
#include "records/doorfiles.h"

#include <algorithm>

namespace liner {

namespace {

constexpr size_t MaxText = 255;

void CutTo255(std::string& s) {
    if (s.size() > MaxText) s.resize(MaxText);
}

// Inserts at a position as a length-prefixed string does: past the end the
// text is appended; the result keeps its first 255 characters.
void InsertAt(std::string& s, size_t at, std::string_view part) {
    s.insert(std::min(at, s.size()), part);
    CutTo255(s);
}

std::string TimeNow() {
    pc::DosTime t = pc::TheClock().Time();
    return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

std::string DateNow() {
    pc::DosDate d = pc::TheClock().Date();
    return std::to_string(d.day) + "-" + std::to_string(d.month) + "-" + std::to_string(d.year);
}

} // namespace

std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ReplaceWord(std::string_view text, std::string_view word, std::string_view value,
                        std::string& colors) {
    std::string result(text.substr(0, MaxText));
    CutTo255(colors);
    if (word.empty()) return result;
    const std::string upperWord = UpperAscii(word);
    size_t from = 0;
    for (;;) {
        size_t at = UpperAscii(result).find(upperWord, from);
        if (at == std::string::npos) break;
        result.erase(at, word.size());
        if (at < colors.size()) colors.erase(at, word.size());
        InsertAt(result, at, value);
        InsertAt(colors, at, std::string(value.size(), '\x07'));
        from = at + value.size();
    }
    return result;
}

void ExpandMacros(std::string& text, std::string& colors) {
    // Every macro word begins with "@": most lines hold none.
    if (text.find('@') == std::string::npos) return;
    const kit::ExitInfoRecord& info = DoorExitInfo;
    const std::string words[][2] = {
        {"@TURBOCALL@", "FUCK"},
        {"@HANDLE@", info.Handle.str()},
        {"@NAME@", info.Name.str()},
        {"@VOICE@", info.VoicePhone.str()},
        {"@DATA@", info.DataPhone.str()},
        {"@CALLS@", std::to_string(info.NoCalls)},
        {"@LOCATION@", kit::DoorState.UserLocation.str()},
        {"@FIRST@", kit::DoorState.UserFirstName.str()},
        {"@LAST@", kit::DoorState.UserLastName.str()},
        {"@SECURITY@", std::to_string(kit::DoorState.SecurityLevel)},
        {"@LEFT@", std::to_string(kit::TerminalState.TimeLeft)},
    };
    std::string line = text.substr(0, MaxText);
    CutTo255(colors);
    for (const auto& w : words) line = ReplaceWord(line, w[0], w[1], colors);
    // The clock is read just before each of its words.
    line = ReplaceWord(line, "@TIME@", TimeNow(), colors);
    line = ReplaceWord(line, "@DATE@", DateNow(), colors);
    text = line;
}

} // namespace liner
