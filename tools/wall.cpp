// vexline-wall: the wall and its history for the sysop and for scripts. The
// same files, the same lock and the same rules as the door.
//
//   vexline-wall [--dir DIR] list [--history] [--all] [--count N] [--json]
//   vexline-wall [--dir DIR] show N [--json]
//   vexline-wall [--dir DIR] remove N [--by NAME]
//   vexline-wall [--dir DIR] restore N [--by NAME]
//   vexline-wall [--dir DIR] export [--html FILE] [--json FILE] [--history N]
//                                   [--title TEXT]
//   vexline-wall [--dir DIR] import FILE
//   vexline-wall [--dir DIR] import-ftn [--packets DIR]
//   vexline-wall [--dir DIR] check-ftn
//
// DIR is the door directory (default: the current directory); the wall and
// its history are in its vexline.var when it has one, as the door keeps them.
// Texts are shown as UTF-8; control characters as "?".
#include "kit/state/datadir.h"
#include "platform/files/wholefile.h"
#include "platform/pc/cp437.h"
#include "records/doorfiles.h"
#include "records/history.h"
#include "records/historypages.h"
#include "records/linerstore.h"
#include "records/originbook.h"
#include "records/safetext.h"
#include "records/wallexport.h"
#include "records/wallrules.h"
#include "records/wallsync.h"
#include "tools/wallftn.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The wall's files as the door finds them in its directory: the wall, its
// lock and its history in the directory's vexline.var when it has one (the
// package's layout), the export's settings beside vexline.cfg.
liner::WallFiles DoorFilesIn(const std::string& dir) {
    std::error_code ec;
    const std::string var = dir + "/" + kit::DataDirName;
    liner::WallFiles files = liner::WallFilesIn(std::filesystem::is_directory(var, ec) ? var : dir);
    files.exportSettings = liner::WallFilesIn(dir).exportSettings;
    return files;
}

using liner::HistoryEntry;
using liner::HistoryFile;

// The BBSes lines came from, read once at the start.
liner::OriginBook origins;

// Exit codes.
constexpr int Done = 0, Failed = 1, BadUsage = 2, NoSuchLine = 3, Busy = 4;

constexpr const char* UsageText =
    "usage: vexline-wall [--dir DIR] list [--history] [--all] [--count N] [--json]\n"
    "       vexline-wall [--dir DIR] show N [--json]\n"
    "       vexline-wall [--dir DIR] remove N [--by NAME]\n"
    "       vexline-wall [--dir DIR] restore N [--by NAME]\n"
    "       vexline-wall [--dir DIR] export [--html FILE] [--json FILE] [--history N]\n"
    "                                       [--title TEXT]\n"
    "       vexline-wall [--dir DIR] import FILE\n"
    "       vexline-wall [--dir DIR] import-ftn [--packets DIR]\n"
    "       vexline-wall [--dir DIR] check-ftn\n";

[[noreturn]] void Usage(const std::string& why = "") {
    if (!why.empty()) std::fprintf(stderr, "vexline-wall: %s\n", why.c_str());
    std::fputs(UsageText, stderr);
    std::exit(BadUsage);
}

[[noreturn]] void Help() {
    std::fputs(UsageText, stdout);
    std::fputs("The one-liner wall of the vexline door (vexline.dat) and its history\n"
               "(vexline.hst), in the door directory DIR (default: the current directory).\n"
               "\n"
               "  list             the wall, top line first; --history: the history, newest\n"
               "                   first (--count N lines, default 20, 0 for all; --all with\n"
               "                   the removed lines, marked x); --json: as JSON\n"
               "  show N           line N of the history in full\n"
               "  remove N         takes line N off the wall and out of every page at once;\n"
               "                   the history keeps who (--by NAME, default $SUDO_USER or\n"
               "                   $USER) and when\n"
               "  restore N        puts a removed line back\n"
               "  export           the web page and the JSON of the wall (--html FILE,\n"
               "                   --json FILE; --history N lines of history, default 50;\n"
               "                   --title TEXT); without files named, those of\n"
               "                   vexline-export.txt in DIR\n"
               "  import FILE      adds the lines of FILE to the wall and the history, in\n"
               "                   their order, in one save: a line is NAME<TAB>TEXT or\n"
               "                   TIME<TAB>NAME<TAB>TEXT (TIME as 2024-05-01T12:30:00+02:00,\n"
               "                   2024-05-01 12:30 or -), TEXT in UTF-8 or CP437 with the\n"
               "                   colour codes |01..|15; banned names and lines with refused\n"
               "                   words are left out, as the door leaves them out\n"
               "  import-ftn       takes in the lines of other BBSes that arrived as FTN\n"
               "                   packets, as vexline-ftn.txt in DIR says (--packets DIR:\n"
               "                   the packets of that directory instead)\n"
               "  check-ftn        says what vexline-ftn.txt does, or what is wrong with it\n"
               "  --help, --version\n"
               "\n"
               "Exit codes: 0 done, 1 a file could not be read or written, 2 bad parameters\n"
               "or settings, 3 no such line, 4 the wall is busy on another node.\n",
               stdout);
    std::exit(Done);
}

