// DOS paths on a case-sensitive Linux file system.
#include "platform/runtime/dos.h"
#include "platform/runtime/nocase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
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

// The last directory read for a search, kept for the searches that follow
// in a burst (a door looks for a few names in the same directory at start):
// it is taken again only while the directory is the same one, unchanged
// since (its change times), read well after its last change (so that a
// change made after the reading cannot carry the same time), and not older
// than a burst lasts.
struct Listing {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    int64_t readAtMs = 0; // the wall clock, as the file times are
    std::vector<std::string> names;
};
constexpr int64_t BurstMs = 2000;
constexpr int64_t SettledMs = 50;

int64_t WallMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
int64_t Ms(const timespec& t) {
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The directories read last, newest first.
constexpr size_t KeptListings = 8;
std::vector<Listing>& Listings() {
    static auto* listings = new std::vector<Listing>;
    return *listings;
}

// The names in dir, read afresh unless a listing kept may stand for it;
// null when the directory cannot be read.
const std::vector<std::string>* Names(const std::string& dir) {
    const std::string path = dir.empty() ? "." : dir;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return nullptr;
    std::vector<Listing>& kept = Listings();
    const int64_t now = WallMs();
    for (Listing& l : kept) {
        if (l.dir != path) continue;
        if (l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.mtime, st.st_mtim) &&
            SameTime(l.ctime, st.st_ctim) &&
            l.readAtMs - std::max(Ms(l.mtime), Ms(l.ctime)) >= SettledMs && now - l.readAtMs >= 0 &&
            now - l.readAtMs < BurstMs)
            return &l.names;
        l.dir.clear(); // out of date
    }
    DIR* d = opendir(path.c_str());
    if (!d) return nullptr;
    Listing fresh;
    while (dirent* e = readdir(d)) fresh.names.emplace_back(e->d_name);
    closedir(d);
    fresh.dir = path;
    fresh.dev = st.st_dev;
    fresh.ino = st.st_ino;
    fresh.mtime = st.st_mtim;
    fresh.ctime = st.st_ctim;
    fresh.readAtMs = now;
    kept.erase(
        std::remove_if(kept.begin(), kept.end(), [](const Listing& l) { return l.dir.empty(); }),
        kept.end());
    if (kept.size() >= KeptListings) kept.pop_back();
    kept.insert(kept.begin(), std::move(fresh));
    return &kept.front().names;
}

// The entry of names (those of dir) whose name equals name without regard
// to case.
bool FindIn(const std::vector<std::string>& names, const std::string& dir, const std::string& name,
            std::string& found) {
    for (const std::string& entry : names) {
        if (EqualNoCase(entry, name)) {
            found = entry;
            FoundNames()[dir + '\0' + name] = found;
            return true;
        }
    }
    return false;
}

// The entry of dir whose name equals name without regard to case.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    const std::vector<std::string>* names = Names(dir);
    return names && FindIn(*names, dir, name, found);
}

std::string CurrentDir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "/";
    std::string s = buf;
    if (s.back() != '/') s += '/';
    return s;
}

// The components after base as one path; with resolve, each component that
// does not exist as written (the last one known not to with lastMissing) is
// looked up without regard to case, up to the first that cannot be found
// (complete then says false).
std::string Join(const std::string& base, const std::vector<std::string>& parts, bool resolve,
                 bool* complete = nullptr, bool lastMissing = false) {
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
        std::string name = comp;
        if (resolving && comp != "." && comp != ".." &&
            ((last && lastMissing) || !Exists(out + comp))) {
            std::string found;
            if (Remembered(out, comp, found) || FindNoCase(out, comp, found))
                name = found;
            else
                resolving = false;
        }
        out += name;
        if (!last) out += '/';
    }
    if (complete) *complete = resolving;
    return out;
}

// Whole paths found by a search, by the path as written: the door opens the
// same files again and again. Like a remembered name, a remembered path
// counts only while it exists.
std::unordered_map<std::string, std::string>& FoundPaths() {
    static auto* paths = new std::unordered_map<std::string, std::string>;
    return *paths;
}

// Components between single slashes, none of them empty, "." or "..".
bool PlainNames(std::string_view p) {
    if (p.empty()) return false;
    for (size_t start = 0;;) {
        const size_t slash = std::min(p.find('/', start), p.size());
        const std::string_view comp = p.substr(start, slash - start);
        if (comp.empty() || comp == "." || comp == "..") return false;
        if (slash == p.size()) return true;
        start = slash + 1;
    }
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

    // A path of plain names (no empty, "." or ".." component) that exists
    // as written is the answer: most names a door opens do, and one look
    // then is all it costs.
    const bool plain = PlainNames(p);
    if (plain && Exists(base + p)) return base + p;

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
    // enough. Then a path found before; then, when the directory stands as
    // written, only the last name is searched for in it; only when the
    // directory is missing too is each component looked up.
    size_t named = 0, lastNamed = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty()) ++named, lastNamed = i;
    std::string out;
    if (named > 1) {
        const std::string written = Join(base, parts, false);
        if (!plain && Exists(written)) return written;
        auto known = FoundPaths().find(written);
        if (known != FoundPaths().end() && Exists(known->second)) return known->second;
        const std::string& lastName = parts[lastNamed];
        if (lastName != "." && lastName != ".." && lastNamed + 1 == parts.size()) {
            const std::vector<std::string> dirParts(parts.begin(),
                                                    parts.begin() + std::ptrdiff_t(lastNamed));
            std::string dir = Join(base, dirParts, false);
            if (!dir.empty() && dir.back() != '/') dir += '/';
            // The last name as written is missing; its directory stands as
            // written when its names can be read.
            if (const std::vector<std::string>* names = Names(dir.empty() ? "." : dir)) {
                std::string found;
                if (!FindIn(*names, dir, lastName, found)) return written;
                FoundPaths()[written] = dir + found;
                return dir + found;
            }
        }
        bool complete = false;
        out = Join(base, parts, true, &complete);
        if (complete && out != written) FoundPaths()[written] = out;
    } else {
        out = Join(base, parts, true, nullptr, plain);
    }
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
