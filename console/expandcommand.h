// Command lines for the programs the door starts (the sysop commands, the
// chat program, the file-transfer protocol), built from the templates of
// CONFIG.RA with facts about the caller and the door's command line.
#pragma once
#include <string>
#include <string_view>

namespace console {

constexpr size_t CommandLineMax = 255;

// Replaces the codes of Template, found without regard to letter case:
// *B baud, *C the command processor (COMSPEC), *F and *L the caller's first
// and last name, *N and *P the door's first and second parameter, *R the
// caller's user record, *T the minutes left; *A *D *G *H *M *O *S *U *! *#
// *0 *1 are removed. The result is cut to 255 characters.
//
// The command processor on this machine is a POSIX shell, and names come
// from the caller, so every value put in is one shell word: values made of
// plain characters (letters, digits, ". _ - + , / : @ %" and CP437's upper
// half) go in as they are, any other value in single quotes. The template is
// read once from left to right and a value put in is never searched for
// codes, so nothing the caller chose can become a code or shell syntax.
std::string ExpandCommand(std::string_view templ);

// Value as one word of the shell, quoted only when it has to be.
std::string ShellWord(std::string_view value);

} // namespace console
