// DOS paths on a case-sensitive Linux file system.
#include "platform/runtime/dos.h"
#include "platform/runtime/nocase.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace pc {

namespace {

std::string DriveRoot(char letter) {
    char name[] = "VEX_DRIVE_X";
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char* v = std::getenv(name);
    std::string root = (v && *v) ? v : "/";
    if (root.back() != '/') root += '/';
    return root;
}

bool Exists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// The names found by a directory search, by the directory and the name as
// written: a door opens the same few files again and again in another case
// than they have on disk. A remembered name counts only while an entry of
// that name still exists; it matches the written one without regard to
// case, so it is a right answer wherever it is found.
std::unordered_map<std::string, std::string>& FoundNames() {
    static auto* names = new std::unordered_map<std::string, std::string>;
    return *names;
}

bool Remembered(const std::string& dir, const std::string& name, std::string& found) {
    auto it = FoundNames().find(dir + '\0' + name);
    if (it == FoundNames().end() || !Exists(dir + it->second)) return false;
    found = it->second;
    return true;
}

// The entry of dir whose name equals name without regard to case.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (EqualNoCase(e->d_name, name)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    if (ok) FoundNames()[dir + '\0' + name] = found;
    return ok;
}

std::string CurrentDir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "/";
    std::string s = buf;
    if (s.back() != '/') s += '/';
    return s;
}

// The components after base as one path; with resolve, each component
// that does not exist as written is looked up without regard to case, up to
// the first that cannot be found.
std::string Join(const std::string& base, const std::vector<std::string>& parts, bool resolve) {
    std::string out = base;
    bool resolving = resolve;
    // In a path from a root, ".." goes back one component and stops at the
    // root, as on a DOS drive: it never leaves the drive's directory.
    const bool fromRoot = !base.empty();
    std::vector<size_t> marks; // length of out before each component
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& comp = parts[i];
        bool last = i + 1 == parts.size();
        if (comp.empty()) {
            if (!last && !out.empty() && out.back() != '/') out += '/';
            continue;
        }
        if (fromRoot && (comp == "." || comp == "..")) {
            if (comp == ".." && !marks.empty()) {
                out.resize(marks.back());
                marks.pop_back();
                resolving = resolve;
            }
            continue;
        }
        marks.push_back(out.size());
        std::string candidate = out + comp;
        std::string name = comp;
        if (resolving && comp != "." && comp != ".." && !Exists(candidate)) {
            std::string found;
            if (Remembered(out, comp, found) || FindNoCase(out, comp, found))
                name = found;
            else
                resolving = false;
        }
        out += name;
        if (!last) out += '/';
    }
    return out;
}

} // namespace

std::string HostPath(std::string_view dosPath) {
    std::string p(dosPath);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string base; // where resolution starts; "" = relative to cwd
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        std::string root = DriveRoot(p[0]);
        p.erase(0, 2);
        if (!p.empty() && p[0] == '/') {
            base = root;
            p.erase(0, 1);
        } else if (root == "/") {
            base = ""; // the current drive: relative to the current directory
        } else {
            base = root;
        }
    } else if (!p.empty() && p[0] == '/') {
        base = "/";
        p.erase(0, 1);
    }

    // Split into components and resolve those that exist.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        parts.push_back(p.substr(start, slash - start));
        start = slash + 1;
    }
    // The path as written is tried first: most names a door opens exist
    // in the case it writes them, and then one look at the whole path is
    // enough. Only when it is missing is each component looked up.
    size_t named = 0;
    for (const std::string& comp : parts) named += !comp.empty();
    std::string out;
    if (named > 1) out = Join(base, parts, false);
    if (named <= 1 || !Exists(out)) out = Join(base, parts, true);
    if (out.empty()) return std::string(".");
    return out;
}

std::string DosPath(std::string_view hostPath) {
    std::string h(hostPath);
    if (h.empty() || h[0] != '/') h = CurrentDir() + h;
    // The drive whose root is the longest prefix of the path.
    char best = 'C';
    size_t bestLen = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root = DriveRoot(letter);
        if (root == "/" && letter != 'C') continue;
        if (h.compare(0, root.size(), root) == 0 && root.size() > bestLen) {
            best = letter;
            bestLen = root.size();
        }
    }
    std::string rest = h.substr(bestLen ? bestLen : 1);
    for (char& c : rest)
        if (c == '/') c = '\\';
    return std::string(1, best) + ":\\" + rest;
}

} // namespace pc
