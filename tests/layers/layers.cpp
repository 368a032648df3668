#include "tests/layers/layers.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace layers {

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsHeaderEntry(const std::string& entry) {
    return entry.ends_with(".h");
}

bool IsSource(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// The folder part of a table entry: the entry itself, or a header's folder.
std::string EntryFolder(const std::string& entry) {
    return IsHeaderEntry(entry) ? FolderOf(entry) : entry;
}

void FindCycles(const LayerTable& table, std::vector<std::string>& errors) {
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> mark;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        mark[folder] = Mark::Open;
        path.push_back(folder);
        auto it = table.mayInclude.find(folder);
        if (it != table.mayInclude.end()) {
            for (const std::string& entry : it->second) {
                const std::string next = EntryFolder(entry);
                if (next == folder) continue;
                if (mark[next] == Mark::Open) {
                    std::string cycle = "cycle:";
                    bool on = false;
                    for (const std::string& f : path) {
                        on = on || f == next;
                        if (on) cycle += " " + f + " ->";
                    }
                    errors.push_back(cycle + " " + next);
                } else if (mark[next] == Mark::None) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        mark[folder] = Mark::Done;
    };
    for (const auto& [folder, entries] : table.mayInclude)
        if (mark[folder] == Mark::None) visit(folder);
}

bool Skipped(const std::string& folder, const std::set<std::string>& skip) {
    for (const std::string& s : skip)
        if (folder == s || folder.starts_with(s + "/")) return true;
    return false;
}

void CheckFile(const LayerTable& table, const std::filesystem::path& file, const std::string& rel,
               const std::string& folder, std::vector<std::string>& errors) {
    std::ifstream in(file);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const size_t open = line.find('"', hash);
        if (open == std::string::npos) continue; // <system header>
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) continue;
        const std::string inc = line.substr(open + 1, close - open - 1);
        if (!IncludeAllowed(table, folder, inc))
            errors.push_back(rel + ":" + std::to_string(lineNo) + ": includes " + inc);
    }
}

} // namespace

LayerTable ParseLayerTable(std::string_view markdown, std::vector<std::string>& errors) {
    LayerTable table;
    std::istringstream in{std::string(markdown)};
    bool inBlock = false, found = false;
    for (std::string line; std::getline(in, line);) {
        if (!inBlock) {
            if (line.starts_with("```layers")) inBlock = found = true;
            continue;
        }
        if (line.starts_with("```")) break;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (table.mayInclude.count(words[0])) errors.push_back("folder listed twice: " + words[0]);
        auto& entries = table.mayInclude[words[0]];
        entries.insert(words.begin() + 1, words.end());
    }
    if (!found) errors.push_back("no ```layers block");
    return table;
}

std::vector<std::string> CheckTable(const LayerTable& table) {
    std::vector<std::string> errors;
    for (const auto& [folder, entries] : table.mayInclude)
        for (const std::string& entry : entries)
            if (!table.mayInclude.count(EntryFolder(entry)))
                errors.push_back(folder + " names " + entry + ", which is not in the table");
    FindCycles(table, errors);
    return errors;
}

bool IncludeAllowed(const LayerTable& table, const std::string& folder,
                    const std::string& includePath) {
    const std::string target = FolderOf(includePath);
    if (target.empty() || target == folder) return true;
    auto it = table.mayInclude.find(folder);
    if (it == table.mayInclude.end()) return false;
    return it->second.count(target) > 0 || it->second.count(includePath) > 0;
}

std::vector<std::string> CheckTree(const LayerTable& table, const std::filesystem::path& root,
                                   const std::set<std::string>& skip) {
    namespace fs = std::filesystem;
    std::vector<std::string> errors;
    std::set<std::string> unlisted;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (rel.starts_with(".") || Skipped(rel, skip)) it.disable_recursion_pending();
            continue;
        }
        if (!IsSource(it->path())) continue;
        const std::string folder = FolderOf(rel);
        if (!table.mayInclude.count(folder)) {
            unlisted.insert(folder.empty() ? "." : folder);
            continue;
        }
        CheckFile(table, it->path(), rel, folder, errors);
    }
    for (const std::string& folder : unlisted)
        errors.push_back(folder + ": source folder not in the layer table");
    return errors;
}

} // namespace layers