struct Options {
    std::string dir = ".", command;
    std::vector<std::string> args;
    bool history = false, all = false, json = false;
    long count = 20;
    std::string by, html, jsonFile, title, packets;
    long historyLines = -1;
};

long Number(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 0) Usage("not a number: " + text);
    return n;
}

int16_t LocalOffsetMinutes(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return static_cast<int16_t>(local.tm_gmtoff / 60);
}

liner::LineFacts Now() {
    liner::LineFacts f;
    const std::time_t now = std::time(nullptr);
    f.savedUtc = now;
    f.utcOffset = LocalOffsetMinutes(now);
    return f;
}

std::string Who(const Options& o) {
    if (!o.by.empty()) return o.by;
    for (const char* v : {"SUDO_USER", "USER", "LOGNAME"})
        if (const char* name = std::getenv(v); name && *name) return name;
    return "sysop";
}

// --- showing ---------------------------------------------------------------------

std::string Plain(std::string_view cp437) {
    return liner::ShownUtf8(cp437);
}

std::string NameText(std::string_view name) {
    std::string out;
    const std::string safe = liner::SafeNameText(name);
    for (size_t i = 0; i < safe.size(); ++i) {
        if (safe[i] == '\x0B' && i + 3 < safe.size()) {
            i += 3;
            continue;
        }
        out += safe[i];
    }
    return Plain(out);
}

