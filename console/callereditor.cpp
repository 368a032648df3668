#include "console/callereditor.h"

#include "console/editor_entry.h"
#include "console/editor_fields.h"
#include "console/editor_window.h"
#include "directvideo/directvideo.h"
#include "kit/context/dropfiles.h"
#include "kit/context/securitytime.h"
#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"
#include "kit/terminal/dooroutput.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"

#include <algorithm>
#include <string>

namespace console {

namespace {

constexpr uint8_t LightGrey = 7, LightRed = 12, Blue = 1;
constexpr uint8_t PromptColumn = 7, PromptRow = 23, AnswerColumn = 18;

void LocalColours(uint8_t foreground, uint8_t background) {
    pc::TextColor(foreground);
    pc::TextBackground(background);
}

void WriteAt(uint8_t column, uint8_t row, std::string_view text) {
    dv::SetCursorPos(column, row);
    pc::ConWrite(text);
}

// Window and values drawn again, then the next field letter.
char Redisplay() {
    DrawEditorWindow();
    ShowEditorValues(EditorWorkCopy);
    return WaitFieldKey();
}

void EditTextField(const EditorField& f) {
    WriteAt(ValueColumn, f.Row, std::string(f.Placeholder, Shade));
    FieldEntry e = EditText(ValueColumn, f.Row, f.EntryWidth, FieldText(EditorWorkCopy, f));
    if (e.Entered) StoreFieldText(EditorWorkCopy, f, e.Text);
}

void EditPasswordField(const EditorField& f) {
    WriteAt(ValueColumn, f.Row, std::string(PasswordWidth, Shade));
    FieldEntry e = EditUpper(ValueColumn, f.Row, PasswordWidth, "");
    if (e.Entered) EditorWorkCopy.PasswordCRC = PasswordCheckValue(e.Text);
    std::fill(e.Text.begin(), e.Text.end(), '\0');
    WriteAt(ValueColumn, f.Row, "-[ YEAH RIGHT ]-");
}

void EditNumberField(const EditorField& f) {
    WriteAt(ValueColumn, f.Row, std::string(f.Placeholder, Shade));
    dv::SetCursorPos(ValueColumn, f.Row);
    NumberEntry e = EditNumber(FieldNumber(EditorWorkCopy, f), f.EntryWidth);
    if (!e.Entered) return;
    int64_t stored = StoreFieldNumber(EditorWorkCopy, f, e.Value);
    if (f.Offset == offsetof(kit::ExitInfoRecord, Security))
        kit::SetSecurity(static_cast<uint16_t>(stored));
}

// A flag edit reaches the file at once, and the kit's flag texts are read
// from it again.
void EditFlagField(const EditorField& f) {
    int set = FlagSet(f);
    FieldEntry e =
        EditFlags(ValueColumn, f.Row, f.EntryWidth, kit::DoorState.FlagText[set - 1].view());
    EditorWorkCopy.Flags[set - 1] = FlagsFromText(e.Text);
    kit::WriteExitInfo(EditorWorkCopy);
    kit::GetDorinfo();
}

// The save question; true when it was answered (the editor ends), false
// for Esc (editing goes on).
bool AnswerSaveQuestion() {
    LocalColours(LightRed, Blue);
    WriteAt(PromptColumn, PromptRow, "SAVE Y/N ? \xB1    ");
    for (;;) {
        dv::SetCursorPos(AnswerColumn, PromptRow);
        LocalKey k = ReadLocalKey();
        if (k.Extended) continue;
        char key = k.Key;
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (static_cast<uint8_t>(key) >= 32) pc::ConWriteChar(key);
        if (key == 'Y') {
            kit::WriteExitInfo(EditorWorkCopy);
            return true;
        }
        if (key == 'N') {
            kit::WriteExitInfo(EditorOriginal);
            return true;
        }
        if (key == pc::KeyEsc) {
            LocalColours(LightGrey, Blue);
            return false;
        }
    }
}

} // namespace

void EditCaller() {
    kit::ReadExitInfo(EditorWorkCopy);
    EditorOriginal = EditorWorkCopy;
    LocalColours(LightGrey, Blue);
    char key = Redisplay();
    for (;;) {
        if (key == pc::KeyEsc) {
            if (AnswerSaveQuestion()) return;
            key = Redisplay();
            continue;
        }
        const EditorField* f = FindEditorField(key);
        if (f == nullptr) { // WaitFieldKey gives only Esc and field letters
            key = WaitFieldKey();
            continue;
        }
        switch (f->Kind) {
        case FieldKind::Text: EditTextField(*f); break;
        case FieldKind::Password:
            EditPasswordField(*f);
            key = WaitFieldKey(); // the window stays as it is
            continue;
        case FieldKind::Number: EditNumberField(*f); break;
        case FieldKind::Flags: EditFlagField(*f); break;
        case FieldKind::Hotkeys: ToggleHotkeys(EditorWorkCopy); break;
        }
        key = Redisplay();
    }
}

void SysopEditsCaller() {
    kit::ClearScreen();
    kit::WriteLnColor(0, LightRed, 0, "SYSOP IS EDITING YOUR ASS !!!");
    EditCaller();
}

} // namespace console
