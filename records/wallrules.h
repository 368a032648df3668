// The sysop's rules for the wall: two plain text files next to vexline.cfg.
//
//   banned-names.txt    one name or handle a line: a caller whose name is
//                       there sees the wall but cannot sign it, and nobody
//                       signs with a handle that is there
//   refused-words.txt   one word (or a few words) a line: a line that holds
//                       one is not saved, and the caller is told; a word
//                       ending in "*" refuses every word it begins
//   refused-origins.txt one BBS a line, for the inter-BBS wall: its FTN
//                       address (21:1/100.1; ending in "*" every address it
//                       begins, 21:3/* a whole net) or its name; lines from
//                       there are never taken in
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
constexpr const char* RefusedOriginsFileName = "refused-origins.txt";

struct WallRules {
    std::vector<std::string> bannedNames;
    std::vector<std::string> refusedWords;
    std::vector<std::string> refusedOrigins;
};

// The rules in a directory (a host path).
WallRules LoadWallRules(const std::string& directory);

// A name or handle on the banned list (colour codes and blanks around it
// do not count).
bool NameBanned(const WallRules& rules, std::string_view name);
// The first refused word the line holds, "" when it holds none.
std::string RefusedWordIn(const WallRules& rules, std::string_view line);
// A BBS on the refused list, by its FTN address or its name.
bool OriginRefused(const WallRules& rules, std::string_view address, std::string_view bbsName);

} // namespace liner
