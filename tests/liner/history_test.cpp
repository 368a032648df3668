// The wall's history: its records and file, a history that is missing,
// empty or damaged (read as far as it can be, repaired by the next save),
// the wall kept in step with it, and the sysop's removals.
#include "records/history.h"
#include "records/linerstore.h"
#include "records/wallsync.h"
#include "tests/kit/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using liner::HistoryEntry;
using liner::HistoryFile;
using liner::HistoryRecord;
using liner::LinerStore;
using liner::LinerStoreRecord;
using liner::WallEntry;

WallEntry Entry(const std::string& name, const std::string& line, const std::string& colors = "") {
    WallEntry e;
    e.Name = name;
    e.Line = line;
    e.Colors = colors.empty() ? std::string(line.size(), '\x0B') : colors;
    return e;
}

liner::LineFacts At(int64_t utc, uint16_t node = 1) {
    liner::LineFacts f;
    f.savedUtc = utc;
    f.utcOffset = 60;
    f.node = node;
    return f;
}

class History : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};
    std::vector<std::string> notes;

    void SetUp() override {
        LinerStore = LinerStoreRecord{};
        liner::StoreNote = nullptr;
        noteSink = &notes;
        liner::StoreNote = [](std::string_view t) { noteSink->push_back(std::string(t)); };
    }
    void TearDown() override { liner::StoreNote = nullptr; }

    liner::WallFiles Files() const { return liner::WallFilesIn(dir.Path()); }
    std::string HistoryPath() const { return dir.File("vexline.hst"); }
    LinerStoreRecord Wall() const {
        LinerStoreRecord s;
        const std::string bytes = kittest::ReadBytes(dir.File("vexline.dat"));
        if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
        return s;
    }
    void WriteWall(const LinerStoreRecord& s) const {
        kittest::WriteBytes(dir.File("vexline.dat"), {reinterpret_cast<const char*>(&s), sizeof s});
    }
    std::vector<std::string> WallLines() const {
        std::vector<std::string> lines;
        const LinerStoreRecord w = Wall();
        for (int k = 0; k < liner::SlotCount && !w.Names[k].empty(); ++k)
            lines.push_back(w.Lines[k].str());
        return lines;
    }
    // The history's lines as "number:text", removed ones marked with "-".
    std::vector<std::string> HistoryLines() {
        HistoryFile h;
        EXPECT_TRUE(h.OpenToRead(HistoryPath())) << h.Problem();
        std::vector<std::string> lines;
        for (const HistoryEntry& e : h.Read(1, h.Count()))
            lines.push_back((e.record.Flags & liner::HistoryRemoved ? "-" : "") +
                            std::to_string(e.number) + ":" + e.record.Line.str());
        return lines;
    }
    void Save(const std::string& line, int64_t utc = 1000) {
        ASSERT_TRUE(liner::SaveEntry(Files(), Entry("Ann", line), At(utc)).Saved());
    }
    liner::StoreSaveResult Moderate(uint32_t number, bool remove) {
        liner::Moderation m;
        m.number = number;
        m.remove = remove;
        m.by = "Sarah Sysop";
        m.when = At(5000, 0);
        return liner::ModerateLine(Files(), m);
    }
    static inline std::vector<std::string>* noteSink = nullptr;
};

