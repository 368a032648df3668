#include "console/securitybox.h"

#include "directvideo/directvideo.h"
#include "kit/context/securitytime.h"
#include "kit/state/doorstate.h"
#include "kit/state/exitinfo.h"
#include "kit/terminal/dooroutput.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"

#include <string_view>

namespace console {

namespace {

constexpr char Shade = '\xB0';

constexpr uint8_t BoxColumn = 30;
constexpr uint8_t BoxTop = 8;
constexpr uint8_t FieldColumn = 40;
constexpr uint8_t FieldRow = 11;
constexpr uint8_t BoxForeground = 9;
constexpr uint8_t BoxBackground = 1;

constexpr std::string_view BoxRows[] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB",
    "\xBA                      \xBA",
    "\xBA     NEW SECURITY     \xBA",
    "\xBA         \xB0\xB0\xB0\xB0\xB0        \xBA",
    "\xBA                      \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC",
};

} // namespace

SecurityEntry StartSecurityEntry(uint16_t level) {
    SecurityEntry entry;
    entry.Value = level;
    entry.Count = static_cast<uint8_t>(std::to_string(level).size());
    return entry;
}

EntryStep SecurityEntryKey(SecurityEntry& entry, char key, std::string& echo) {
    echo.clear();
    if (key == pc::KeyEnter) return EntryStep::Accept;
    if (key == pc::KeyEsc) return EntryStep::Cancel;
    if (key >= '0' && key <= '9' && entry.Count < SecurityDigits) {
        entry.Value = entry.Value * 10 + static_cast<uint32_t>(key - '0');
        ++entry.Count;
        echo = key;
    } else if (key == pc::KeyBackspace && entry.Count > 0) {
        entry.Value /= 10;
        --entry.Count;
        echo = std::string("\b") + Shade + "\b";
    }
    return EntryStep::Continue;
}

uint16_t EnteredLevel(const SecurityEntry& entry) {
    return static_cast<uint16_t>(entry.Value > 65535 ? 65535 : entry.Value);
}

void SecurityBox() {
    kit::CursorTo(23, 1);
    kit::WriteLnColor(0, 12, 0, "");
    kit::WriteLnColor(0, 12, 0, "SYSOP IS EDITING SOMETHING");

    pc::Window(1, 1, 80, 25);
    pc::TextColor(BoxForeground);
    pc::TextBackground(BoxBackground);
    uint8_t row = BoxTop;
    for (std::string_view text : BoxRows)
        dv::WriteColorAt(BoxColumn, row++, BoxForeground, BoxBackground, text);

    dv::SetCursorPos(FieldColumn, FieldRow);
    SecurityEntry entry = StartSecurityEntry(kit::DoorState.SecurityLevel);
    pc::ConWrite(std::to_string(kit::DoorState.SecurityLevel));

    std::string echo;
    for (;;) {
        char key = pc::ReadKey();
        if (key == 0) {
            pc::ReadKey(); // the scan code of an extended key: ignored whole
            continue;
        }
        EntryStep step = SecurityEntryKey(entry, key, echo);
        if (step == EntryStep::Accept) {
            kit::SetSecurity(EnteredLevel(entry));
            break;
        }
        if (step == EntryStep::Cancel) break;
        pc::ConWrite(echo);
    }
}

} // namespace console
