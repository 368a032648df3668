// Command lines for the programs the door starts (the sysop commands, the
// chat program, the file-transfer protocol), built from the templates of
// CONFIG.RA with facts about the caller and the door's command line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace console {

constexpr size_t CommandLineMax = 255;
// The longest command line that reaches the command processor whole: its
// tail holds " /C " and 122 characters.
constexpr size_t ChildCommandMax = 122;

// A command line as it is built: text of the template as it stands, and the
// values put in (facts about the caller and the door, a name the sysop
// typed), each to become one shell word.
struct CommandPiece {
    std::string text;
    bool value = false;
};
using CommandPieces = std::vector<CommandPiece>;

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
// The same expansion, as pieces, for a command line that grows further.
CommandPieces ExpandCommandPieces(std::string_view templ);

// The command line of the pieces in at most limit characters. The cut
// falls on the pieces as they stand: template text is cut where the limit
// falls, a value is shortened as it stands and then quoted, so the line
// never ends in a broken quoted word. valueCut (when given) tells whether a
// value had to be shortened or left out.
std::string FitCommand(const CommandPieces& pieces, size_t limit, bool* valueCut = nullptr);

// Value as one word of the shell, quoted only when it has to be.
std::string ShellWord(std::string_view value);

} // namespace console
