// A door node in a temporary directory for in-process tests: door/ (the
// program directory with the real default vexline.cfg and art), node/ (the
// current directory with DORINFO1.DEF and EXITINFO.BBS) and ra/ (CONFIG.RA,
// RA points here), on the kit's fake FOSSIL driver and fake clock. The caller
// is a remote ANSI caller on COM1 unless a test changes the drop file.
#pragma once
#include "console/consolestate.h"
#include "directvideo/directvideo.h"
#include "kit/context/kitstartup.h"
#include "liner/linerstate.h"
#include "liner/rundoor.h"
#include "liner/screendump.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "tests/kit/fixtures.h"
#include "tests/kit/terminal_fakes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace linertest {

// The text of the door's art the main screen shows every time.
constexpr const char* ArtMark = " vexline door suite ";

// How often needle stands in haystack.
inline int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

namespace fs = std::filesystem;

constexpr const char* SysopName = "Sarah Sysop";

class DoorTest : public termtest::TerminalTest {
  protected:
    std::unique_ptr<kittest::TempDir> root;
    std::unique_ptr<kittest::OwnEnvironment> own;
    std::string doorDir, nodeDir, raDir;
    kittest::DorinfoFields dorinfo;
    kit::ExitInfoRecord exitInfo;
    std::string screenAtLastKey;      // the local screen when the caller's last key was read
    std::function<void()> whenCalled; // runs at every call of the FOSSIL driver

    void SetUp() override {
        TerminalTest::SetUp();
        root = std::make_unique<kittest::TempDir>(false);
        own = std::make_unique<kittest::OwnEnvironment>(root->Path());
        doorDir = root->File("door");
        nodeDir = root->File("node");
        raDir = root->File("ra");
        fs::create_directories(doorDir);
        fs::create_directories(nodeDir);
        fs::create_directories(raDir);
        for (const char* art : {"vexline.ans", "linehelp.ans", "prompt.ans"})
            fs::copy_file(std::string(VEX_SOURCE_DIR) + "/liner/door/" + art, doorDir + "/" + art);
        fs::copy_file(std::string(VEX_DOOR_DIR) + "/vexline.cfg", doorDir + "/vexline.cfg");
        exitInfo = kittest::SampleExitInfo();
        exitInfo.Name = "John Smith";
        exitInfo.Handle = "Jsmith";
        WriteConfigRa(SysopName);
        setenv("RA", raDir.c_str(), 1);
        previousDir = fs::current_path();
        fs::current_path(nodeDir);
        args = {"vexline", "1"};
        console::RestartPending = false;
        console::SysopPage = 1;
        liner::LinerStore = liner::LinerStoreRecord{};
    }
    void TearDown() override {
        fs::current_path(previousDir);
        unsetenv("RA");
        own.reset();
        root.reset();
        TerminalTest::TearDown();
    }

    void WriteConfigRa(const std::string& sysop) {
        kittest::ConfigRaFile ra;
        ra.PutString(kittest::ConfigRaSysopName, sysop);
        ra.PutString(kittest::ConfigRaSystemDir, raDir + "/");
        ra.PutByte(1524, 0);
        ra.PutByte(1525, 3);
        kittest::WriteConfigRa(raDir, ra);
    }

    // The caller types these characters (ANSI cursor keys as ESC [ A..D).
    static void CallerTypes(std::string_view keys) {
        for (char c : keys) termtest::Fake.input.push_back(c);
    }
    static std::string Up() { return "\x1b[A"; }
    static std::string Down() { return "\x1b[B"; }
    static std::string Right() { return "\x1b[C"; }
    static std::string Left() { return "\x1b[D"; }

    // Writes the drop files and the command line, for a door run or for
    // parts of the door called on their own.
    void PrepareNode() {
        kittest::WriteDorinfo(nodeDir, dorinfo);
        kittest::WriteExitInfo(nodeDir, exitInfo);
        argv.clear();
        for (std::string& a : args) argv.push_back(a.data());
        pc::SetArgs(static_cast<int>(argv.size()), argv.data());
        kit::DoorState.ProgramDir = pc::DosPath(doorDir) + "\\";
    }

    // Runs the whole door as the program does after the platform's own
    // start-up, and returns its exit code.
    int RunDoorProgram() {
        PrepareNode();
        termtest::Fake.onCall = [this] {
            // Function 02h (receive) with one key left: the caller's last key.
            if (!termtest::Fake.calls.empty() && pc::Hi(termtest::Fake.calls.back().ax) == 0x02 &&
                termtest::Fake.input.size() == 1)
                screenAtLastKey = Screen();
            if (whenCalled) whenCalled();
        };
        const std::string programDir = pc::DosPath(doorDir) + "\\";
        programDirForRun = programDir;
        return termtest::RunKit([] {
            dv::InitDirectVideo();
            kit::StartKit();
            kit::DoorState.ProgramDir = programDirForRun;
            liner::InstallScreenDump(); // when VEX_SCREEN_DUMP names a file
            liner::LinerStateDefaults();
            liner::RunDoor();
        });
    }

    // The local screen, rows 1..25 of 80 characters.
    static std::string Screen() {
        std::string s;
        for (int r = 1; r <= 25; ++r) s += ScreenText(r) + "\n";
        return s;
    }
    static std::string Row(const std::string& screen, int row) {
        return screen.substr(static_cast<size_t>(row - 1) * 81, 80);
    }

    liner::LinerStoreRecord StoreOnDisk() const {
        liner::LinerStoreRecord s;
        std::string bytes = kittest::ReadBytes(doorDir + "/vexline.dat");
        if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
        return s;
    }
    void WriteStore(const liner::LinerStoreRecord& s) const {
        kittest::WriteBytes(doorDir + "/vexline.dat",
                            std::string_view(reinterpret_cast<const char*>(&s), sizeof s));
    }

    std::vector<std::string> args;
    std::vector<char*> argv;
    fs::path previousDir;
    static inline std::string programDirForRun;
};

} // namespace linertest
