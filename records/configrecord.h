// vexline.cfg: the door's appearance in one 209-byte record, little-endian,
// no header. vexcfg writes it, the door reads it at every menu cycle. The
// record is read and written whole; the reserved bytes are kept as they were
// read so a file written by a later version survives an edit.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstdint>

namespace liner {

// Entries of the position arrays (index 0-based: entry 1 is index 0).
enum PositionEntry : int {
    LightbarPos = 0, // the prompt bar: sub-menus and the line editor's colour prompt
    NamesPos = 1,    // first character of the name in wall slot 1
    LinesPos = 2,    // first character of the line in wall slot 1
    OptionPos = 3,   // OptionPos + i (i = 0..6): the seven texts, in record order
};
constexpr int PositionCount = 10;
constexpr int MenuTextCount = 7;
constexpr int MenuTextLength = 18;

#pragma pack(push, 1)
struct ConfigRecord {
    pc::PString<MenuTextLength> NewlineText; // main-menu item 1 (add a line)
    pc::PString<MenuTextLength> HelpText;    // main-menu item 2
    pc::PString<MenuTextLength> QuitText;    // main-menu item 3
    pc::PString<MenuTextLength> NameText;    // sign with the user name
    pc::PString<MenuTextLength> HandleText;  // sign with the handle
    pc::PString<MenuTextLength> SaveText;    // save the new line
    pc::PString<MenuTextLength> AbortText;   // abort the new line
    int16_t XPos[PositionCount];             // columns, 1-based (PositionEntry)
    int16_t YPos[PositionCount];             // rows, 1-based (PositionEntry)
    uint8_t Reserved1[20];                   // not used; kept as read
    int16_t ForegroundBar;                   // highlighted item
    int16_t BackgroundBar;
    int16_t Foreground;  // plain items, names, placeholders, the cleared prompt bar
    uint8_t Reserved2;   // not used; kept as read
    int16_t FirstColor;  // colour the line editor's picker starts at
    int16_t LengthNames; // width of a signed name
    int16_t LengthLines; // most characters of a wall line
    uint8_t MacrosOn;    // 0 off, 1 on
    int16_t MaxNumbers;  // kept for the editor; the door does not read it
};
#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 209);
static_assert(offsetof(ConfigRecord, NewlineText) == 0);
static_assert(offsetof(ConfigRecord, HelpText) == 19);
static_assert(offsetof(ConfigRecord, QuitText) == 38);
static_assert(offsetof(ConfigRecord, NameText) == 57);
static_assert(offsetof(ConfigRecord, HandleText) == 76);
static_assert(offsetof(ConfigRecord, SaveText) == 95);
static_assert(offsetof(ConfigRecord, AbortText) == 114);
static_assert(offsetof(ConfigRecord, XPos) == 133);
static_assert(offsetof(ConfigRecord, YPos) == 153);
static_assert(offsetof(ConfigRecord, Reserved1) == 173);
static_assert(offsetof(ConfigRecord, ForegroundBar) == 193);
static_assert(offsetof(ConfigRecord, BackgroundBar) == 195);
static_assert(offsetof(ConfigRecord, Foreground) == 197);
static_assert(offsetof(ConfigRecord, Reserved2) == 199);
static_assert(offsetof(ConfigRecord, FirstColor) == 200);
static_assert(offsetof(ConfigRecord, LengthNames) == 202);
static_assert(offsetof(ConfigRecord, LengthLines) == 204);
static_assert(offsetof(ConfigRecord, MacrosOn) == 206);
static_assert(offsetof(ConfigRecord, MaxNumbers) == 207);

// The seven texts in record order (index 0..6), for code that walks them.
constexpr pc::PString<MenuTextLength> ConfigRecord::*MenuTexts[MenuTextCount] = {
    &ConfigRecord::NewlineText, &ConfigRecord::HelpText,   &ConfigRecord::QuitText,
    &ConfigRecord::NameText,    &ConfigRecord::HandleText, &ConfigRecord::SaveText,
    &ConfigRecord::AbortText,
};

} // namespace liner
