#include "tests/layers/layers.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace layers {

namespace {

namespace fs = std::filesystem;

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

bool IsSourceName(const std::string& name) {
    return name.ends_with(".cpp") || name.ends_with(".h");
}

bool IsHeaderEntry(const std::string& entry) {
    return entry.ends_with(".h");
}

// The folder part of a table entry: the entry itself, or a header's folder.
std::string EntryFolder(const std::string& entry) {
    return IsHeaderEntry(entry) ? FolderOf(entry) : entry;
}

bool Within(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the block fenced as ```tag, comments (from '#') removed;
// nullopt when there is none.
std::optional<std::vector<std::string>> FencedBlock(std::string_view markdown,
                                                    const std::string& tag) {
    std::istringstream in{std::string(markdown)};
    const std::string fence = "```" + tag;
    std::optional<std::vector<std::string>> block;
    for (std::string line; std::getline(in, line);) {
        if (!block) {
            if (line == fence || line.starts_with(fence + " ")) block.emplace();
            continue;
        }
        if (line.starts_with("```")) break;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        block->push_back(line);
    }
    return block;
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
        if (Within(folder, s)) return true;
    return false;
}

// --- include lines -----------------------------------------------------------

struct Include {
    bool angle = false;
    std::string path;
};

// "#include", with any blanks before and after the '#', and the path
// between its quotes or angle brackets.
std::optional<Include> ParseInclude(const std::string& line) {
    auto blanks = [&](size_t i) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        return i;
    };
    size_t i = blanks(0);
    if (i >= line.size() || line[i] != '#') return std::nullopt;
    i = blanks(i + 1);
    if (line.compare(i, 7, "include") != 0) return std::nullopt;
    i += 7;
    const size_t open = blanks(i);
    if (open >= line.size() || (open == i && line[open] != '"' && line[open] != '<'))
        return std::nullopt; // #include_next, a macro, ...
    const char close = line[open] == '<' ? '>' : line[open] == '"' ? '"' : '\0';
    if (!close) return std::nullopt;
    const size_t end = line.find(close, open + 1);
    if (end == std::string::npos) return std::nullopt;
    return Include{close == '>', line.substr(open + 1, end - open - 1)};
}

// An angle-bracketed path whose first folder is a folder at the top of the
// tree: one of the tree's own headers, which the include path finds too.
bool NamesTreeFolder(const fs::path& root, const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos || slash == 0 || path[0] == '.') return false;
    std::error_code ec;
    return fs::is_directory(root / path.substr(0, slash), ec);
}

void CheckFile(const LayerTable& table, const fs::path& root, const std::string& rel,
               const std::string& folder, std::vector<std::string>& errors) {
    std::ifstream in(root / rel);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::optional<Include> inc = ParseInclude(line);
        if (!inc) continue;
        const std::string where = rel + ":" + std::to_string(lineNo) + ": includes ";
        const bool treeHeader = inc->angle ? NamesTreeFolder(root, inc->path)
                                           : inc->path.find('/') != std::string::npos ||
                                                 fs::exists(root / folder / inc->path) ||
                                                 fs::exists(root / inc->path);
        if (treeHeader) {
            if (!IncludeAllowed(table, folder, inc->path)) errors.push_back(where + inc->path);
        } else if (IsOsHeader(table.os, inc->path) && !OsHeaderAllowed(table.os, rel)) {
            errors.push_back(where + "the operating-system header " + inc->path);
        }
    }
}

// --- CMake link edges --------------------------------------------------------

struct Token {
    std::string text;
    int line = 0;
};

struct Command {
    std::string name;
    std::vector<Token> args;
};

// The commands of a CMakeLists.txt with their arguments, each argument with
// its line; comments left out, quotes taken off.
std::vector<Command> ParseCMake(const std::string& text) {
    std::vector<Command> commands;
    int line = 1;
    size_t i = 0;
    auto skipComment = [&] {
        if (text.compare(i, 3, "#[[") == 0) {
            const size_t end = text.find("]]", i);
            for (size_t k = i; k < (end == std::string::npos ? text.size() : end); ++k)
                line += text[k] == '\n';
            i = end == std::string::npos ? text.size() : end + 2;
            return;
        }
        while (i < text.size() && text[i] != '\n') ++i;
    };
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == '#') {
            skipComment();
        } else if (isName(c)) {
            Command cmd;
            while (i < text.size() && isName(text[i])) cmd.name += text[i++];
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            if (i >= text.size() || text[i] != '(') continue;
            ++i;
            int depth = 1;
            while (i < text.size() && depth > 0) {
                const char a = text[i];
                if (a == '\n') {
                    ++line, ++i;
                } else if (a == ' ' || a == '\t' || a == '\r') {
                    ++i;
                } else if (a == '#') {
                    skipComment();
                } else if (a == '(' || a == ')') {
                    depth += a == '(' ? 1 : -1;
                    ++i;
                } else if (a == '"') {
                    Token t{{}, line};
                    for (++i; i < text.size() && text[i] != '"'; ++i) {
                        if (text[i] == '\\' && i + 1 < text.size()) ++i;
                        line += text[i] == '\n';
                        t.text += text[i];
                    }
                    ++i;
                    cmd.args.push_back(t);
                } else {
                    Token t{{}, line};
                    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
                           text[i] != '(' && text[i] != ')' && text[i] != '#')
                        t.text += text[i++];
                    cmd.args.push_back(t);
                }
            }
            commands.push_back(std::move(cmd));
        } else {
            ++i;
        }
    }
    return commands;
}

