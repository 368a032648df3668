// The sysop's rules for the wall: two plain text files next to vexline.cfg.
//
//   banned-names.txt    one name or handle a line: a caller whose name is
//                       there sees the wall but cannot sign it, and nobody
//                       signs with a handle that is there
//   refused-words.txt   one word (or a few words) a line: a line that holds
//                       one is not saved, and the caller is told; a word
//                       ending in "*" refuses every word it begins
//
// Blank lines and lines beginning with "#" are comments. Letters A-Z match
// either case; a word matches only whole (not inside a longer word). A
// missing file is an empty list. The door and vexline-wall read them anew
// at every use.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace liner {

constexpr const char* BannedNamesFileName = "banned-names.txt";
constexpr const char* RefusedWordsFileName = "refused-words.txt";

struct WallRules {
    std::vector<std::string> bannedNames;
    std::vector<std::string> refusedWords;
};

// The rules in a directory (a host path).
WallRules LoadWallRules(const std::string& directory);

// A name or handle on the banned list (colour codes and blanks around it
// do not count).
bool NameBanned(const WallRules& rules, std::string_view name);
// The first refused word the line holds, "" when it holds none.
std::string RefusedWordIn(const WallRules& rules, std::string_view line);

} // namespace liner
