// Text routines for CP437 strings of at most 255 characters: trimming,
// upper and lower case with the accented letters of CP437, proper case for
// names, and the text form of a flag byte.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

std::string TrimRight(std::string_view text); // without trailing blanks
std::string TrimLeft(std::string_view text);  // without leading blanks

// a-z become A-Z; accented lower-case letters become their upper-case form
// where CP437 has one, otherwise lose their accent. Other codes unchanged.
char UpCaseChar(char ch);
// A-Z become a-z; the accented upper-case letters of CP437 become their
// lower-case form. Other codes unchanged.
char LowCaseChar(char ch);

std::string UpperText(std::string_view text);
// The first character and every one after a blank or a hyphen in upper case,
// every other in lower case: "JOHN SMITH-JONES" gives "John Smith-Jones".
std::string ProperCase(std::string_view text);

// Eight characters, flag 1 first: "X" for a set bit, "-" for a clear one.
std::string FlagsToText(uint8_t flagByte);

} // namespace kit
