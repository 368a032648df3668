#include "vexcfg/cfgfields.h"

#include "directvideo/directvideo.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"
#include "vexcfg/cfgquit.h"
#include "vexcfg/cfgscreen.h"

#include <cstddef>
#include <cstring>

namespace vexcfg {

namespace {

constexpr KeySet NumberKeys = {pc::KeyEnter, pc::KeyEsc,   pc::ScanF1,
                               pc::ScanF2,   pc::ScanLeft, pc::ScanRight};
constexpr KeySet ToggleKeys = {pc::KeyEnter, pc::KeyEsc, pc::KeySpace};

constexpr NumberField Position(int entry, bool row) {
    return {static_cast<uint16_t>(
                (row ? offsetof(liner::ConfigRecord, YPos) : offsetof(liner::ConfigRecord, XPos)) +
                2 * entry),
            static_cast<uint8_t>(row ? 74 : 69), static_cast<uint8_t>(6 + entry),
            NumberRange::Position, NumberColors::Plain};
}

using Text = pc::PString<liner::MenuTextLength>;

// An empty text field: 18 dots.
constexpr std::string_view EmptyText =
    "\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA";
static_assert(EmptyText.size() == liner::MenuTextLength);

void InsertAt(Text& t, size_t pos, char ch) {
    std::memmove(t.data + pos + 1, t.data + pos, t.size() - pos);
    t.data[pos] = ch;
    t.len = static_cast<uint8_t>(t.size() + 1);
}

void RemoveAt(Text& t, size_t pos) {
    std::memmove(t.data + pos, t.data + pos + 1, t.size() - pos - 1);
    t.len = static_cast<uint8_t>(t.size() - 1);
}

void ShowText(uint8_t column, uint8_t row, const Text& t, bool dotAfter) {
    dv::WriteColorAt(column, row, 7, 0, t.view());
    if (dotAfter) dv::WriteColorAt(static_cast<uint8_t>(column + t.size()), row, 8, 0, "\xFA");
}

} // namespace

const NumberField PositionFields[PositionFieldCount] = {
    Position(0, false), Position(0, true), Position(1, false), Position(1, true),
    Position(2, false), Position(2, true), Position(3, false), Position(3, true),
    Position(4, false), Position(4, true), Position(5, false), Position(5, true),
    Position(6, false), Position(6, true), Position(7, false), Position(7, true),
    Position(8, false), Position(8, true), Position(9, false), Position(9, true),
};
const NumberField ForegroundBarField = {offsetof(liner::ConfigRecord, ForegroundBar), 20, 15,
                                        NumberRange::Color, NumberColors::Own};
const NumberField BackgroundBarField = {offsetof(liner::ConfigRecord, BackgroundBar), 20, 16,
                                        NumberRange::Background, NumberColors::BarBack};
const NumberField ForegroundField = {offsetof(liner::ConfigRecord, Foreground), 20, 17,
                                     NumberRange::Color, NumberColors::Own};
const NumberField FirstColorField = {offsetof(liner::ConfigRecord, FirstColor), 46, 15,
                                     NumberRange::Color, NumberColors::Own};
const NumberField LengthNamesField = {offsetof(liner::ConfigRecord, LengthNames), 46, 16,
                                      NumberRange::NameLength, NumberColors::Plain};
const NumberField LengthLinesField = {offsetof(liner::ConfigRecord, LengthLines), 46, 17,
                                      NumberRange::LineLength, NumberColors::Plain};
const NumberField MaxNumbersField = {offsetof(liner::ConfigRecord, MaxNumbers), 46, 19,
                                     NumberRange::MaxNumbers, NumberColors::Plain};

int16_t NumberValue(const NumberField& field) {
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&Config) + field.offset, sizeof v);
    return v;
}

void SetNumberValue(const NumberField& field, int16_t value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&Config) + field.offset, &value, sizeof value);
}

char WaitKeyIn(const KeySet& keys) {
    for (;;) {
        char key = pc::ReadKey();
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (keys.Has(key)) {
            LastKey = key;
            return key;
        }
    }
}

