// The kit's local status line: two rows (24 and 25) of facts about the call
// at the bottom of the local screen, in black on light grey, never sent to
// the caller. Pages 1-9 are templates with tilde codes filled in at every
// drawing (~R time left, ~S security, ~C clock, ~A ANSI, ~B speed); page 10
// hides the rows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

void StatusPage(uint8_t page);
void DrawStatusLine();
void BuildStatusPages();

// Small text helpers of the status line.
std::string FirstChars(std::string_view text, size_t n);
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);
std::string Replicate(int count, char ch);
std::string FirstWords(std::string_view text, size_t n);

// The template of a page with its tilde codes replaced.
std::string ExpandStatusCodes(std::string_view templ);

} // namespace kit
