// The local text console: the ordinary console text output and the local
// keyboard of a DOS program. Output goes into the active page of video
// memory at the BIOS cursor, inside a text window, in the current text
// attribute; CR, LF, BS and BEL are obeyed and the window scrolls. Keys come
// from the BIOS keyboard buffer; an extended key reads as 0 followed by its
// scan code.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

struct TextConsoleState {
    uint8_t TextAttr = 0x07;
    // Window corners, 0-based inclusive (WindMin/WindMax of the console).
    uint8_t WindLeft = 0, WindTop = 0, WindRight = 79, WindBottom = 24;
    uint8_t PendingScan = 0; // second half of an extended key
};
extern TextConsoleState TextConsole;

// Puts the console in its start-up state (whole screen, light grey on
// black) and takes the cursor position from the BIOS.
void InitTextConsole();

void TextColor(uint8_t color);      // 0-15, +16 (Blink) sets the blink bit
void TextBackground(uint8_t color); // 0-7
constexpr uint8_t Blink = 16;

// 1-based, relative to the window. Out-of-window positions are ignored.
void GotoXY(uint8_t x, uint8_t y);
uint8_t WhereX();
uint8_t WhereY();
void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void ClrScr();
void ClrEol();

void ConWrite(std::string_view text);
void ConWriteLn(std::string_view text = {});
void ConWriteChar(char ch);

bool KeyPressed();
// Called after console output (the display backend renders at a bounded
// rate from here during long output).
using OutputHook = void (*)();
void SetOutputHook(OutputHook hook);

char ReadKey(); // waits (idle), extended keys as 0 then the scan code

} // namespace pc
