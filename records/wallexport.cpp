#include "records/wallexport.h"

#include "platform/files/wholefile.h"
#include "platform/pc/cp437.h"
#include "records/doorfiles.h"
#include "records/originbook.h"
#include "records/safetext.h"
#include "records/wallline.h"
#include "records/wallsync.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace liner {

const char* const PcColorCss[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

namespace {

std::string Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

std::string Utf8(std::string_view cp437) {
    return ShownUtf8(cp437);
}

std::string HtmlText(std::string_view cp437) {
    std::string out;
    for (char c : Utf8(cp437)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string IsoUtc(int64_t utc) {
    HistoryRecord r;
    r.SavedUtc = static_cast<uint32_t>(utc < 0 ? 0 : utc);
    return SavedIso(r);
}

// A shown line: its texts and, when the history has it, its record.
struct Shown {
    WallEntry entry;
    const HistoryEntry* line = nullptr;
};

std::vector<ColorRun> Runs(const WallEntry& e) {
    uint8_t last = 7;
    return LineRuns(SafeLineText(e.Line.view()), e.Colors.view(), HistoryLineLength, last);
}

// The BBS a line came from, "" for a line of this BBS.
std::string OriginName(const HistoryEntry* line, const OriginBook* origins) {
    if (!line || line->record.Origin.empty()) return "";
    const std::string name = origins ? origins->NameOf(line->record.Origin.view()) : "";
    return name.empty() ? line->record.Origin.str() : name;
}

std::string HtmlRow(const Shown& s, const ExportLook& look, bool withTime) {
    const uint8_t nameColor = look.nameColor;
    std::string row = "<div class=\"l\">";
    if (withTime)
        row += "<span class=\"t\">" + (s.line ? SavedTime(s.line->record) : std::string(16, ' ')) +
               "</span> ";
    const std::string name = SafeNameText(s.entry.Name.view());
    std::string plainName;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\x0B' && i + 3 < name.size()) {
            i += 3; // an embedded colour code takes no room
            continue;
        }
        plainName += name[i];
    }
    row +=
        "<span class=\"c" + std::to_string(nameColor) + " n\">" + HtmlText(plainName) + "</span> ";
    for (const ColorRun& run : Runs(s.entry))
        row +=
            "<span class=\"c" + std::to_string(run.color) + "\">" + HtmlText(run.text) + "</span>";
    if (const std::string origin = OriginName(s.line, look.origins); !origin.empty())
        row += " <span class=\"o\">[" + HtmlText(SafeLineText(origin)) + "]</span>";
    return row + "</div>\n";
}

std::string JsonLine(const Shown& s, const ExportLook& look) {
    return LineJson(s.entry, s.line, look.origins);
}

} // namespace

std::string ShownUtf8(std::string_view cp437) {
    std::string out;
    for (char c : SafeLineText(cp437))
        pc::AppendUtf8(out, c == ' ' ? U' ' : pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string LineJson(const WallEntry& entry, const HistoryEntry* line, const OriginBook* origins) {
    const Shown s{entry, line};
    std::string j = "{";
    if (s.line) {
        const HistoryRecord& r = s.line->record;
        j += "\"number\":" + std::to_string(s.line->number) +
             ",\"time\":" + JsonString(SavedIso(r)) +
             ",\"origin\":" + JsonString(r.Origin.empty() ? "" : Utf8(r.Origin.view())) +
             ",\"bbs\":" + JsonString(Utf8(OriginName(s.line, origins))) +
             ",\"node\":" + std::to_string(r.Node) +
             ",\"removed\":" + (r.Flags & HistoryRemoved ? "true" : "false") + ",";
    } else {
        j += "\"number\":null,\"time\":null,\"origin\":\"\",\"bbs\":\"\",";
    }
    j += "\"name\":" + JsonString(Utf8(s.entry.Name.view())) +
         ",\"text\":" + JsonString(Utf8(s.entry.Line.view())) + ",\"runs\":[";
    bool first = true;
    for (const ColorRun& run : Runs(s.entry)) {
        if (!first) j += ",";
        first = false;
        j += "{\"color\":" + std::to_string(run.color) + ",\"css\":\"" + PcColorCss[run.color] +
             "\",\"text\":" + JsonString(Utf8(run.text)) + "}";
    }
    return j + "]}";
}

namespace {

std::string Css() {
    std::string css = "body{background:#000;color:#aaa;margin:1em}"
                      ".w{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Courier New\","
                      "monospace;font-size:16px;line-height:20px}.l{white-space:pre}"
                      "h1,h2{font-family:sans-serif;color:#55ffff;font-weight:normal}"
                      ".t{color:#555555}.o{color:#aa00aa}.n{display:inline-block;min-width:16ch}";
    for (int c = 0; c < 16; ++c) css += ".c" + std::to_string(c) + "{color:" + PcColorCss[c] + "}";
    return css;
}

} // namespace

bool ReadExportSettings(const std::string& path, ExportSettings& settings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
        if (key == "html") settings.html = value;
        if (key == "json") settings.json = value;
        if (key == "title") settings.title = value;
        if (key == "history") settings.historyLines = std::strtoul(value.c_str(), nullptr, 10);
    }
    return !settings.html.empty() || !settings.json.empty();
}

ExportedWall MakeExport(const LinerStoreRecord& wall, HistoryFile& history, size_t historyLines,
                        const std::string& title, const ExportLook& look) {
    const NumberedWall numbered = NumberWall(history, wall);
    std::vector<HistoryEntry> onWall;
    for (uint32_t n : numbered.numbers) {
        HistoryEntry e;
        onWall.push_back(n != 0 && history.Read(n, e) ? e : HistoryEntry{});
    }
    std::vector<Shown> wallLines;
    for (size_t k = 0; k < numbered.numbers.size(); ++k)
        wallLines.push_back({SlotEntry(wall, static_cast<int>(k) + 1),
                             onWall[k].number != 0 ? &onWall[k] : nullptr});
    const std::vector<HistoryEntry> newest = ShownBackward(history, history.Count(), historyLines);
    std::vector<Shown> historyShown;
    for (const HistoryEntry& e : newest) historyShown.push_back({RecordEntry(e.record), &e});

    ExportedWall out;
    const std::string htmlTitle = HtmlText(title);
    out.html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"generator\" content=\"vexline\"><title>" +
               htmlTitle + "</title><style>" + Css() + "</style></head><body>\n<h1>" + htmlTitle +
               "</h1>\n<div class=\"w\" id=\"wall\">\n";
    for (const Shown& s : wallLines) out.html += HtmlRow(s, look, false);
    out.html += "</div>\n";
    if (!historyShown.empty()) {
        out.html += "<h2>Earlier lines</h2>\n<div class=\"w\" id=\"history\">\n";
        for (const Shown& s : historyShown) out.html += HtmlRow(s, look, true);
        out.html += "</div>\n";
    }
    out.html += "<p class=\"t\">As of " + IsoUtc(look.nowUtc) + "</p>\n</body></html>\n";

    out.json = "{\"title\":" + JsonString(Utf8(title)) +
               ",\"generated\":" + JsonString(IsoUtc(look.nowUtc)) + ",\"wall\":[";
    for (size_t i = 0; i < wallLines.size(); ++i)
        out.json += (i ? ",\n" : "\n") + JsonLine(wallLines[i], look);
    out.json += "],\"history\":[";
    for (size_t i = 0; i < historyShown.size(); ++i)
        out.json += (i ? ",\n" : "\n") + JsonLine(historyShown[i], look);
    out.json += "]}\n";
    return out;
}

bool WriteExport(const WallFiles& files, const ExportSettings& settings, int64_t nowUtc,
                 std::string& problem) {
    LinerStoreRecord wall;
    if (!pc::ReadWholeFile(files.store, &wall, sizeof wall)) wall = LinerStoreRecord{};
    HistoryFile history;
    history.OpenToRead(files.history);
    OriginBook origins;
    origins.Load(files.origins);
    ExportLook look;
    look.nowUtc = nowUtc;
    look.origins = &origins;
    ConfigRecord config;
    const std::string dir = files.store.substr(0, files.store.rfind('/') + 1);
    if (pc::ReadWholeFile(dir + ConfigFileName, &config, sizeof config))
        look.nameColor = static_cast<uint8_t>(config.Foreground & 0x0F);
    const ExportedWall made =
        MakeExport(wall, history, settings.historyLines, settings.title, look);
    bool ok = true;
    for (const auto& [path, text] :
         {std::pair{settings.html, made.html}, {settings.json, made.json}}) {
        if (path.empty()) continue;
        if (!pc::ReplaceWholeFile(path, text.data(), text.size())) {
            problem += (problem.empty() ? "" : "; ") + path + ": " + std::strerror(errno);
            ok = false;
        }
    }
    return ok;
}

} // namespace liner
