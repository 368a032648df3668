#include "kit/context/dropfiles.h"
#include "kit/context/securitytime.h"
#include "kit/state/haltnotice.h"
#include "kit/state/terminalstate.h"
#include "tests/kit/context_support.h"

#include <cstring>

namespace {

using kit::DoorState;
using kit::TerminalState;
using kittest::DorinfoFields;

class DropFileTest : public kittest::NodeTest {
  protected:
    int Read() {
        return pc::RunAsProgram([] { kit::GetDorinfo(); });
    }
    // Writes the files and reads them.
    int Read(const DorinfoFields& d, const kit::ExitInfoRecord& rec = kittest::SampleExitInfo()) {
        kittest::WriteDorinfo(dir->Path(), d);
        kittest::WriteExitInfo(dir->Path(), rec);
        return Read();
    }
};

TEST_F(DropFileTest, FillsCallerAndBbsFields) {
    DorinfoFields d;
    d.bbsName = "  The Caf\x82 \x85 Board  ";
    d.location = "Springfield, Oregon  ";
    kit::ExitInfoRecord rec = kittest::SampleExitInfo();
    ASSERT_EQ(Read(d, rec), pc::ExitNormal);

    EXPECT_EQ(DoorState.BBSName.view(), "THE CAF\x90 A BOARD");
    EXPECT_EQ(DoorState.SysopName.view(), "Sysop Person");
    EXPECT_FALSE(TerminalState.LocalMode);
    EXPECT_EQ(TerminalState.ComPort, 0);
    EXPECT_EQ(DoorState.BaudText.view(), "38400 BAUD");
    EXPECT_EQ(DoorState.UserFirstName.view(), "JOHN");
    EXPECT_EQ(DoorState.UserLastName.view(), "SMITH");
    EXPECT_EQ(DoorState.UserName.view(), "John Smith");
    EXPECT_EQ(DoorState.UserLocation.view(), "Springfield, Oregon");
    EXPECT_EQ(TerminalState.GraphicsMode, 1);
    EXPECT_EQ(DoorState.SecurityLevel, 100);
    EXPECT_EQ(TerminalState.TimeLeft, 60);
    EXPECT_EQ(DoorState.FlagText[0].view(), "X-------");
    EXPECT_EQ(DoorState.FlagText[1].view(), "-------X");
    EXPECT_EQ(DoorState.FlagText[2].view(), "X-X-----");
    EXPECT_EQ(DoorState.FlagText[3].view(), "--------");
    EXPECT_EQ(DoorState.ScreenLength, 24);
    // The record is taken whole: unnamed bytes and bytes past string lengths too.
    EXPECT_EQ(std::memcmp(&DoorState.ExitInfo, &rec, sizeof rec), 0);
}

// The door reads the drop file at every menu cycle. The call's count-down
// goes on across the reads; only a change of the file's minutes since it was
// last read or written (the sysop's time keys write it) reaches TimeLeft.
TEST_F(DropFileTest, LaterReadsKeepTheCountDownAndFollowOnlyChangesOfTheFile) {
    DorinfoFields d;
    ASSERT_EQ(Read(d), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 60);
    TerminalState.TimeLeft = 57; // three minutes of the call have passed
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 57);

    ASSERT_EQ(pc::RunAsProgram([] { kit::AddTime(5); }), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 62);
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 62); // not counted twice
    ASSERT_EQ(pc::RunAsProgram([] { kit::SubtractTime(5); }), pc::ExitNormal);
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 57);

    // Someone else gives the caller ten minutes less in the file.
    const std::string raw = kittest::ReadBytes(dir->File("DORINFO1.DEF"));
    const size_t lastLine = raw.rfind("\r\n", raw.size() - 3);
    d.timeLeft = std::to_string(std::atoi(raw.c_str() + lastLine + 2) - 10);
    kittest::WriteDorinfo(dir->Path(), d);
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 47);

    // A gain that would carry the count past its largest value stops there.
    TerminalState.TimeLeft = 32000;
    d.timeLeft = "32767";
    kittest::WriteDorinfo(dir->Path(), d);
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 32767);
}

TEST_F(DropFileTest, EmptyLastNamesGiveTheFirstNameAlone) {
    DorinfoFields d;
    d.sysopLast = "";
    d.lastName = "   ";
    ASSERT_EQ(Read(d), pc::ExitNormal);
    EXPECT_EQ(DoorState.SysopName.view(), "Sysop");
    EXPECT_EQ(DoorState.UserName.view(), "John");
    EXPECT_TRUE(DoorState.UserLastName.empty());
}

TEST_F(DropFileTest, LongNamesAreCutToTheirFields) {
    DorinfoFields d;
    d.firstName = std::string(30, 'a');
    d.lastName = std::string(30, 'B');
    d.baud = std::string(40, '9');
    ASSERT_EQ(Read(d), pc::ExitNormal);
    EXPECT_EQ(DoorState.UserFirstName.view(), std::string(30, 'a'));
    EXPECT_EQ(DoorState.UserName.view(), "A" + std::string(29, 'a') + " B" + std::string(3, 'b'));
    EXPECT_EQ(DoorState.BaudText.view(), std::string(35, '9'));
}

