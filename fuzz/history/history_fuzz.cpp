// A wall's history file of any bytes: it is read whole, searched both ways,
// and then a line is saved, which repairs what can be repaired. Whatever the
// file held, the save succeeds, the history afterwards opens without a
// problem and holds every line of the wall, and the web export of it holds
// no control character but the line ends of its own.
#include "fuzz/support/fuzzpc.h"
#include "records/history.h"
#include "records/linerstore.h"
#include "records/wallexport.h"
#include "records/wallsync.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A header of the right layout, so that the records behind it are read.
std::string SoundHeader() {
    liner::HistoryHeader h;
    std::memcpy(h.Magic, liner::HistoryMagic, sizeof h.Magic);
    h.Version = liner::HistoryVersion;
    h.PageSize = liner::HistoryPageSize;
    h.HeadSize = liner::HistoryHeadSize;
    h.RecordSize = liner::HistoryRecordSize;
    h.RecordsPerPage = liner::HistoryRecordsPerPage;
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200000) return 0;
    fuzz::FreshPc(true, true);
    liner::StoreNote = nullptr;
    liner::LinerStore = liner::LinerStoreRecord{};
    const std::string dir = fuzz::ScratchDir();
    const liner::WallFiles files = liner::WallFilesIn(dir);
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // Bit 0: a sound header in front; bit 1: the records are sealed, so
    // that their contents, not only their checks, get explored.
    if (data[0] & 1) bytes = SoundHeader() + bytes.substr(std::min<size_t>(bytes.size(), 64));
    if (data[0] & 2) {
        for (size_t at = liner::HistoryHeadSize; at + liner::HistoryRecordSize <= bytes.size();
             at += liner::HistoryRecordSize) {
            liner::HistoryRecord r;
            std::memcpy(static_cast<void*>(&r), bytes.data() + at, sizeof r);
            r.Kind = liner::HistoryLineKind;
            liner::SealRecord(r);
            std::memcpy(bytes.data() + at, &r, sizeof r);
        }
    }
    fuzz::RemoveFile("vexline.hst.damaged");
    fuzz::RemoveFile("vexline.dat");
    fuzz::PutFile("vexline.hst", bytes);

    {
        liner::HistoryFile h;
        h.OpenToRead(files.history);
        h.Read(1, h.Count());
        liner::LinesBackward(h, h.Count(), 13, liner::WhichLines::Shown);
        liner::LinesForward(h, 1, 13, liner::WhichLines::Intact);
    }
    liner::WallEntry e;
    e.Name = "Fuzz";
    e.Line = "a line";
    e.Colors = "\x0b\x0c";
    liner::LineFacts facts;
    facts.savedUtc = 1700000000;
    fuzz::Check(liner::SaveEntry(files, e, facts).Saved(), "the save failed");

    liner::HistoryFile after;
    fuzz::Check(after.OpenToRead(files.history) && after.Problem().empty(),
                "the history was not repaired");
    liner::LinerStoreRecord wall;
    const std::string dat = ReadAll(files.store);
    fuzz::Check(dat.size() == sizeof wall, "the wall is not whole");
    std::memcpy(static_cast<void*>(&wall), dat.data(), sizeof wall);
    for (uint32_t n : liner::NumberWall(after, wall).numbers)
        fuzz::Check(n != 0, "a line of the wall is not in the history");

    const liner::ExportedWall made = liner::MakeExport(wall, after, 20, "t", {});
    for (const std::string* s : {&made.html, &made.json})
        for (char c : *s)
            fuzz::Check(static_cast<unsigned char>(c) >= 32 || c == '\n',
                        "a control character in the export");
    return 0;
}