TEST_F(History, ARecordKeepsTheLineAndItsColoursAsTheWallDrawsThem) {
    const struct {
        const char* what;
        std::string colors; // the slot's colour string
        std::string kept;   // the colours the record gives back
    } cases[] = {
        {"one colour each", "\x01\x0F\x07", "\x01\x0F\x07"},
        {"a short colour string: the rest takes the colour before", "\x04",
         std::string("\x04\0\0", 3)},
        {"codes outside 1..15 are no colour", std::string("\x00\x10\xFF", 3), std::string(3, '\0')},
        {"colours past the line's end are not kept", "\x02\x03\x04\x05\x06", "\x02\x03\x04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WallEntry slot = Entry("Ann", "abc", c.colors);
        const HistoryRecord r = liner::MakeRecord(slot, At(1234567890, 7));
        EXPECT_TRUE(liner::RecordIntact(r));
        EXPECT_EQ(liner::RecordColors(r), c.kept);
        EXPECT_TRUE(liner::SameLine(slot, r));
        EXPECT_EQ(uint32_t(r.SavedUtc), 1234567890u);
        EXPECT_EQ(int(r.UtcOffset), 60);
        EXPECT_EQ(int(r.Node), 7);
        EXPECT_EQ(liner::RecordEntry(r).Line.str(), "abc");
    }
    // A different colour, name or text is another line.
    const HistoryRecord r = liner::MakeRecord(Entry("Ann", "abc", "\x01\x02\x03"), At(1));
    EXPECT_FALSE(liner::SameLine(Entry("Ann", "abc", "\x01\x02\x04"), r));
    EXPECT_FALSE(liner::SameLine(Entry("Bob", "abc", "\x01\x02\x03"), r));
    EXPECT_FALSE(liner::SameLine(Entry("Ann", "abd", "\x01\x02\x03"), r));
    // Any changed byte shows.
    HistoryRecord bent = r;
    bent.Line[1] = 'X';
    EXPECT_FALSE(liner::RecordIntact(bent));
}

TEST_F(History, TheFileGrowsAPageAtATimeAndKeepsUnderTwoHundredBytesALine) {
    for (int n = 1; n <= 43; ++n) {
        Save("line " + std::to_string(n), 1000 + n);
        const uintmax_t pages =
            (n + liner::HistoryRecordsPerPage - 1) / liner::HistoryRecordsPerPage;
        ASSERT_EQ(fs::file_size(HistoryPath()), pages * liner::HistoryPageSize) << n;
    }
    HistoryFile h;
    ASSERT_TRUE(h.OpenToRead(HistoryPath()));
    ASSERT_EQ(h.Count(), 43u);
    const std::vector<HistoryEntry> all = h.Read(1, 43);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].intact);
        EXPECT_EQ(all[i].number, i + 1);
        EXPECT_EQ(all[i].record.Line.str(), "line " + std::to_string(i + 1));
    }
    // Message ids are unique and rise with every line, also within a second.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_GT(uint32_t(all[i].record.MsgSerial), uint32_t(all[i - 1].record.MsgSerial));
    // At scale a line costs its record and its share of a page head.
    EXPECT_LE(double(liner::HistoryPageSize) / liner::HistoryRecordsPerPage, 200.0);
    // The wall shows the newest 13, in the order they were saved.
    std::vector<std::string> newest;
    for (int n = 31; n <= 43; ++n) newest.push_back("line " + std::to_string(n));
    EXPECT_EQ(WallLines(), newest);
}

TEST_F(History, AWallWithoutAHistoryGoesIntoItAtTheFirstSaveAndKeepsItsBytes) {
    LinerStoreRecord old;
    for (int k = 0; k < 13; ++k) {
        old.Names[k] = "Old" + std::to_string(k);
        old.Lines[k] = "before " + std::to_string(k);
        old.Colors[k] = "\x09\x0A";
    }
    WriteWall(old);
    LinerStoreRecord expected = old;
    liner::PlaceEntry(expected, Entry("Ann", "new"));
    Save("new");
    EXPECT_EQ(kittest::ReadBytes(dir.File("vexline.dat")),
              std::string(reinterpret_cast<const char*>(&expected), sizeof expected));
    const std::vector<std::string> h = HistoryLines();
    ASSERT_EQ(h.size(), 14u);
    EXPECT_EQ(h.front(), "1:before 0");
    EXPECT_EQ(h[12], "13:before 12");
    EXPECT_EQ(h.back(), "14:new");
    HistoryFile file;
    file.OpenToRead(HistoryPath());
    HistoryEntry e;
    ASSERT_TRUE(file.Read(1, e));
    EXPECT_TRUE(e.record.Flags & liner::HistoryFoundOnWall);
    ASSERT_TRUE(file.Read(14, e));
    EXPECT_FALSE(e.record.Flags & liner::HistoryFoundOnWall);
    // A line another program put on the wall meanwhile is found there too.
    LinerStoreRecord w = Wall();
    liner::PlaceEntry(w, Entry("Other", "from an old door"));
    WriteWall(w);
    Save("mine");
    const std::vector<std::string> after = HistoryLines();
    ASSERT_EQ(after.size(), 16u);
    EXPECT_EQ(after[14], "15:from an old door");
    EXPECT_EQ(after[15], "16:mine");
}

