// A save of the wall and its history killed at each of its steps: both files
// stay whole and every line on the wall is in the history, and the next save
// completes what the killed one began.
#include "records/history.h"
#include "records/linerstore.h"
#include "records/wallsync.h"
#include "tests/kit/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using liner::StoreStep;

liner::WallEntry Entry(const std::string& line) {
    liner::WallEntry e;
    e.Name = "Ann";
    e.Line = line;
    e.Colors = std::string(line.size(), '\x0C');
    return e;
}

StoreStep killAt;
void KillHere(StoreStep step) {
    if (step == killAt) raise(SIGKILL);
}

class HistoryKill : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};

    void SetUp() override { liner::StoreNote = nullptr; }
    liner::WallFiles Files() const { return liner::WallFilesIn(dir.Path()); }

    std::vector<std::string> WallLines() const {
        const std::string bytes = kittest::ReadBytes(dir.File("vexline.dat"));
        EXPECT_EQ(bytes.size(), sizeof(liner::LinerStoreRecord)) << "the wall is not whole";
        liner::LinerStoreRecord w;
        std::memcpy(static_cast<void*>(&w), bytes.data(), std::min(bytes.size(), sizeof w));
        std::vector<std::string> lines;
        for (int k = 0; k < liner::SlotCount && !w.Names[k].empty(); ++k)
            lines.push_back(w.Lines[k].str());
        return lines;
    }
    // The history is whole, and it holds every line of the wall.
    void ExpectConsistent() {
        liner::HistoryFile h;
        ASSERT_TRUE(h.OpenToRead(dir.File("vexline.hst"))) << h.Problem();
        EXPECT_EQ(h.Problem(), "");
        for (const liner::HistoryEntry& e : h.Read(1, h.Count()))
            EXPECT_TRUE(e.intact) << "line " << e.number << " damaged";
        liner::LinerStoreRecord w;
        const std::string bytes = kittest::ReadBytes(dir.File("vexline.dat"));
        ASSERT_EQ(bytes.size(), sizeof w);
        std::memcpy(static_cast<void*>(&w), bytes.data(), sizeof w);
        const liner::NumberedWall numbered = liner::NumberWall(h, w);
        for (size_t k = 0; k < numbered.numbers.size(); ++k)
            EXPECT_NE(numbered.numbers[k], 0u) << "slot " << k + 1 << " is not in the history";
    }
    int TimesInHistory(const std::string& line) {
        liner::HistoryFile h;
        h.OpenToRead(dir.File("vexline.hst"));
        int n = 0;
        for (const liner::HistoryEntry& e : h.Read(1, h.Count())) n += e.record.Line.str() == line;
        return n;
    }
    // Runs the save in a child that is killed at the step.
    void KilledAt(StoreStep step, const std::function<void()>& save) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            killAt = step;
            liner::StoreStepHook = KillHere;
            save();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed";
    }
    void Add(const std::string& line) {
        liner::LineFacts f;
        f.savedUtc = 1700000000;
        liner::SaveEntry(Files(), Entry(line), f);
    }
};

TEST_F(HistoryKill, ASaveKilledAtAnyStepLeavesBothWholeAndTheNextSaveCompletesIt) {
    const struct {
        StoreStep step;
        bool inHistory; // the killed line is in the history (and then reaches the wall)
    } cases[] = {
        {StoreStep::Locked, false},
        {StoreStep::HistoryWritten, true},
        {StoreStep::HistoryOnItsWay, true},
        {StoreStep::WallWritten, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        fs::remove(dir.File("vexline.dat"));
        fs::remove(dir.File("vexline.hst"));
        liner::LinerStore = liner::LinerStoreRecord{};
        for (int n = 1; n <= 14; ++n) Add("line " + std::to_string(n));
        KilledAt(c.step, [this] { Add("killed"); });
        ExpectConsistent();
        const std::vector<std::string> wall = WallLines();
        EXPECT_EQ(std::count(wall.begin(), wall.end(), "killed"),
                  c.step == StoreStep::WallWritten ? 1 : 0);

        Add("next");
        ExpectConsistent();
        const std::vector<std::string> after = WallLines();
        EXPECT_EQ(after.back(), "next");
        EXPECT_EQ(std::count(after.begin(), after.end(), "killed"), c.inHistory ? 1 : 0);
        EXPECT_EQ(TimesInHistory("killed"), c.inHistory ? 1 : 0);
        EXPECT_EQ(after.size(), 13u);
    }
}

TEST_F(HistoryKill, ARemovalKilledBeforeItsWallIsCompletedByTheNextSave) {
    for (int n = 1; n <= 14; ++n) Add("line " + std::to_string(n));
    for (StoreStep step : {StoreStep::HistoryWritten, StoreStep::HistoryOnItsWay}) {
        SCOPED_TRACE(static_cast<int>(step));
        const std::vector<std::string> before = WallLines();
        const std::string victim = before[5];
        KilledAt(step, [this, victim] {
            liner::HistoryFile h;
            h.OpenToRead(dir.File("vexline.hst"));
            liner::Moderation m;
            for (const liner::HistoryEntry& e : h.Read(1, h.Count()))
                if (e.record.Line.str() == victim) m.number = e.number;
            m.by = "Sysop";
            liner::ModerateLine(Files(), m);
        });
        ExpectConsistent();
        EXPECT_EQ(WallLines(), before) << "the wall changed without its save";
        Add("after " + victim);
        ExpectConsistent();
        const std::vector<std::string> after = WallLines();
        EXPECT_EQ(std::count(after.begin(), after.end(), victim), 0) << victim;
        EXPECT_EQ(after.back(), "after " + victim);
        EXPECT_EQ(after.size(), 13u);
    }
}

} // namespace
