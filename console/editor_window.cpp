#include "console/editor_window.h"

#include "console/editor_fields.h"
#include "directvideo/directvideo.h"
#include "kit/state/doorstate.h"

#include <string>

namespace console {

namespace {

constexpr uint8_t FrameForeground = 9;
constexpr uint8_t TextForeground = 15;
constexpr uint8_t Background = 1;
constexpr uint8_t FirstRow = 4, LastRow = 21;
constexpr size_t LineWidth = 78;

constexpr char Vertical = '\xBA';
const std::string Horizontal = "\xCD";

std::string Times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Padded(std::string line) {
    line.resize(LineWidth, ' ');
    return line;
}

std::string Placeholder(const EditorField& f) {
    switch (f.Kind) {
    case FieldKind::Password: return "-[ YEAH RIGHT ]-";
    case FieldKind::Flags: return "--------";
    default: return std::string(f.Placeholder, Shade);
    }
}

} // namespace

std::string EditorLabelLine(uint8_t row) {
    std::string line;
    for (int i = 0; i < EditorFieldCount; ++i) {
        const EditorField& f = EditorFields()[i];
        if (f.Row != row) continue;
        if (!line.empty()) line += "   ";
        line += f.Label + Placeholder(f);
    }
    return Padded(line);
}

void DrawEditorWindow() {
    dv::WriteColorAt(1, 2, FrameForeground, Background,
                     "\xC9" + Times(Horizontal, 49) + "\xB5 VEX-MENU USEREDITOR v1.5 \xC6" +
                         Horizontal + "\xBB");
    std::string blankRow = Vertical + std::string(LineWidth, ' ') + Vertical;
    dv::WriteColorAt(1, 3, FrameForeground, Background, blankRow);
    dv::WriteColorAt(1, 22, FrameForeground, Background, blankRow);
    for (uint8_t row = FirstRow; row <= LastRow; ++row) {
        dv::WriteColorAt(1, row, FrameForeground, Background, std::string(1, Vertical));
        dv::WriteColorAt(2, row, TextForeground, Background, EditorLabelLine(row));
        dv::WriteColorAt(80, row, FrameForeground, Background, std::string(1, Vertical));
    }
    dv::WriteColorAt(1, 23, FrameForeground, Background,
                     "\xC8" + Times(Horizontal, 3) + "\xB5 [ESC] WHEN DONE \xC6" +
                         Times(Horizontal, 56) + "\xBC");
}

void ShowEditorValues(const kit::ExitInfoRecord& rec) {
    for (int i = 0; i < EditorFieldCount; ++i) {
        const EditorField& f = EditorFields()[i];
        std::string value;
        switch (f.Kind) {
        case FieldKind::Text: value = FieldText(rec, f); break;
        case FieldKind::Number: value = std::to_string(FieldNumber(rec, f)); break;
        case FieldKind::Flags: value = kit::DoorState.FlagText[FlagSet(f) - 1].str(); break;
        case FieldKind::Password: continue;
        case FieldKind::Hotkeys:
            dv::WriteColorAt(HotkeysColumn, f.Row, TextForeground, Background,
                             (rec.Attribute2 & 1) ? "YES" : "NO\xB1");
            continue;
        }
        dv::WriteColorAt(ValueColumn, f.Row, TextForeground, Background, value);
    }
}

} // namespace console