TEST_F(History, AMissingEmptyOrDamagedHistoryIsReadAsFarAsItGoesAndRepairedByTheNextSave) {
    // Ten lines to damage in different ways.
    auto fresh = [&] {
        fs::remove(HistoryPath());
        fs::remove(dir.File("vexline.dat"));
        LinerStore = LinerStoreRecord{};
        for (int n = 1; n <= 10; ++n) Save("line " + std::to_string(n), 1000 + n);
    };
    auto bytes = [&] { return kittest::ReadBytes(HistoryPath()); };
    const int64_t record3 = liner::HistoryHeadSize + 2 * liner::HistoryRecordSize;
    const struct {
        const char* what;
        std::function<void()> damage;
        uint32_t count;       // lines read before the next save
        std::string problem;  // in the reader's problem, "" for none
        uint32_t damaged;     // damaged lines read
        std::string repaired; // in the save's note
    } cases[] = {
        {"missing", [&] { fs::remove(HistoryPath()); }, 0, "", 0, ""},
        {"empty", [&] { kittest::WriteBytes(HistoryPath(), ""); }, 0, "", 0, ""},
        {"a record with a changed byte",
         [&] {
             std::string b = bytes();
             b[record3 + 30] ^= 0x20;
             kittest::WriteBytes(HistoryPath(), b);
         },
         10, "", 1, ""},
        {"the header damaged",
         [&] {
             std::string b = bytes();
             b[20] ^= 1;
             kittest::WriteBytes(HistoryPath(), b);
         },
         10, "header is damaged", 0, "header written anew"},
        {"cut in the middle of a record", [&] { fs::resize_file(HistoryPath(), record3 + 100); }, 2,
         "", 0, "page cut short"},
        {"not a history at all", [&] { kittest::WriteBytes(HistoryPath(), "hello, world"); }, 0,
         "not a wall history", 0, "set aside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.damage();
        HistoryFile h;
        h.OpenToRead(HistoryPath());
        EXPECT_EQ(h.Count(), c.count);
        if (c.problem.empty())
            EXPECT_EQ(h.Problem(), "");
        else
            EXPECT_NE(h.Problem().find(c.problem), std::string::npos) << h.Problem();
        h.Read(1, h.Count());
        EXPECT_EQ(h.DamagedSeen(), c.damaged);

        // The wall still saves; the history takes the new line and every
        // line of the wall it lacks.
        notes.clear();
        Save("after", 2000);
        EXPECT_EQ(WallLines().back(), "after");
        if (!c.repaired.empty()) {
            ASSERT_FALSE(notes.empty());
            EXPECT_NE(notes.front().find(c.repaired), std::string::npos) << notes.front();
        }
        HistoryFile again;
        ASSERT_TRUE(again.OpenToRead(HistoryPath()));
        EXPECT_EQ(again.Problem(), "");
        EXPECT_EQ(fs::file_size(HistoryPath()) % liner::HistoryPageSize, 0u);
        liner::NumberedWall w = liner::NumberWall(again, Wall());
        for (uint32_t n : w.numbers) EXPECT_NE(n, 0u) << "a wall line is not in the history";
    }
    EXPECT_TRUE(fs::exists(HistoryPath() + ".damaged"));
}

TEST_F(History, ARemovedLineLeavesTheWallAndTheNextNewestFillsItsPlace) {
    for (int n = 1; n <= 15; ++n) Save("line " + std::to_string(n), 1000 + n);
    // Lines 3..15 are on the wall; take 9 off.
    ASSERT_EQ(Moderate(9, true).outcome, liner::StoreSaved::Written);
    std::vector<std::string> want;
    for (int n = 2; n <= 15; ++n)
        if (n != 9) want.push_back("line " + std::to_string(n));
    EXPECT_EQ(WallLines(), want);
    HistoryFile h;
    h.OpenToRead(HistoryPath());
    HistoryEntry e;
    ASSERT_TRUE(h.Read(9, e));
    EXPECT_TRUE(e.record.Flags & liner::HistoryRemoved);
    EXPECT_EQ(e.record.ModeratedBy.str(), "Sarah Sysop");
    EXPECT_EQ(uint32_t(e.record.ModeratedUtc), 5000u);
    for (const HistoryEntry& s : liner::ShownBackward(h, h.Count(), 20)) EXPECT_NE(s.number, 9u);

    // A line below the wall leaves no gap to fill: the wall stays.
    ASSERT_EQ(Moderate(1, true).outcome, liner::StoreSaved::Unchanged);
    EXPECT_EQ(WallLines(), want);
    // Put back, line 9 returns to its place and the oldest goes.
    ASSERT_EQ(Moderate(9, false).outcome, liner::StoreSaved::Written);
    want.clear();
    for (int n = 3; n <= 15; ++n) want.push_back("line " + std::to_string(n));
    EXPECT_EQ(WallLines(), want);
    // Line 1 put back is older than the whole wall: it stays below.
    ASSERT_EQ(Moderate(1, false).outcome, liner::StoreSaved::Unchanged);
    EXPECT_EQ(WallLines(), want);
    EXPECT_EQ(Moderate(99, true).outcome, liner::StoreSaved::NoSuchLine);
    EXPECT_EQ(HistoryLines().size(), 15u);
}

TEST_F(History, EverySaveRewritesTheWebExportTheSettingsName) {
    const std::string html = dir.File("web/wall.html"), json = dir.File("web/wall.json");
    fs::create_directories(dir.File("web"));
    kittest::WriteBytes(dir.File("vexline-export.txt"), "# the web server's files\nhtml = " + html +
                                                            "\njson=" + json +
                                                            "\nhistory = 1\ntitle = Our Wall\n");
    Save("first");
    Save("second & <more>");
    const std::string page = kittest::ReadBytes(html);
    EXPECT_NE(page.find("<title>Our Wall</title>"), std::string::npos);
    EXPECT_NE(page.find("second &amp; &lt;more&gt;"), std::string::npos);
    EXPECT_NE(kittest::ReadBytes(json).find("\"text\":\"second & <more>\""), std::string::npos);
    // A removal changes the wall: the page follows.
    ASSERT_TRUE(Moderate(2, true).Saved());
    EXPECT_EQ(kittest::ReadBytes(html).find("second"), std::string::npos);
    // A file that cannot be written is named; the wall is saved all the same.
    kittest::WriteBytes(dir.File("vexline-export.txt"), "html = " + dir.File("none/x.html") + "\n");
    notes.clear();
    Save("third");
    EXPECT_EQ(WallLines().back(), "third");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Export: "), std::string::npos) << notes[0];
}

TEST_F(History, AWallTheSysopClearedStaysClear) {
    for (int n = 1; n <= 5; ++n) Save("line " + std::to_string(n), 1000 + n);
    WriteWall(LinerStoreRecord{});
    Save("fresh start");
    EXPECT_EQ(WallLines(), std::vector<std::string>{"fresh start"});
    EXPECT_EQ(HistoryLines().back(), "6:fresh start");
}

} // namespace