std::string Padded(const std::string& utf8, size_t width) {
    size_t chars = 0;
    for (char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return utf8 + std::string(chars < width ? width - chars : 1, ' ');
}

void PrintJsonArray(const std::vector<std::string>& items) {
    std::printf("[");
    for (size_t i = 0; i < items.size(); ++i) std::printf("%s\n%s", i ? "," : "", items[i].c_str());
    std::printf("]\n");
}

int ListWall(const liner::WallFiles& files, const Options& o) {
    liner::LinerStoreRecord wall;
    if (!pc::ReadWholeFile(files.store, &wall, sizeof wall)) wall = liner::LinerStoreRecord{};
    HistoryFile history;
    history.OpenToRead(files.history);
    const liner::NumberedWall numbered = liner::NumberWall(history, wall);
    std::vector<std::string> json;
    for (size_t k = 0; k < numbered.numbers.size(); ++k) {
        const liner::WallEntry e = liner::SlotEntry(wall, static_cast<int>(k) + 1);
        HistoryEntry line;
        const bool known = numbered.numbers[k] && history.Read(numbered.numbers[k], line);
        if (o.json) {
            json.push_back(liner::LineJson(e, known ? &line : nullptr, &origins));
            continue;
        }
        std::printf("%2zu  %s%s%s\n", k + 1,
                    known ? ("#" + std::to_string(line.number) + "  ").c_str() : "",
                    Padded(NameText(e.Name.view()), 16).c_str(), Plain(e.Line.view()).c_str());
    }
    if (o.json) PrintJsonArray(json);
    return Done;
}

std::string HistoryRow(const HistoryEntry& e) {
    const liner::HistoryRecord& r = e.record;
    const bool removed = r.Flags & liner::HistoryRemoved;
    char number[16];
    std::snprintf(number, sizeof number, "%7u", e.number);
    std::string row = std::string(removed ? "x" : " ") + number + "  " + liner::SavedTime(r) +
                      "  " + Padded(NameText(r.Name.view()), 16) + Plain(r.Line.view());
    if (!r.Origin.empty()) {
        const std::string name = origins.NameOf(r.Origin.view());
        row += "  [" + Plain(name.empty() ? r.Origin.view() : name) + "]";
    }
    return row;
}

int ListHistory(const liner::WallFiles& files, const Options& o) {
    HistoryFile history;
    if (!history.OpenToRead(files.history)) {
        std::fprintf(stderr, "vexline-wall: %s\n", history.Problem().c_str());
        return Failed;
    }
    const size_t most = o.count == 0 ? static_cast<size_t>(-1) : static_cast<size_t>(o.count);
    const liner::WhichLines which = o.all ? liner::WhichLines::Intact : liner::WhichLines::Shown;
    std::vector<std::string> json;
    size_t listed = 0;
    for (uint32_t from = history.Count(); from >= 1 && listed < most;) {
        const std::vector<HistoryEntry> run =
            liner::LinesBackward(history, from, std::min<size_t>(1000, most - listed), which);
        if (run.empty()) break;
        for (const HistoryEntry& e : run) {
            if (o.json)
                json.push_back(liner::LineJson(liner::RecordEntry(e.record), &e, &origins));
            else
                std::printf("%s\n", HistoryRow(e).c_str());
        }
        listed += run.size();
        from = run.back().number - 1;
    }
    if (o.json) PrintJsonArray(json);
    if (history.DamagedSeen() > 0)
        std::fprintf(stderr, "vexline-wall: %u damaged lines left out\n", history.DamagedSeen());
    return Done;
}

int Show(const liner::WallFiles& files, const Options& o) {
    if (o.args.size() != 1) Usage("show needs the number of a line");
    const long n = Number(o.args[0]);
    HistoryFile history;
    history.OpenToRead(files.history);
    HistoryEntry e;
    if (n < 1 || !history.Read(static_cast<uint32_t>(n), e)) {
        std::fprintf(stderr, "vexline-wall: there is no line %ld\n", n);
        return NoSuchLine;
    }
    if (!e.intact) {
        std::fprintf(stderr, "vexline-wall: line %ld is damaged\n", n);
        return NoSuchLine;
    }
    if (o.json) {
        std::printf("%s\n", liner::LineJson(liner::RecordEntry(e.record), &e, &origins).c_str());
        return Done;
    }
    const liner::HistoryRecord& r = e.record;
    std::printf("Line:   %u\nSaved:  %s\nNode:   %u\nName:   %s\nText:   %s\n", e.number,
                liner::SavedIso(r).c_str(), r.Node, NameText(r.Name.view()).c_str(),
                Plain(r.Line.view()).c_str());
    std::string colors;
    for (char c : liner::RecordColors(r)) colors += std::to_string(int(c)) + " ";
    std::printf("Colors: %s\n", colors.c_str());
    if (!r.Origin.empty()) {
        const std::string name = origins.NameOf(r.Origin.view());
        std::printf("Origin: %s%s\nSerial: %08x\n", Plain(r.Origin.view()).c_str(),
                    name.empty() ? "" : (" (" + Plain(name) + ")").c_str(), r.MsgSerial);
    }
    if (r.Flags & liner::HistoryFoundOnWall)
        std::printf("Found:  on the wall, not in the history (saved before it, or elsewhere)\n");
    if (r.ModeratedUtc != 0) {
        liner::HistoryRecord when = r;
        when.SavedUtc = r.ModeratedUtc;
        std::printf("%s %s, %s\n", r.Flags & liner::HistoryRemoved ? "Removed:" : "Put back:",
                    Plain(r.ModeratedBy.view()).c_str(), liner::SavedIso(when).c_str());
    }
    return Done;
}

int Moderate(const liner::WallFiles& files, const Options& o, bool remove) {
    if (o.args.size() != 1) Usage(std::string(remove ? "remove" : "restore") + " needs a number");
    liner::Moderation m;
    m.number = static_cast<uint32_t>(Number(o.args[0]));
    m.remove = remove;
    m.by = Who(o);
    m.when = Now();
    const liner::StoreSaveResult r = liner::ModerateLine(files, m);
    switch (r.outcome) {
    case liner::StoreSaved::Written:
    case liner::StoreSaved::Unchanged:
        std::printf("Line %u %s.\n", m.number, remove ? "removed" : "put back");
        // A line of this BBS taken off is taken back from the echo too.
        if (remove) wallftn::RetractRemoved(files, o.dir, m.number, m.when);
        return Done;
    case liner::StoreSaved::NoSuchLine:
        std::fprintf(stderr, "vexline-wall: there is no line %u\n", m.number);
        return NoSuchLine;
    case liner::StoreSaved::Busy:
        std::fprintf(stderr, "vexline-wall: the wall is busy on another node\n");
        return Busy;
    default:
        std::fprintf(stderr, "vexline-wall: the wall or its history cannot be written: %s\n",
                     std::strerror(r.error));
        return Failed;
    }
}

int Export(const liner::WallFiles& files, const Options& o) {
    liner::ExportSettings s;
    if (o.html.empty() && o.jsonFile.empty()) liner::ReadExportSettings(files.exportSettings, s);
    if (!o.html.empty() || !o.jsonFile.empty()) {
        s.html = o.html;
        s.json = o.jsonFile;
    }
    if (o.historyLines >= 0) s.historyLines = static_cast<size_t>(o.historyLines);
    if (!o.title.empty()) s.title = o.title;
    if (s.html.empty() && s.json.empty())
        Usage("export needs --html FILE or --json FILE (or vexline-export.txt naming them)");
    std::string problem;
    if (!liner::WriteExport(files, s, std::time(nullptr), problem)) {
        std::fprintf(stderr, "vexline-wall: %s\n", problem.c_str());
        return Failed;
    }
    return Done;
}

// --- importing ---------------------------------------------------------------------

// A text of the file in CP437: UTF-8 when it is that (and not plain ASCII),
// else taken as CP437 already.
std::string ToCp437(const std::string& text) {
    bool utf8 = true, high = false;
    for (size_t at = 0; at < text.size();) {
        char32_t cp;
        high = high || static_cast<unsigned char>(text[at]) >= 0x80;
        if (!pc::NextUtf8(text, at, cp)) {
            utf8 = false;
            break;
        }
    }
    if (!utf8 || !high) return text;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char32_t cp;
        pc::NextUtf8(text, at, cp);
        uint8_t ch = '?';
        if (cp < 0x80)
            ch = static_cast<uint8_t>(cp);
        else if (!pc::UnicodeToCp437(cp, ch))
            ch = '?';
        out += static_cast<char>(ch);
    }
    return out;
}