TEST_F(DropFileTest, PortLine) {
    struct Case {
        const char* line;
        bool local;
        uint8_t port; // 9: left as it was
    } cases[] = {
        {"COM1", false, 0}, {"COM2", false, 1},  {"com2", false, 1},   {"COM12", false, 11},
        {"COM0", true, 9},  {"xCOM0y", true, 9}, {"com0", false, 255}, {"COM1:", false, 255},
        {"", false, 255},   {"CO", false, 255},  {"COM2  ", false, 1}, {"COM 3", false, 2},
    };
    for (const auto& c : cases) {
        DorinfoFields d;
        d.port = c.line;
        TerminalState.ComPort = 9;
        TerminalState.LocalMode = !c.local;
        ASSERT_EQ(Read(d), pc::ExitNormal) << c.line;
        EXPECT_EQ(TerminalState.LocalMode, c.local) << c.line;
        EXPECT_EQ(TerminalState.ComPort, c.port) << c.line;
    }
}

TEST_F(DropFileTest, GraphicsLineOnlyExactZeroIsPlain) {
    struct Case {
        const char* line;
        uint8_t mode;
    } cases[] = {{"0", 0}, {" 0 ", 0}, {"1", 1}, {"", 1}, {"00", 1}, {"2", 1}};
    for (const auto& c : cases) {
        DorinfoFields d;
        d.graphics = c.line;
        ASSERT_EQ(Read(d), pc::ExitNormal);
        EXPECT_EQ(TerminalState.GraphicsMode, c.mode) << c.line;
    }
}

TEST_F(DropFileTest, NumbersThatAreNotNumbersReadAsZero) {
    struct Case {
        const char* line;
        uint16_t security;
        int16_t timeLeft;
    } cases[] = {
        {"42", 42, 42},
        {"  42", 42, 42},
        {"+7", 7, 7},
        {"-5", 0, -5},
        {"abc", 0, 0},
        {"12abc", 0, 0},
        {"1 2", 0, 0},
        {"", 0, 0},
        {"65535", 65535, 0},
        {"70000", 0, 0},
        {"32767", 32767, 32767},
        {"99999999999999999999", 0, 0},
        {"$10", 0, 0},
        {"-", 0, 0},
    };
    for (const auto& c : cases) {
        DorinfoFields d;
        d.security = c.line;
        d.timeLeft = c.line;
        ASSERT_EQ(Read(d), pc::ExitNormal);
        EXPECT_EQ(DoorState.SecurityLevel, c.security) << c.line;
        EXPECT_EQ(TerminalState.TimeLeft, c.timeLeft) << c.line;
    }
}

TEST_F(DropFileTest, MissingLinesReadAsEmpty) {
    auto lines = DorinfoFields{}.Lines();
    lines.resize(9);
    kittest::WriteDorinfoLines(dir->Path(), lines);
    kittest::WriteExitInfo(dir->Path(), kittest::SampleExitInfo());
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(DoorState.UserLocation.view(), "Springfield");
    EXPECT_EQ(TerminalState.GraphicsMode, 1);
    EXPECT_EQ(DoorState.SecurityLevel, 0);
    EXPECT_EQ(TerminalState.TimeLeft, 0);

    // The last line without its line end still counts.
    kittest::WriteBytes(dir->File("DORINFO1.DEF"),
                        "BBS\r\nA\r\nB\r\nCOM0\r\n\r\n\r\nX\r\nY\r\nZ\r\n0\r\n10\r\n20");
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_EQ(TerminalState.TimeLeft, 20);
    EXPECT_TRUE(TerminalState.LocalMode);

    kittest::WriteBytes(dir->File("DORINFO1.DEF"), "");
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_TRUE(DoorState.BBSName.empty());
    EXPECT_TRUE(DoorState.UserName.empty());
    EXPECT_EQ(TerminalState.ComPort, 255);
}

TEST_F(DropFileTest, LinesPast255CharactersKeepTheirStartAndTheLinesAfter) {
    DorinfoFields d;
    d.location = std::string(254, 'L') + "XYZ" + std::string(200, 'M');
    d.bbsName = std::string(400, 'b');
    ASSERT_EQ(Read(d), pc::ExitNormal);
    EXPECT_EQ(DoorState.UserLocation.view(), std::string(254, 'L') + "X");
    EXPECT_EQ(DoorState.BBSName.view(), std::string(255, 'B'));
    EXPECT_EQ(DoorState.SysopName.view(), "Sysop Person");
    EXPECT_EQ(TerminalState.GraphicsMode, 1);
    EXPECT_EQ(DoorState.SecurityLevel, 100);
    EXPECT_EQ(TerminalState.TimeLeft, 60);
}

