// What the door tells an ANSI caller besides the wall: why a spent "Add a
// line" does nothing, that a line waits for another node's save, that it
// could not be saved (and is kept to be saved again), and where the cursor
// rests on the main screen.
#include "door_fixture.h"

#include "liner/leave.h"
#include "liner/notice.h"
#include "liner/wallsave.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
using termtest::Fake;

constexpr const char* Busy = "\xFE Your line could not be saved: the wall is busy on another node";

class CallerWords : public DoorTest {
  protected:
    void TearDown() override {
        ReleaseLock();
        whenCalled = nullptr;
        liner::StoreWaitStep = nullptr;
        DoorTest::TearDown();
    }

    // Another node in the middle of a save: it holds the wall's lock until
    // ReleaseLock.
    void HoldLock() {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            int fd = open((doorDir + "/vexline.lck").c_str(), O_RDWR | O_CREAT, 0666);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLKW, &fl) != 0) _exit(1);
            if (write(ready[1], "L", 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
    }
    void ReleaseLock() {
        if (holder <= 0) return;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = -1;
    }
    pid_t holder = -1;
};

// A second Enter on "Add a line" after the caller's line is on the wall.
TEST_F(CallerWords, ASpentAddALineSaysWhyItDoesNothing) {
    CallerTypes("\r\rHi\r\r");
    bool again = false;
    whenCalled = [&] {
        if (!again && Count(Fake.sent, ArtMark) == 2) {
            again = true;
            CallerTypes("\r\x1b");
        }
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    const size_t second = Fake.sent.rfind(ArtMark);
    const size_t told = Fake.sent.find(liner::SpentLineText, second);
    ASSERT_NE(told, std::string::npos);
    // On the prompt bar (row 22), nothing else opened.
    EXPECT_NE(Fake.sent.rfind("\x1b[22;1H", told), std::string::npos);
    EXPECT_EQ(Fake.sent.find("Sign with", second), std::string::npos);
    EXPECT_NE(Row(screenAtLastKey, 22).find(liner::SpentLineText), std::string::npos);
    EXPECT_EQ(StoreOnDisk().Lines[0].str(), "Hi");
}

// The cursor of a fresh main screen stands where every redraw of the menu
// leaves it, behind the last item, not inside the wall.
TEST_F(CallerWords, TheMainScreensCursorRestsBehindTheMenu) {
    CallerTypes(Right() + Left() + "\x1b");
    std::vector<std::pair<int, int>> atKeys; // the local cursor at every key read
    whenCalled = [&] {
        const pc::Registers& r = Fake.calls.back();
        if (pc::Hi(r.ax) == 0x02) atKeys.emplace_back(pc::WhereX(), pc::WhereY());
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    ASSERT_GE(atKeys.size(), 7u); // three keys of three bytes and one
    const std::pair<int, int> behindQuit{60 + 6, 20};
    EXPECT_EQ(atKeys[0], behindQuit) << "the first screen";
    EXPECT_EQ(atKeys[3], behindQuit) << "after Right";
    EXPECT_EQ(atKeys[6], behindQuit) << "after Left";
}

// Another node holds the wall for the whole wait: the caller reads that the
// line is being saved, then why it was not; the line stays, and the next
// Save puts it on the wall. The same for a caller without ANSI.
TEST_F(CallerWords, ALineTheBusyWallRefusedIsKeptAndSavedAgain) {
    const struct {
        const char* what;
        const char* graphics;
        std::string keys, again; // to the save; the second save
        const char* clear;       // the screen clear this caller gets
        const char* mainScreen;  // a text of the main screen
    } cases[] = {
        {"ANSI", "1", "\r\rHi there\r\r", "\r", "\x1b[2J", ArtMark},
        {"plain", "0", "anHi there\rs", "s", "\f", "[W]all history: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dorinfo.graphics = c.graphics;
        WriteStore(liner::LinerStoreRecord{});
        Fake = termtest::FakeFossilState{};
        HoldLock();
        liner::WatchCallerDuringStoreWaits(); // as the program's start does
        CallerTypes(c.keys);
        bool retried = false, left = false;
        whenCalled = [&] {
            if (!retried && Fake.sent.find(Busy) != std::string::npos && Fake.input.empty()) {
                retried = true;
                ReleaseLock();
                CallerTypes(c.again);
            }
            if (retried && !left && Count(Fake.sent, c.mainScreen) == 2) {
                left = true;
                CallerTypes("\x1b");
            }
        };
        EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
        ASSERT_TRUE(retried);
        const std::string& sent = Fake.sent;
        const size_t saving = sent.find(liner::SavingText);
        const size_t busy = sent.find(Busy);
        ASSERT_NE(saving, std::string::npos);
        EXPECT_LT(saving, busy);
        // The save choice again, on the same screen, the line still on it.
        const size_t choice = sent.find("ave the line", busy);
        ASSERT_NE(choice, std::string::npos);
        EXPECT_EQ(sent.substr(busy, choice - busy).find(c.clear), std::string::npos);
        const liner::LinerStoreRecord wall = StoreOnDisk();
        EXPECT_EQ(wall.Names[0].str(), "John Smith");
        EXPECT_EQ(wall.Lines[0].str(), "Hi there");
        EXPECT_EQ(wall.Colors[0].str(), std::string(8, '\x0B'));
        EXPECT_FALSE(liner::LineNotSaved());
        EXPECT_NE(sent.find(liner::AdvertLine1, sent.rfind(c.clear)), std::string::npos);
    }
}

// The spent line's word for a caller without ANSI: on a line of its own,
// the menu again below it.
TEST_F(CallerWords, APlainCallersSpentAddALineSaysWhyToo) {
    dorinfo.graphics = "0";
    CallerTypes("anHi\rs");
    bool again = false;
    whenCalled = [&] {
        if (!again && Count(Fake.sent, "[W]all history: ") == 2) {
            again = true;
            CallerTypes("a\x1b");
        }
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    const std::string told = std::string("[W]all history: Add a line\r\n") + liner::SpentLineText +
                             "\r\n[A]dd a line  [H]elp  [Q]uit  [W]all history: \r\n";
    EXPECT_NE(Fake.sent.find(told), std::string::npos);
    EXPECT_EQ(Count(Fake.sent, "Sign with [N]ame"), 1);
}

} // namespace
