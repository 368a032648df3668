// File display: a text or ANSI art file to the caller and the local screen,
// line by line, acting on the control codes of the RemoteAccess text-file
// convention (pauses, screen clears, colour codes, caller and system macro
// codes read from the exit-info record).
#pragma once
#include <string>
#include <string_view>

namespace kit {

// FileName without a "." gets .ANS for an ANSI caller when that file exists
// in Directory, otherwise .ASC. A missing file shows an error line.
void ShowFile(std::string_view fileName, std::string_view directory);
// Makes a two-character colour code the current colour and emits it.
void ColorFromCode(std::string_view code);
// The beginning of text up to the first final letter ("ABCDfHJKmus") from
// its second character on.
std::string AnsiSequence(std::string_view text);

} // namespace kit