TEST_F(DropFileTest, BinaryBytesGiveDefinedFields) {
    DorinfoFields d;
    d.bbsName = std::string("A\0B\xFF\x1B", 5);
    d.location = "\x01\x02\x7F\xFE";
    ASSERT_EQ(Read(d), pc::ExitNormal);
    EXPECT_EQ(DoorState.BBSName.view(), std::string("A\0B\xFF\x1B", 5));
    EXPECT_EQ(DoorState.UserLocation.view(), "\x01\x02\x7F\xFE");
    EXPECT_EQ(DoorState.SecurityLevel, 100);

    // A file of every byte value: read without harm, numbers become 0.
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int c = 0; c < 256; ++c) bytes += static_cast<char>((c * 37 + round) & 0xFF);
    kittest::WriteBytes(dir->File("DORINFO1.DEF"), bytes);
    ASSERT_EQ(Read(), pc::ExitNormal);
    EXPECT_LE(DoorState.BBSName.size(), 255u);
    EXPECT_EQ(DoorState.SecurityLevel, 0);
}

TEST_F(DropFileTest, ScreenLengthFromTheRecordsLowByte) {
    struct Case {
        uint16_t word;
        uint8_t length;
    } cases[] = {{0, 24}, {300, 44}, {50, 50}, {25, 25}};
    for (const auto& c : cases) {
        DoorState.ScreenLength = 24;
        kit::ExitInfoRecord rec = kittest::SampleExitInfo();
        rec.ScreenLength = c.word;
        ASSERT_EQ(Read(DorinfoFields{}, rec), pc::ExitNormal);
        EXPECT_EQ(DoorState.ScreenLength, c.length) << c.word;
    }
}

TEST_F(DropFileTest, MissingDropFilesEndWithCodes4And5) {
    EXPECT_EQ(Read(), pc::ExitNoDorinfo);
    kittest::WriteDorinfo(dir->Path());
    EXPECT_EQ(Read(), pc::ExitNoExitInfo);
}

// An EXITINFO.BBS cut short is no run-time error without a name: the door
// halts with the code of an unusable EXITINFO.BBS, naming the file, its size
// and the size it needs, and the door's notice hears the same words.
std::string noticed;
void Notice(const std::string& message) {
    noticed = message;
}

TEST_F(DropFileTest, ShortExitInfoHaltsNamingTheFileAndItsSize) {
    kittest::WriteDorinfo(dir->Path());
    for (size_t size : {size_t(0), size_t(100), sizeof(kit::ExitInfoRecord) - 1}) {
        kittest::WriteExitInfoPrefix(dir->Path(), kittest::SampleExitInfo(), size);
        DoorState.ExitInfo = kit::ExitInfoRecord{};
        noticed.clear();
        kit::HaltNotice = Notice;
        EXPECT_EQ(Read(), pc::ExitNoExitInfo) << size;
        EXPECT_FALSE(pc::ErrorAddrSet);
        EXPECT_EQ(+DoorState.ExitInfo.Security, 0) << size;
        const std::string want = ": " + std::to_string(size) + " bytes, 2363 expected)";
        EXPECT_NE(noticed.find("EXITINFO.BBS HAS THE WRONG SIZE, HALTING ("), std::string::npos)
            << noticed;
        EXPECT_NE(noticed.find(want), std::string::npos) << noticed;
    }
    kit::HaltNotice = nullptr;
}

TEST_F(DropFileTest, LogsEveryStep) {
    UseLog("101");
    DoorState.DebugLog = true;
    DoorState.ThisNode = "101";
    DorinfoFields d;
    ASSERT_EQ(Read(d), pc::ExitNormal);
    std::vector<std::string> expected = {
        "Searching For dorinfo1.def",
        "Reading Dorinfo",
        "Searching for exitinfo.bbs",
        "Reading EXITINFO.BBS",
        "Calling GetSysDir",
        "RA200 not true...",
        "Back from GetSysDir",
        "Message name = ",
        "RA200 not true...",
        "Comm Port : 1",
        "GetDorinfo completed successfully!",
        "RA200 not true...",
        "RA200 not true...",
    };
    EXPECT_EQ(LogMessages("101"), expected);

    std::remove(LogPath("101").c_str());
    d.port = "COM0";
    ASSERT_EQ(Read(d), pc::ExitNormal);
    expected[9] = "Comm Port : LOCAL (0)";
    EXPECT_EQ(LogMessages("101"), expected);

    std::remove(LogPath("101").c_str());
    std::remove(dir->File("EXITINFO.BBS").c_str());
    EXPECT_EQ(Read(), pc::ExitNoExitInfo);
    EXPECT_EQ(
        LogMessages("101"),
        (std::vector<std::string>{"Searching For dorinfo1.def", "Reading Dorinfo",
                                  "Searching for exitinfo.bbs", "Could not find exitinfo.bbs"}));
}

TEST_F(DropFileTest, NothingLoggedWithTheLogOff) {
    UseLog("102");
    DoorState.ThisNode = "102";
    ASSERT_EQ(Read(DorinfoFields{}), pc::ExitNormal);
    EXPECT_FALSE(kittest::Exists(LogPath("102")));
}

} // namespace