// The text without its colour codes, and the colour of each character:
// |01..|15 set the colour of what follows, |00 and |16..|23 (black and the
// backgrounds, which the wall does not have) are dropped.
void SplitColours(const std::string& coded, std::string& text, std::string& colors) {
    uint8_t color = 7;
    for (size_t i = 0; i < coded.size(); ++i) {
        if (coded[i] == '|' && i + 2 < coded.size() && std::isdigit(coded[i + 1] & 0xFF) &&
            std::isdigit(coded[i + 2] & 0xFF)) {
            const int code = (coded[i + 1] - '0') * 10 + (coded[i + 2] - '0');
            if (code >= 1 && code <= 15) color = static_cast<uint8_t>(code);
            if (code <= 23) {
                i += 2;
                continue;
            }
        }
        text += coded[i];
        colors += static_cast<char>(color);
    }
}

// "2024-05-01T12:30:00+02:00", "2024-05-01 12:30", "2024-05-01"; false for
// anything else.
bool ParseTime(const std::string& t, liner::LineFacts& f) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, oh = 0, om = 0;
    char sign = 0;
    int n = std::sscanf(t.c_str(), "%4d-%2d-%2d%*[T ]%2d:%2d:%2d%c%2d:%2d", &y, &mo, &d, &h, &mi,
                        &s, &sign, &oh, &om);
    if (n < 3) return false;
    if (n == 5) n = std::sscanf(t.c_str(), "%4d-%2d-%2d%*[T ]%2d:%2d", &y, &mo, &d, &h, &mi);
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    if (sign == '+' || sign == '-' || sign == 'Z') {
        const int offset = sign == 'Z' ? 0 : (sign == '-' ? -1 : 1) * (oh * 60 + om);
        f.savedUtc = static_cast<int64_t>(timegm(&tm)) - int64_t(offset) * 60;
        f.utcOffset = static_cast<int16_t>(offset);
    } else {
        tm.tm_isdst = -1;
        const std::time_t at = mktime(&tm); // the local time of this machine
        f.savedUtc = at;
        f.utcOffset = LocalOffsetMinutes(at);
    }
    return true;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

