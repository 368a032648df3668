// The include-order check: which folder of the tree may include and link
// which.
//
// The allowed order is written once, as a block of docs/architecture.md
// fenced as ```layers: one line per folder, the folder first and then what
// its files may include, each a folder (any header in it) or a single
// header. A file may always include headers of its own folder. Beside it a
// block fenced as ```os-headers names the operating system's headers (a
// header, or a folder of them written with a trailing slash) on a line
// "headers ...", and on a line "in ..." the only places that may include
// them: a folder with the folders below it, or a single file (the seam of
// a program of its own).
//
// The check reads every source file of the folders in the table, takes its
// include lines (quoted, and angle-bracketed ones that name a folder of the
// tree, whatever the blanks around the '#') and reports each one the table
// does not allow, each operating-system header outside its places, every
// source folder the table does not name, and any cycle in the table itself
// (so nothing can point up the stack). It reads each listed folder's
// CMakeLists.txt too: a library or program links a library of another
// folder only when its folder's line names that folder whole (a single
// header allows the include, not the link). Libraries that no folder of the
// table makes (GTest, PkgConfig::..., Threads) are not the table's business.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct OsHeaders {
    std::set<std::string> headers; // names ("poll.h") and folders ("sys/")
    std::set<std::string> places;  // folders (with those below them) and files
};

struct LayerTable {
    std::map<std::string, std::set<std::string>> mayInclude; // folder -> folders and headers
    OsHeaders os;
};

// Reads the ```layers and ```os-headers blocks of a Markdown text;
// problems go to errors.
LayerTable ParseLayerTable(std::string_view markdown, std::vector<std::string>& errors);

// Entries naming no folder of the table (a header entry names its folder),
// cycles between folders, and places of the operating-system headers that
// name nothing of the table.
std::vector<std::string> CheckTable(const LayerTable& table);

// Whether a file in folder may include the header at includePath (as it
// stands between the quotes: a path from the top of the tree, or a bare
// name in the file's own folder).
bool IncludeAllowed(const LayerTable& table, const std::string& folder,
                    const std::string& includePath);

// Whether a header name is one of the operating system's, and whether the
// file at path (from the top of the tree) may include one.
bool IsOsHeader(const OsHeaders& os, const std::string& header);
bool OsHeaderAllowed(const OsHeaders& os, const std::string& path);

// Every violation in the tree below root: disallowed includes as
// "file:line: includes X", operating-system headers out of place as
// "file:line: includes the operating-system header X", links against the
// order as "folder/CMakeLists.txt:line: T links L (folder), ...", source
// folders missing from the table and seam files that are not there.
// Folders named in skip (and everything below them) are not read.
std::vector<std::string> CheckTree(const LayerTable& table, const std::filesystem::path& root,
                                   const std::set<std::string>& skip);

} // namespace layers
