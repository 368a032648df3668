// The real door and the files it shares with other nodes and the sysop: a
// wall whose lock another node keeps, a full disk, and saves and reads as
// root and as another user (owner and mode kept, a symbolic link's target
// updated, a read-only directory with a writable wall, files the door may
// only read).
#include "tests/e2e/doorprocess.h"

#include "liner/leave.h"
#include "liner/notice.h"
#include "platform/runtime/runtime.h"
#include "records/linerstore.h"
#include "tests/platform/lock_holder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
const std::vector<std::string> AsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

liner::LinerStoreRecord WallIn(const std::string& path) {
    liner::LinerStoreRecord s;
    std::string bytes = ReadFile(path);
    if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
    return s;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// The caller adds the line "Hi" signed with the name; true when the door
// reached the save choice and the save was chosen.
bool AddLine(Caller& caller) {
    caller.Send("\r");
    if (!caller.ReadUntil("Sign with handle")) return false;
    caller.Send("\r");
    if (!caller.ReadUntil("Enter to save line")) return false;
    caller.Send("Hi\r");
    if (!caller.ReadUntil("Save the line")) return false;
    caller.Send("\r");
    return true;
}

// Leaves with Esc at the main menu; the closing lines the caller received.
std::string Leave(Caller& caller, DoorRun& run, int& code) {
    const size_t mark = caller.Mark();
    caller.Send("\x1b");
    EXPECT_TRUE(caller.ReadToEnd());
    code = WaitExit(run);
    return caller.Received().substr(mark);
}

// The main screen drawn to its end on a wall of wallLines lines.
std::function<bool(const ScreenRows&)> MainScreen(int wallLines) {
    return [wallLines](const ScreenRows& s) { return MainScreenDrawn(s, wallLines); };
}

class DoorFiles : public ::testing::Test {
  protected:
    DoorSite site;
    std::string Dat() const { return site.DoorDir() + "/vexline.dat"; }
};

TEST_F(DoorFiles, AHeldLockNeitherFreezesTheStartNorLosesALineSilently) {
    std::string node = site.MakeNode("node1", {"--name", "Ann Caller"});
    {
        // A first caller makes the wall.
        DoorRun first = StartDoor(site, node);
        Caller c(first.caller);
        ASSERT_TRUE(c.ReadUntil(ArtMark));
        int code = 0;
        Leave(c, first, code);
    }
    const std::string before = ReadFile(Dat());
    ASSERT_EQ(before.size(), sizeof(liner::LinerStoreRecord));
    LockHolder other(site.DoorDir() + "/vexline.lck");
    ASSERT_TRUE(other.Held());

    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark, 5000)) << "the start waited for the lock";
    ASSERT_TRUE(AddLine(caller));
    const size_t saved = caller.Mark();
    const std::string told = "\xFE Your line could not be saved: the wall is busy on another node";
    EXPECT_TRUE(caller.ReadUntil(told, liner::StoreLockWaitMs + 5000));
    EXPECT_LT(caller.Received().find(liner::SavingText, saved), caller.Received().find(told));
    // Back at the save choice, the line kept; the caller gives up with Esc.
    ASSERT_TRUE(caller.ReadUntilAfter(caller.Mark(), "Save the line"));
    int code = -1;
    const std::string farewell = Leave(caller, run, code);
    EXPECT_EQ(code, pc::ExitNormal);
    EXPECT_NE(farewell.find(liner::NotSavedLine), std::string::npos) << "[" << farewell << "]";
    EXPECT_EQ(farewell.find(liner::AdvertLine1), std::string::npos) << farewell;
    EXPECT_EQ(ReadFile(Dat()), before);
    EXPECT_NE(ReadFile(run.dump + ".end").size(), 0u);
}

TEST_F(DoorFiles, AHeldLockDoesNotHideACallerWhoHangsUp) {
    std::string node = site.MakeNode("node1");
    LockHolder other(site.DoorDir() + "/vexline.lck");
    ASSERT_TRUE(other.Held());
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark, 5000));
    ASSERT_TRUE(AddLine(caller));
    ASSERT_TRUE(WaitUntilDoorHasOpen(run, site.DoorDir() + "/vexline.lck"));
    caller.HangUp(); // while the save waits for the lock
    EXPECT_EQ(WaitExit(run, 5000), pc::ExitCarrierLost);
}