int Import(const liner::WallFiles& files, const std::string& dir, const Options& o) {
    if (o.args.size() != 1) Usage("import needs a file");
    std::ifstream in(o.args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vexline-wall: %s: %s\n", o.args[0].c_str(), std::strerror(errno));
        return Failed;
    }
    const liner::WallRules rules = liner::LoadWallRules(dir);
    std::vector<liner::NewLine> lines;
    int skipped = 0, number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        std::vector<std::string> f = Fields(raw);
        liner::NewLine l;
        l.facts = Now();
        if (f.size() == 3) {
            if (f[0] != "-" && !ParseTime(f[0], l.facts)) {
                std::fprintf(stderr, "vexline-wall: line %d: not a time: %s\n", number,
                             f[0].c_str());
                ++skipped;
                continue;
            }
            f.erase(f.begin());
        }
        if (f.size() != 2 || f[0].empty()) {
            std::fprintf(stderr, "vexline-wall: line %d: not NAME<TAB>TEXT\n", number);
            ++skipped;
            continue;
        }
        std::string text, colors;
        SplitColours(ToCp437(f[1]), text, colors);
        const std::string name = liner::SafeNameText(ToCp437(f[0]));
        if (liner::NameBanned(rules, name)) {
            std::fprintf(stderr, "vexline-wall: line %d: the name is banned\n", number);
            ++skipped;
            continue;
        }
        if (!liner::RefusedWordIn(rules, text).empty()) {
            std::fprintf(stderr, "vexline-wall: line %d: it holds a refused word\n", number);
            ++skipped;
            continue;
        }
        if (text.empty()) {
            ++skipped;
            continue;
        }
        l.entry.Name = name;
        l.entry.Line = text;
        l.entry.Colors = colors;
        lines.push_back(l);
    }
    if (lines.empty()) {
        std::printf("No line imported (%d left out).\n", skipped);
        return Done;
    }
    const liner::StoreSaveResult r = liner::SaveEntries(files, lines);
    if (r.outcome == liner::StoreSaved::Busy) {
        std::fprintf(stderr, "vexline-wall: the wall is busy on another node\n");
        return Busy;
    }
    if (!r.Saved()) {
        std::fprintf(stderr, "vexline-wall: the wall cannot be written: %s\n",
                     std::strerror(r.error));
        return Failed;
    }
    std::printf("%zu lines imported, %d left out.\n", lines.size(), skipped);
    return Done;
}

void NoteToStderr(std::string_view text) {
    std::fprintf(stderr, "vexline-wall: %.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help") Help();
        if (a == "--version") {
            std::printf("vexline-wall (vexline %s)\n", VEX_VERSION);
            return Done;
        }
        if (a == "--dir")
            o.dir = value();
        else if (a == "--history" && o.command == "export")
            o.historyLines = Number(value());
        else if (a == "--history")
            o.history = true;
        else if (a == "--all")
            o.all = true;
        else if (a == "--json" && o.command == "export")
            o.jsonFile = value();
        else if (a == "--json")
            o.json = true;
        else if (a == "--count")
            o.count = Number(value());
        else if (a == "--by")
            o.by = value();
        else if (a == "--html")
            o.html = value();
        else if (a == "--title")
            o.title = value();
        else if (a == "--packets")
            o.packets = value();
        else if (a.size() > 1 && a[0] == '-')
            Usage("unknown option " + a);
        else if (o.command.empty())
            o.command = a;
        else
            o.args.push_back(a);
    }
    liner::StoreNote = NoteToStderr;
    const liner::WallFiles files = DoorFilesIn(o.dir);
    origins.Load(files.origins);
    if (o.command == "list") return o.history ? ListHistory(files, o) : ListWall(files, o);
    if (o.command == "show") return Show(files, o);
    if (o.command == "remove") return Moderate(files, o, true);
    if (o.command == "restore") return Moderate(files, o, false);
    if (o.command == "export") return Export(files, o);
    if (o.command == "import") return Import(files, o.dir, o);
    if (o.command == "import-ftn") return wallftn::ImportFtn(files, o.dir, o.packets, Now());
    if (o.command == "check-ftn") return wallftn::CheckFtn(o.dir);
    Usage(o.command.empty() ? "" : "unknown command " + o.command);
}
