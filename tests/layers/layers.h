// The include-order check: which folder of the tree may include which.
//
// The allowed order is written once, as a block of docs/architecture.md
// fenced as ```layers: one line per folder, the folder first and then what
// its files may include, each a folder (any header in it) or a single
// header. A file may always include headers of its own folder. The check
// reads every source file of the folders in the table, takes its
// #include "..." lines and reports each one that the table does not allow,
// every source folder the table does not name, and any cycle in the table
// itself (so nothing can point up the stack).
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct LayerTable {
    std::map<std::string, std::set<std::string>> mayInclude; // folder -> folders and headers
};

// Reads the ```layers block of a Markdown text; problems go to errors.
LayerTable ParseLayerTable(std::string_view markdown, std::vector<std::string>& errors);

// Entries naming no folder of the table (a header entry names its folder),
// and cycles between folders.
std::vector<std::string> CheckTable(const LayerTable& table);

// Whether a file in folder may include the header at includePath (as it
// stands between the quotes: a path from the top of the tree, or a bare
// name in the file's own folder).
bool IncludeAllowed(const LayerTable& table, const std::string& folder,
                    const std::string& includePath);

// Every violation in the tree below root: disallowed includes as
// "file:line: includes X", and source folders missing from the table.
// Folders named in skip (and everything below them) are not read.
std::vector<std::string> CheckTree(const LayerTable& table, const std::filesystem::path& root,
                                   const std::set<std::string>& skip);

} // namespace layers
