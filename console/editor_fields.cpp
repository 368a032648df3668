#include "console/editor_fields.h"

#include "console/editor_crc32.h"
#include "kit/state/textroutines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace console {

namespace {

using kit::ExitInfoRecord;

constexpr EditorField Fields[EditorFieldCount] = {
    {'A', 4, "[A] Username : ", FieldKind::Text, 241, 35, 35, 35},
    {'B', 5, "[B] Handle   : ", FieldKind::Text, 507, 35, 35, 35},
    {'C', 6, "[C] Location : ", FieldKind::Text, 277, 35, 25, 35},
    {'D', 7, "[D] Password : ", FieldKind::Password, 624, 16, 4, 0},
    {'E', 8, "[E] Security : ", FieldKind::Number, 691, 5, 2, 5},
    {'F', 9, "[F] Home #   : ", FieldKind::Text, 644, 15, 15, 16},
    {'G', 10, "[G] Data #   : ", FieldKind::Text, 628, 15, 15, 16},
    {'H', 11, "[H] A-Flags  : ", FieldKind::Flags, 677, 8, 1, 0},
    {'I', 12, "[I] B-Flags  : ", FieldKind::Flags, 678, 8, 1, 0},
    {'J', 13, "[J] C-Flags  : ", FieldKind::Flags, 679, 8, 1, 0},
    {'K', 14, "[K] D-Flags  : ", FieldKind::Flags, 680, 8, 1, 0},
    {'L', 15, "[L] Credit   : ", FieldKind::Number, 681, 7, 4, 7, true},
    {'M', 16, "[M] Pending  : ", FieldKind::Number, 685, 7, 4, 7, true},
    {'N', 17, "[N] Group    : ", FieldKind::Number, 726, 5, 2, 5},
    {'O', 18, "[O] Adress1  : ", FieldKind::Text, 354, 47, 50, 47},
    {'P', 19, "[P] Adress2  : ", FieldKind::Text, 405, 47, 50, 47},
    {'Q', 20, "[Q] Adress3  : ", FieldKind::Text, 456, 47, 50, 47},
    {'R', 21, "[R] Comment  : ", FieldKind::Text, 543, 54, 80, 54},
    {'S', 4, "[S] Hotkeys : ", FieldKind::Hotkeys, 676, 0, 1, 3},
};

// The table's offsets are those of the record's named fields.
static_assert(Fields[0].Offset == offsetof(ExitInfoRecord, Name));
static_assert(Fields[1].Offset == offsetof(ExitInfoRecord, Handle));
static_assert(Fields[2].Offset == offsetof(ExitInfoRecord, Location));
static_assert(Fields[3].Offset == offsetof(ExitInfoRecord, PasswordCRC));
static_assert(Fields[4].Offset == offsetof(ExitInfoRecord, Security));
static_assert(Fields[5].Offset == offsetof(ExitInfoRecord, VoicePhone));
static_assert(Fields[6].Offset == offsetof(ExitInfoRecord, DataPhone));
static_assert(Fields[7].Offset == offsetof(ExitInfoRecord, Flags));
static_assert(Fields[11].Offset == offsetof(ExitInfoRecord, Credit));
static_assert(Fields[12].Offset == offsetof(ExitInfoRecord, Pending));
static_assert(Fields[13].Offset == offsetof(ExitInfoRecord, Group));
static_assert(Fields[14].Offset == offsetof(ExitInfoRecord, Address1));
static_assert(Fields[15].Offset == offsetof(ExitInfoRecord, Address2));
static_assert(Fields[16].Offset == offsetof(ExitInfoRecord, Address3));
static_assert(Fields[17].Offset == offsetof(ExitInfoRecord, Comment));
static_assert(Fields[18].Offset == offsetof(ExitInfoRecord, Attribute2));

uint8_t* At(ExitInfoRecord& rec, uint16_t offset) {
    return reinterpret_cast<uint8_t*>(&rec) + offset;
}
const uint8_t* At(const ExitInfoRecord& rec, uint16_t offset) {
    return reinterpret_cast<const uint8_t*>(&rec) + offset;
}

} // namespace

const EditorField* EditorFields() {
    return Fields;
}

const EditorField* FindEditorField(char key) {
    for (const EditorField& f : Fields)
        if (f.Key == key) return &f;
    return nullptr;
}

std::string FieldText(const ExitInfoRecord& rec, const EditorField& field) {
    const uint8_t* p = At(rec, field.Offset);
    size_t len = std::min<size_t>(p[0], field.StoredWidth);
    return std::string(reinterpret_cast<const char*>(p + 1), len);
}

void StoreFieldText(ExitInfoRecord& rec, const EditorField& field, std::string_view typed) {
    std::string text = kit::TrimRight(typed.substr(0, field.StoredWidth));
    uint8_t* p = At(rec, field.Offset);
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p + 1, text.data(), text.size());
}

int64_t FieldNumber(const ExitInfoRecord& rec, const EditorField& field) {
    const uint8_t* p = At(rec, field.Offset);
    if (field.StoredWidth == 2) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return field.Signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
    }
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return field.Signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v};
}

int64_t StoreFieldNumber(ExitInfoRecord& rec, const EditorField& field, int64_t value) {
    int64_t low = 0, high = 0;
    if (field.StoredWidth == 2) {
        low = field.Signed ? std::numeric_limits<int16_t>::min() : 0;
        high = field.Signed ? std::numeric_limits<int16_t>::max()
                            : std::numeric_limits<uint16_t>::max();
    } else {
        low = field.Signed ? std::numeric_limits<int32_t>::min() : 0;
        high = field.Signed ? std::numeric_limits<int32_t>::max()
                            : std::numeric_limits<uint32_t>::max();
    }
    value = std::clamp(value, low, high);
    uint8_t* p = At(rec, field.Offset);
    if (field.StoredWidth == 2) {
        auto v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, sizeof v);
    } else {
        auto v = static_cast<uint32_t>(value);
        std::memcpy(p, &v, sizeof v);
    }
    return value;
}

int FlagSet(const EditorField& field) {
    return field.Offset - offsetof(ExitInfoRecord, Flags) + 1;
}

uint8_t FlagsFromText(std::string_view text) {
    uint8_t flags = 0;
    for (size_t i = 0; i < text.size() && i < 8; ++i)
        if (text[i] == 'X') flags = static_cast<uint8_t>(flags | (1u << i));
    return flags;
}

void ToggleHotkeys(ExitInfoRecord& rec) {
    rec.Attribute2 = static_cast<uint8_t>(rec.Attribute2 ^ 1);
}

uint32_t PasswordCheckValue(std::string_view typed) {
    uint8_t buffer[PasswordWidth] = {};
    size_t count = std::min(typed.size(), PasswordWidth);
    std::memcpy(buffer, typed.data(), count);
    uint32_t value = UpdateCrc32(0xFFFFFFFF, buffer, count);
    std::fill(std::begin(buffer), std::end(buffer), uint8_t{0});
    return value;
}

} // namespace console
