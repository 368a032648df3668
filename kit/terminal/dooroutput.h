// Door output: every character the door shows goes through here. Text goes
// to the caller through the FOSSIL link and is mirrored on the local screen;
// colours become ANSI SGR sequences for ANSI callers and the local text
// attribute for the local screen. In local mode nothing goes to the link.
//
// Colour arguments are always Background, Foreground, Blink, then the text.
// A text may hold embedded colour codes: Ctrl-K, "[", two hexadecimal digits
// (background with 8-F for blink, then foreground).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

enum class LineMode { CrLf, NoCrLf };

void WriteLnColor(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text);
void WriteColor(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text);
// Each character of text as a colour write of its own on background 0, in
// the foreground of the same index of foregrounds (as long as text): an
// ANSI caller gets that colour's SGR sequence before every character, all
// of it one block after one supervision tick; the local screen takes each
// colour as an attribute. The text holds no embedded colour codes (a
// character alone is never one).
void WriteEachColored(std::string_view text, std::string_view foregrounds);
void WriteLocalLn(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text);
void WriteLocal(uint8_t background, uint8_t foreground, uint8_t blink, std::string_view text);

// The SGR sequence for a colour, with its ESC: to the caller (ANSI callers)
// and to the local screen.
void SetColor(uint8_t background, uint8_t foreground, uint8_t blink);
// The SGR sequence for an embedded colour code (two hexadecimal digits);
// empty for a plain caller.
std::string ColorCode(std::string_view code);

// Raw text to the local screen and to the caller: ShowLocally, then
// SendToCaller. SendToCaller runs the supervision tick before every block
// write and ends the door with exit code 7 when the driver has taken nothing
// for about a minute (an ending door gives the text up instead).
void SendString(std::string_view text);
void ShowLocally(std::string_view text);
void SendToCaller(std::string_view text);
void SendCrLf();
void ClearScreen();
// ANSI cursor position for ANSI callers; row 1-25, column 1-80.
void CursorTo(uint8_t row, uint8_t column);
// Keeps the local cursor on rows 1-23 while the status line is shown.
void ProtectStatusLine();

void DoorOutput(std::string_view text, LineMode mode, uint8_t background, uint8_t foreground,
                uint8_t blink);
void LocalWrite(std::string_view text, bool addCrLf, uint8_t background, uint8_t foreground,
                uint8_t blink);

// The SGR sequence itself (with its ESC), shared by SetColor, ColorCode and
// the file display; AppendSgr puts its SgrLength bytes at the end of out.
std::string SgrSequence(uint8_t background, uint8_t foreground, uint8_t blink);
constexpr size_t SgrLength = 12;
void AppendSgr(std::string& out, uint8_t background, uint8_t foreground, uint8_t blink);

} // namespace kit
