#include "console/editor_entry.h"

#include "console/editor_fields.h"
#include "console/statuspage.h"
#include "directvideo/directvideo.h"
#include "kit/state/textroutines.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"

namespace console {

namespace {

constexpr char PasswordMask = '*';

enum class Filter { Any, Upper, Flags };

// The character a key puts into the text, or 0 when the filter refuses it.
char Accepted(char key, Filter filter) {
    auto code = static_cast<uint8_t>(key);
    if (code < 32) return 0;
    switch (filter) {
    case Filter::Any: return key;
    case Filter::Upper: return kit::UpCaseChar(key);
    case Filter::Flags:
        if (key == '-' || key == 'X') return key;
        if (key == 'x') return 'X';
        return 0;
    }
    return 0;
}

void WriteAt(uint8_t x, uint8_t y, std::string_view text) {
    dv::SetCursorPos(x, y);
    pc::ConWrite(text);
}

FieldEntry EditLine(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial, Filter filter,
                    bool masked) {
    std::string text(initial);
    text.reserve(std::max(maxLen, text.size()) + 1); // no copies left behind in freed memory
    size_t cursor = text.size();
    auto shown = [&] { return masked ? std::string(text.size(), PasswordMask) : text; };
    for (;;) {
        WriteAt(x, y, shown());
        dv::SetCursorPos(static_cast<uint8_t>(x + cursor), y);
        LocalKey k = ReadLocalKey();
        if (k.Extended) {
            auto scan = static_cast<uint8_t>(k.Key);
            if (scan == pc::ScanLeft && cursor > 0) --cursor;
            if (scan == pc::ScanRight && cursor < text.size()) ++cursor;
            if (scan == pc::ScanDel && cursor < text.size()) {
                text.erase(cursor, 1);
                WriteAt(x, y, shown() + Shade);
            }
            continue;
        }
        if (k.Key == pc::KeyEnter) return {text, true};
        if (k.Key == pc::KeyEsc) {
            std::fill(text.begin(), text.end(), '\0');
            return {std::string(initial), false};
        }
        if (k.Key == pc::KeyBackspace) {
            if (cursor > 0) {
                text.erase(--cursor, 1);
                WriteAt(x, y, shown() + Shade);
            }
            continue;
        }
        char ch = Accepted(k.Key, filter);
        if (ch != 0 && text.size() < maxLen) text.insert(cursor++, 1, ch);
    }
}

} // namespace

LocalKey ReadLocalKey() {
    char key = pc::ReadKey();
    if (key == 0) return {pc::ReadKey(), true};
    return {key, false};
}

FieldEntry EditText(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial) {
    return EditLine(x, y, maxLen, initial, Filter::Any, false);
}

FieldEntry EditUpper(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial) {
    return EditLine(x, y, maxLen, initial, Filter::Upper, true);
}

FieldEntry EditFlags(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial) {
    return EditLine(x, y, maxLen, initial, Filter::Flags, false);
}

NumberEntry EditNumber(int64_t current, uint8_t limit) {
    bool negative = current < 0;
    int64_t magnitude = negative ? -current : current;
    std::string shown = std::to_string(current);
    pc::ConWrite(shown);
    size_t count = shown.size();
    for (;;) {
        LocalKey k = ReadLocalKey();
        if (k.Extended) continue;
        if (k.Key == pc::KeyEnter) return {negative ? -magnitude : magnitude, true};
        if (k.Key == pc::KeyEsc) return {current, false};
        if (k.Key >= '0' && k.Key <= '9' && count < limit) {
            magnitude = magnitude * 10 + (k.Key - '0');
            ++count;
            pc::ConWriteChar(k.Key);
        } else if (k.Key == pc::KeyBackspace && count > 0) {
            if (negative && count == 1)
                negative = false; // the minus sign itself
            else
                magnitude /= 10;
            --count;
            pc::ConWrite(std::string("\b") + Shade + "\b");
        }
    }
}

char WaitFieldKey() {
    dv::HideCursor();
    char key = 0;
    for (;;) {
        LocalKey k = ReadLocalKey();
        if (k.Extended) {
            auto scan = static_cast<uint8_t>(k.Key);
            if (scan >= pc::ScanF1 && scan <= pc::ScanF10) ShowStatusPage(scan - (pc::ScanF1 - 1));
            continue;
        }
        key = k.Key;
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (key == pc::KeyEsc || (key >= 'A' && key <= 'S')) break;
    }
    dv::RestoreCursor();
    return key;
}

} // namespace console