bool IsLinkKeyword(const std::string& word) {
    static const std::set<std::string> keywords = {
        "PUBLIC",      "PRIVATE",      "INTERFACE",
        "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
        "debug",       "optimized",    "general"};
    return keywords.count(word) > 0;
}

void CheckLinks(const LayerTable& table, const fs::path& root, std::vector<std::string>& errors) {
    struct Link {
        std::string file, target;
        Token library;
    };
    std::map<std::string, std::string> folderOf; // target -> folder that makes it
    std::vector<Link> links;
    for (const auto& [folder, entries] : table.mayInclude) {
        const fs::path file = root / folder / "CMakeLists.txt";
        if (!fs::exists(file)) continue;
        const std::string rel = folder + "/CMakeLists.txt";
        for (const Command& cmd : ParseCMake(ReadText(file))) {
            if (cmd.args.empty()) continue;
            if (cmd.name == "add_library" || cmd.name == "add_executable") {
                const bool imported = cmd.args.size() > 1 && (cmd.args[1].text == "IMPORTED" ||
                                                              cmd.args[1].text == "ALIAS");
                if (!imported) folderOf[cmd.args[0].text] = folder;
            } else if (cmd.name == "target_link_libraries") {
                for (size_t k = 1; k < cmd.args.size(); ++k)
                    links.push_back({rel, cmd.args[0].text, cmd.args[k]});
            }
        }
    }
    for (const Link& link : links) {
        const std::string& lib = link.library.text;
        if (IsLinkKeyword(lib) || lib.find('$') != std::string::npos || lib.starts_with("-"))
            continue;
        auto from = folderOf.find(link.target);
        auto to = folderOf.find(lib);
        if (from == folderOf.end() || to == folderOf.end() || from->second == to->second) continue;
        auto line = table.mayInclude.find(from->second);
        if (line != table.mayInclude.end() && line->second.count(to->second)) continue;
        errors.push_back(link.file + ":" + std::to_string(link.library.line) + ": " + link.target +
                         " links " + lib + " (" + to->second +
                         "), which the layer table does not allow");
    }
}

} // namespace

LayerTable ParseLayerTable(std::string_view markdown, std::vector<std::string>& errors) {
    LayerTable table;
    const auto layers = FencedBlock(markdown, "layers");
    if (!layers) errors.push_back("no ```layers block");
    for (const std::string& line : layers.value_or(std::vector<std::string>{})) {
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (table.mayInclude.count(words[0])) errors.push_back("folder listed twice: " + words[0]);
        auto& entries = table.mayInclude[words[0]];
        entries.insert(words.begin() + 1, words.end());
    }
    const auto os = FencedBlock(markdown, "os-headers");
    if (!os) errors.push_back("no ```os-headers block");
    for (const std::string& line : os.value_or(std::vector<std::string>{})) {
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        std::set<std::string>* into = words[0] == "headers" ? &table.os.headers
                                      : words[0] == "in"    ? &table.os.places
                                                            : nullptr;
        if (!into) {
            errors.push_back("os-headers: a line must start with headers or in: " + line);
            continue;
        }
        into->insert(words.begin() + 1, words.end());
    }
    return table;
}

std::vector<std::string> CheckTable(const LayerTable& table) {
    std::vector<std::string> errors;
    for (const auto& [folder, entries] : table.mayInclude)
        for (const std::string& entry : entries)
            if (!table.mayInclude.count(EntryFolder(entry)))
                errors.push_back(folder + " names " + entry + ", which is not in the table");
    FindCycles(table, errors);
    for (const std::string& place : table.os.places) {
        bool known = false;
        if (IsSourceName(place)) {
            known = table.mayInclude.count(FolderOf(place)) > 0;
        } else {
            for (const auto& [folder, entries] : table.mayInclude) known |= Within(folder, place);
        }
        if (!known)
            errors.push_back("os-headers names " + place + ", which is not in the layer table");
    }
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

bool IsOsHeader(const OsHeaders& os, const std::string& header) {
    if (os.headers.count(header)) return true;
    for (const std::string& h : os.headers)
        if (h.ends_with("/") && header.starts_with(h)) return true;
    return false;
}

bool OsHeaderAllowed(const OsHeaders& os, const std::string& path) {
    for (const std::string& place : os.places)
        if (Within(path, place)) return true;
    return false;
}

std::vector<std::string> CheckTree(const LayerTable& table, const fs::path& root,
                                   const std::set<std::string>& skip) {
    std::vector<std::string> errors;
    std::set<std::string> unlisted;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (rel.starts_with(".") || Skipped(rel, skip)) it.disable_recursion_pending();
            continue;
        }
        if (!IsSourceName(rel)) continue;
        const std::string folder = FolderOf(rel);
        if (!table.mayInclude.count(folder)) {
            unlisted.insert(folder.empty() ? "." : folder);
            continue;
        }
        CheckFile(table, root, rel, folder, errors);
    }
    for (const std::string& folder : unlisted)
        errors.push_back(folder + ": source folder not in the layer table");
    for (const std::string& place : table.os.places)
        if (IsSourceName(place) && !fs::exists(root / place))
            errors.push_back("os-headers names " + place + ", which is not in the tree");
    CheckLinks(table, root, errors);
    return errors;
}

} // namespace layers