int16_t WrapNumber(NumberRange range, int value) {
    int low = 1, high = 0;
    switch (range) {
    case NumberRange::Position: low = 0, high = 80; break;
    case NumberRange::Color: high = 15; break;
    case NumberRange::Background: high = 7; break;
    case NumberRange::NameLength: high = 40; break;
    case NumberRange::LineLength: high = 80; break;
    case NumberRange::MaxNumbers: high = Config.LengthLines; break;
    }
    if (value < low) return static_cast<int16_t>(high);
    if (value > high) return static_cast<int16_t>(low);
    return static_cast<int16_t>(value);
}

void StepNumber(const NumberField& field) {
    for (;;) {
        int16_t value = NumberValue(field);
        switch (field.colors) {
        case NumberColors::Plain:
            pc::TextColor(7);
            pc::TextBackground(0);
            break;
        case NumberColors::Own:
            pc::TextColor(static_cast<uint8_t>(value));
            pc::TextBackground(0);
            break;
        case NumberColors::BarBack:
            pc::TextColor(static_cast<uint8_t>(Config.ForegroundBar));
            pc::TextBackground(static_cast<uint8_t>(value));
            break;
        }
        pc::GotoXY(field.column, field.row);
        pc::ConWrite(NumberText(value).view());
        pc::ConWrite(" ");
        // The cursor stands on the value: this is the field the keys change.
        pc::GotoXY(field.column, field.row);
        FieldCursor();
        char key = WaitKeyIn(NumberKeys);
        NoCursor();
        switch (key) {
        case pc::KeyEnter:
        case pc::ScanF1:
        case pc::ScanF2: DrawForm(); return;
        case pc::KeyEsc: SaveAndQuit();
        case pc::ScanLeft: SetNumberValue(field, WrapNumber(field.range, value - 1)); break;
        case pc::ScanRight: SetNumberValue(field, WrapNumber(field.range, value + 1)); break;
        default: break;
        }
    }
}

void EditCfgText(uint8_t column, uint8_t row, int index) {
    dv::WriteColorAt(column, row, 8, 0, EmptyText);
    Text text = Config.*liner::MenuTexts[index - 1];
    size_t p = text.size();
    for (;;) {
        ShowText(column, row, text, false);
        dv::SetCursorPos(static_cast<uint8_t>(column + p), row);
        auto key = static_cast<uint8_t>(pc::ReadKey());
        if (key == 0) {
            switch (pc::ReadKey()) {
            case pc::ScanRight: ++p; break;
            case pc::ScanLeft:
                if (p > 0) --p;
                break;
            case pc::ScanDel:
                if (p < text.size()) RemoveAt(text, p);
                ShowText(column, row, text, true);
                break;
            default: break;
            }
            if (p > text.size()) p = text.size();
        } else if (key == pc::KeyBackspace) {
            if (p > 0) {
                RemoveAt(text, p - 1);
                ShowText(column, row, text, true);
                --p;
            }
        } else if (key == pc::KeyEsc) {
            SaveAndQuit();
        } else if (key == pc::KeyEnter) {
            break;
        } else if (key >= 32 && text.size() < liner::MenuTextLength) {
            InsertAt(text, p, static_cast<char>(key));
            ++p;
        }
    }
    Config.*liner::MenuTexts[index - 1] = text;
    DrawForm();
}

uint8_t ToggleField(uint8_t column, uint8_t row) {
    uint8_t value = Config.MacrosOn;
    char key;
    do {
        PutText(column, row, MacrosText(value));
        dv::SetCursorPos(column, row); // on the switch, which PutText leaves where it was
        FieldCursor();
        key = WaitKeyIn(ToggleKeys);
        NoCursor();
        if (key == pc::KeySpace) value = value == 1 ? 0 : 1;
    } while (key != pc::KeyEnter && key != pc::KeyEsc);
    return value;
}

} // namespace vexcfg
