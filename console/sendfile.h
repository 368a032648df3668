// Alt-U: the sysop pushes a file to the caller with the BBS's external
// transfer protocol. The file name is asked for in the uploader window on
// the local screen; the protocol's command line comes from its template in
// CONFIG.RA, and the protocol runs with the door's memory swapped out to
// VEXTEMP.$$$ in the current directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

constexpr const char* SendSwapFile = "VEXTEMP.$$$";
constexpr size_t SendNameMax = 64;
// Where CONFIG.RA keeps the protocol's command template (a string with its
// length byte first).
constexpr size_t ProtocolTemplateOffset = 5167;

// The protocol template of CONFIG.RA as the door read it.
std::string ProtocolTemplate();

// The uploader: tells the caller, dims the local screen, draws the window,
// reads the file name, and sends the file unless the name is empty. The
// hotkey has the main screen rebuilt afterwards in every case.
void SendFile();

// Draws the uploader window (rows 4 to 15) with the template shown.
void DrawUploaderWindow(std::string_view templ);

// A one-line editor on the local keyboard at column x, row y: Left, Right,
// Del and Backspace edit, characters 32 to 255 are inserted while the text
// is shorter than maxLen, Enter ends, Esc ends with initial. Cells freed by a
// deletion show fillChar in fillColour.
std::string EditLine(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial, char fillChar,
                     uint8_t fillColour, uint8_t background, uint8_t foreColour);

} // namespace console