TEST_F(DoorFiles, AFullDiskIsToldAndTheOldWallKept) {
    if (geteuid() != 0) GTEST_SKIP() << "a full disk needs a small tmpfs, which only root mounts";
    const std::string full = site.Root() + "/full";
    fs::create_directories(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    // The wall lives on the full disk, through a link from the door directory.
    std::string node = site.MakeNode("node1", {"--name", "Ann Caller"});
    {
        std::ofstream(full + "/wall.dat", std::ios::binary) << std::string(4524, '\0');
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    fs::create_symlink(full + "/wall.dat", Dat());
    const std::string before = ReadFile(Dat());

    DoorRun run = StartDoor(site, node, "1", {"WK_DEBUG=ON"});
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark));
    ASSERT_TRUE(AddLine(caller));
    EXPECT_TRUE(caller.ReadUntil("\xFE Your line could not be saved: no space left on device"));
    ASSERT_TRUE(caller.ReadUntilAfter(caller.Mark(), "Save the line")); // the line kept
    int code = -1;
    const std::string farewell = Leave(caller, run, code);
    EXPECT_EQ(code, pc::ExitNormal);
    EXPECT_NE(farewell.find(liner::NotSavedLine), std::string::npos);
    EXPECT_EQ(farewell.find(liner::AdvertLine1), std::string::npos);
    EXPECT_EQ(ReadFile(Dat()), before);
    EXPECT_TRUE(fs::is_symlink(Dat()));
    EXPECT_NE(ReadFile(site.DoorDir() + "/DEBUG001.WKD")
                  .find("Wall not saved: Your line could not be saved: no space left on device"),
              std::string::npos);
    for (const auto& e : fs::directory_iterator(full))
        EXPECT_TRUE(e.path().filename() == "wall.dat" || e.path().filename() == "filler")
            << e.path();
}

