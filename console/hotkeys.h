// The sysop's hotkeys: extended keys from the local keyboard that the key
// reader carries out before it returns them.
#pragma once
#include <cstdint>

namespace console {

// Carries out the hotkey with this scan code, if it is one. Lockout and
// hang-up end the program and do not return.
void SysopHotkey(uint8_t code);

// Minutes that PgUp gives and PgDn takes.
constexpr int16_t HotkeyMinutes = 5;

} // namespace console
