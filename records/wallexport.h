// The wall on the web: a static HTML page of the wall and the newest lines
// of its history in the wall's true colours (the 16 PC colours as CSS,
// CP437 as Unicode, a monospaced font), and the same as JSON: for each line
// its time, name, origin, text and colours as runs. Both are written whole
// and replaced at once (a temporary file renamed over the old one), so a
// web server can serve them as they are at any moment.
//
// The door writes them after every save when vexline-export.txt next to
// the wall names the files:
//
//   html = /var/www/bbs/wall.html
//   json = /var/www/bbs/wall.json
//   history = 50              # lines of history below the wall (0: none)
//   title = The Wall of My BBS
//
// and vexline-wall export writes them on demand.
#pragma once
#include "records/history.h"
#include "records/linerstore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace liner {

struct ExportSettings {
    std::string html, json; // the files to write; empty: not that one
    size_t historyLines = 50;
    std::string title = "The Wall";
};

// Reads the settings; false when the file is missing or names no file.
bool ReadExportSettings(const std::string& path, ExportSettings& settings);

// How the lines look: the names' colour (the wall's Foreground).
class OriginBook;
struct ExportLook {
    uint8_t nameColor = 3;
    int64_t nowUtc = 0;                  // the time the export was made
    const OriginBook* origins = nullptr; // the names of the BBSes lines came from
};

struct ExportedWall {
    std::string html, json;
};

// The page and the JSON for a wall and the newest shown lines of its
// history (which may be empty).
ExportedWall MakeExport(const LinerStoreRecord& wall, HistoryFile& history, size_t historyLines,
                        const std::string& title, const ExportLook& look);

// Reads the wall and its history and writes the files the settings name.
// False, with problem set, when a file could not be written.
bool WriteExport(const WallFiles& files, const ExportSettings& settings, int64_t nowUtc,
                 std::string& problem);

// A CP437 text from outside as UTF-8, control characters shown as "?".
std::string ShownUtf8(std::string_view cp437);
// One line as the JSON export writes it: number, time, origin and the
// origin's BBS name as the book knows it (from its history record, when
// there is one), name, text, colour runs.
std::string LineJson(const WallEntry& entry, const HistoryEntry* line,
                     const OriginBook* origins = nullptr);

// The 16 PC colours as CSS colours, "#rrggbb".
extern const char* const PcColorCss[16];

} // namespace liner