// The history next to the wall: one that cannot be written (a directory in
// its place) or that is damaged never stops the door; the line goes onto
// the wall, the debug log names the trouble, and a damaged history is
// repaired by the save.
TEST_F(DoorFiles, ABrokenHistoryNeverStopsTheDoorAndIsNamedInTheDebugLog) {
    const std::string history = site.DoorDir() + "/vexline.hst";
    const struct {
        const char* what;
        std::function<void()> breakIt;
        const char* logged;
    } cases[] = {
        {"a directory where the history goes", [&] { fs::create_directories(history); },
         "cannot be written"},
        {"not a history", [&] { std::ofstream(history, std::ios::binary) << "junk"; }, "set aside"},
        {"its header damaged",
         [&] {
             // The layout right, its check value not.
             std::string page(4096, '\0');
             page.replace(0, 18, std::string("VEXHIST\x1A\x01\0\0\x10\x40\0\xC0\0\x15\0", 18));
             std::ofstream(history, std::ios::binary) << page;
         },
         "header written anew"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(history);
        fs::remove(history + ".damaged");
        fs::remove(site.DoorDir() + "/DEBUG001.WKD");
        c.breakIt();
        std::string node = site.MakeNode("node" + std::to_string(++n), {"--name", "Ann Caller"});
        DoorRun run = StartDoor(site, node, "1", {"WK_DEBUG=ON"});
        Caller caller(run.caller);
        ASSERT_TRUE(caller.ReadUntil(ArtMark));
        const size_t mark = caller.Mark();
        ASSERT_TRUE(AddLine(caller));
        // The main screen again, the wall one line longer.
        EXPECT_TRUE(caller.ReadUntilScreen(MainScreen(n), 10000, mark));
        int code = -1;
        Leave(caller, run, code);
        EXPECT_EQ(code, pc::ExitNormal);
        const liner::LinerStoreRecord wall = WallIn(Dat());
        int k = 0;
        while (k + 1 < liner::SlotCount && !wall.Names[k + 1].empty()) ++k;
        EXPECT_EQ(wall.Lines[k].str(), "Hi");
        const std::string log = ReadFile(site.DoorDir() + "/DEBUG001.WKD");
        EXPECT_NE(log.find("History: "), std::string::npos);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// Who owns what, and who runs the door.
struct FileCase {
    const char* what;
    bool asNobody;      // the door runs as nobody (else as root)
    bool throughLink;   // vexline.dat is a link to ../shared/wall.dat
    uid_t wallOwner;    // of the wall file
    gid_t wallGroup;    //
    mode_t wallMode;    //
    uid_t doorDirOwner; // of the door directory
    mode_t doorDirMode; //
};

TEST_F(DoorFiles, ASaveKeepsOwnerModeAndLinksAsRootAndAsAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "owners of other users need root (and setpriv)";
    const FileCase cases[] = {
        {"root saves a BBS user's wall", false, false, Nobody, NoGroup, 0640, 0, 0755},
        {"root saves through a link", false, true, Nobody, NoGroup, 0640, 0, 0755},
        {"the BBS user saves root's group-writable wall", true, false, 0, NoGroup, 0664, Nobody,
         0755},
        {"the BBS user saves through a link", true, true, Nobody, NoGroup, 0600, Nobody, 0755},
        {"the BBS user in a read-only door directory", true, false, Nobody, NoGroup, 0644, 0, 0755},
    };
    fs::permissions(site.Root(), fs::perms::all); // screen dumps of every user
    chown(site.RaDir().c_str(), Nobody, NoGroup);
    int n = 0;
    for (const FileCase& c : cases) {
        const std::string node =
            site.MakeNode("node" + std::to_string(++n), {"--name", "Ann Caller"});
        if (c.asNobody) {
            for (const auto& e : fs::recursive_directory_iterator(node))
                chown(e.path().c_str(), Nobody, NoGroup);
            chown(node.c_str(), Nobody, NoGroup);
        }
        // A fresh wall each time, without the history of the case before
        // (which would bring its line back onto the wall).
        fs::remove(Dat());
        fs::remove(site.DoorDir() + "/vexline.hst");
        const std::string shared = site.Root() + "/shared";
        fs::remove_all(shared);
        std::string wall = Dat();
        if (c.throughLink) {
            fs::create_directories(shared);
            chown(shared.c_str(), c.wallOwner, c.wallGroup);
            wall = shared + "/wall.dat";
            fs::create_symlink("../shared/wall.dat", Dat());
        }
        std::ofstream(wall, std::ios::binary) << std::string(4524, '\0');
        chown(wall.c_str(), c.wallOwner, c.wallGroup);
        chmod(wall.c_str(), c.wallMode);
        // The lock as a sysop sets it up for the user the doors run as: a
        // lock the door cannot open is a failed save (tested elsewhere).
        const std::string lck = site.DoorDir() + "/vexline.lck";
        fs::remove(lck);
        std::ofstream(lck) << "";
        chown(lck.c_str(), c.asNobody ? Nobody : 0, c.asNobody ? NoGroup : 0);
        chown(site.DoorDir().c_str(), c.doorDirOwner, 0);
        chmod(site.DoorDir().c_str(), c.doorDirMode);

        DoorRun run = StartDoor(site, node, "1", {}, true,
                                c.asNobody ? AsNobody : std::vector<std::string>{});
        Caller caller(run.caller);
        ASSERT_TRUE(caller.ReadUntil(ArtMark)) << c.what << ": " << ReadFile(run.log);
        const size_t mark = caller.Mark();
        ASSERT_TRUE(AddLine(caller)) << c.what;
        EXPECT_TRUE(caller.ReadUntilAfter(mark, "Ann Caller\xFA")) << c.what;
        EXPECT_TRUE(caller.ReadUntilScreen(MainScreen(1))) << c.what;
        int code = -1;
        const std::string farewell = Leave(caller, run, code);
        EXPECT_EQ(code, pc::ExitNormal) << c.what;
        EXPECT_NE(farewell.find(liner::AdvertLine1), std::string::npos) << c.what;

        EXPECT_EQ(WallIn(wall).Lines[0].str(), "Hi") << c.what;
        const struct stat st = StatOf(wall);
        EXPECT_EQ(st.st_uid, c.wallOwner) << c.what;
        EXPECT_EQ(st.st_gid, c.wallGroup) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.wallMode) << c.what;
        EXPECT_EQ(fs::is_symlink(Dat()), c.throughLink) << c.what;
        for (const auto& e : fs::directory_iterator(fs::path(wall).parent_path()))
            EXPECT_NE(e.path().filename().string().rfind(".wall.dat.", 0), 0u) << e.path();
        for (const auto& e : fs::directory_iterator(site.DoorDir()))
            EXPECT_NE(e.path().filename().string().rfind(".vexline.dat.", 0), 0u) << e.path();
        chown(site.DoorDir().c_str(), 0, 0);
        chmod(site.DoorDir().c_str(), 0755);
    }
}

TEST_F(DoorFiles, AFileTheDoorOnlyReadsNeedsNoWriteAccessAndARefusedOneIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root (and setpriv)";
    fs::permissions(site.Root(), fs::perms::all);
    chown(site.RaDir().c_str(), Nobody, NoGroup);
    std::string node = site.MakeNode("node1");
    for (const auto& e : fs::recursive_directory_iterator(node))
        chown(e.path().c_str(), Nobody, NoGroup);
    chown(node.c_str(), Nobody, NoGroup);
    // The wall belongs to the BBS user; vexline.cfg and CONFIG.RA are root's,
    // readable by everybody.
    std::ofstream(Dat(), std::ios::binary) << std::string(4524, '\0');
    chown(Dat().c_str(), Nobody, NoGroup);
    chmod((site.DoorDir() + "/vexline.cfg").c_str(), 0644);
    {
        DoorRun run = StartDoor(site, node, "1", {}, true, AsNobody);
        Caller caller(run.caller);
        EXPECT_TRUE(caller.ReadUntil(ArtMark)) << ReadFile(run.log);
        int code = -1;
        Leave(caller, run, code);
        EXPECT_EQ(code, pc::ExitNormal);
    }
    // A vexline.cfg that nobody but root may read.
    chmod((site.DoorDir() + "/vexline.cfg").c_str(), 0600);
    DoorRun run = StartDoor(site, node, "1", {}, true, AsNobody);
    EXPECT_EQ(WaitExit(run), pc::ExitNormal);
    const std::string want = "CONFIG FILE CANNOT BE OPENED, HALTING (" + site.DoorDir() +
                             "/vexline.cfg: permission denied)";
    std::string screen;
    for (int r = 1; r <= 25; ++r) screen += RowText(LocalScreen(run.dump), r);
    std::string squeezed;
    for (char ch : screen)
        if (ch != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += ch;
    EXPECT_NE(screen.find(want.substr(0, 40)), std::string::npos) << screen;
    EXPECT_EQ(screen.find("NOT FOUND"), std::string::npos) << screen;
}

// Files of the wrong size on a node without a screen (the door's local
// screen kept but not shown): vexline.cfg and EXITINFO.BBS cut short halt
// naming the file, its size and the size expected, on standard error (not
// the caller's line here) as well as the local screen; CONFIG.RA missing
// too; and the caller reads one line that the door is not available.
TEST_F(DoorFiles, AHaltOnANodeWithoutAScreenIsToldOnStandardErrorAndToTheCaller) {
    const std::string cfg = site.DoorDir() + "/vexline.cfg";
    const std::string wholeCfg = ReadFile(cfg);
    const struct {
        const char* what;
        std::function<void(const std::string& node)> damage;
        std::string said;
        int code;
    } cases[] = {
        {"vexline.cfg of 100 bytes",
         [&](const std::string&) {
             std::ofstream(cfg, std::ios::binary) << wholeCfg.substr(0, 100);
         },
         "CONFIG FILE HAS THE WRONG SIZE, HALTING (" + cfg + ": 100 bytes, 209 expected)", 0},
        {"an empty EXITINFO.BBS",
         [&](const std::string& node) { std::ofstream(node + "/EXITINFO.BBS", std::ios::trunc); },
         "EXITINFO.BBS HAS THE WRONG SIZE, HALTING (", 5},
        {"no CONFIG.RA", [&](const std::string&) { fs::remove(site.RaDir() + "/CONFIG.RA"); },
         "NO BBS SYSTEM DETECTED, HALTING (CONFIG.RA)", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string node = site.MakeNode("short" + std::to_string(++n));
        c.damage(node);
        DoorRun run = StartDoor(site, node);
        Caller caller(run.caller);
        EXPECT_TRUE(caller.ReadUntil("The door is not available")) << c.what;
        EXPECT_EQ(WaitExit(run), c.code) << c.what;
        const std::string log = ReadFile(run.log);
        EXPECT_NE(log.find("vexline: " + c.said), std::string::npos) << c.what << ": " << log;
        std::ofstream(cfg, std::ios::binary) << wholeCfg;
        site.MakeNode("ra-again" + std::to_string(n)); // CONFIG.RA back in RaDir()
    }
}

// A call (start, main screen, Esc) opens each file of its cycle only as
// often as the cycle needs it: the configuration, CONFIG.RA, the art and
// DORINFO1.DEF once; EXITINFO.BBS for the drop-file reader, the door's own
// copy and the art's display; the wall for the cycle and its save. The
// files' opens are counted by strace, by name without regard to case.
TEST_F(DoorFiles, ACallOpensEachFileOfItsCycleOnlyAsOftenAsTheCycleNeedsIt) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
    const std::string node = site.MakeNode("node1");
    const std::string trace = site.Root() + "/opens.trace";
    DoorRun run = StartDoor(site, node, "1", {}, true,
                            // (The leak checker of a sanitizer build does not work under
                            // ptrace.)
                            {"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat", "-E",
                             "ASAN_OPTIONS=detect_leaks=0", "-o", trace, "--"});
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntilScreen(MainScreen(0), 30000));
    int code = -1;
    Leave(caller, run, code);
    EXPECT_EQ(code, 0);

    std::map<std::string, int> opens;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        const size_t result = line.rfind(") = ");
        if (open == std::string::npos || close == std::string::npos ||
            result == std::string::npos || line.compare(result + 4, 1, "-") == 0 ||
            line.find("O_DIRECTORY") != std::string::npos)
            continue;
        std::string name = fs::path(line.substr(open + 1, close - open - 1)).filename();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++opens[name];
    }
    const std::pair<const char*, int> expected[] = {
        {"vexline.cfg", 1},  {"config.ra", 1},    {"vexline.ans", 1},
        {"dorinfo1.def", 1}, {"exitinfo.bbs", 3}, {"vexline.dat", 2},
    };
    for (const auto& [name, times] : expected) EXPECT_EQ(opens[name], times) << name;
}

} // namespace
