// The sysop's picker over the wall's history (Alt-W, on the local console
// and from vexview, which shares it): every line with its number, time,
// node and name, removed ones included; Del removes the line under the
// cursor, Ins puts a removed one back. Each is one locked save of the wall
// and its history: a removed line leaves the wall at once and the
// next-newest line still shown fills its place. The history keeps who did
// it (the sysop's name from CONFIG.RA) and when. The caller's screen is not
// touched; the main screen is rebuilt afterwards.
#pragma once
#include <cstddef>

namespace console {

void WallPicker();

constexpr size_t PickerRows = 16;
constexpr const char* PickerTitle = " THE WALL'S HISTORY  the sysop's picker";
constexpr const char* PickerKeys =
    " Up/Down PgUp/PgDn Home/End move \xB3 Del remove \xB3 Ins put back \xB3 Esc done";

} // namespace console
