#include "liner/plainline.h"

#include "console/readdoorkey.h"
#include "kit/terminal/dooroutput.h"
#include "liner/leave.h"
#include "liner/lineedit.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"

namespace liner {

std::string PlainEditLine(int maxLength) {
    const uint8_t fg = Lo8(Config.Foreground);
    kit::WriteLnColor(0, fg, 0,
                      "Your line, at most " + std::to_string(maxLength) +
                          " characters (Enter ends it, Esc leaves):");
    pc::PString<255>& slotColors = LinerState.NewEntry.Colors;
    LinerState.ColorBuffer = "";
    LinerState.LastColor = 0;
    slotColors = "";
    LineEdit edit = StartEdit("", maxLength, LinerState.CurrentColor);
    for (;;) {
        bool extended = false;
        const char key = console::ReadDoorKey(extended);
        if (extended) continue; // no cursor to move, no colour to show
        const size_t before = edit.text.size();
        const LineRedraw redraw = edit.Apply({key, false});
        slotColors = edit.colors;
        if (redraw.end == EditEnd::Aborted) AbortEdit();
        if (redraw.end == EditEnd::Done) break;
        if (edit.text.size() > before) {
            const uint8_t code = static_cast<uint8_t>(edit.colors.back());
            kit::WriteColor(0, ColorAttr(code), 0, edit.text.substr(edit.text.size() - 1));
        } else if (edit.text.size() < before) {
            kit::WriteColor(0, 7, 0, "\b \b");
        }
    }
    kit::SendCrLf();
    LinerState.ColorBuffer = edit.colors;
    return edit.text;
}

} // namespace liner
