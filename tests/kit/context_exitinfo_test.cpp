#include "kit/context/securitytime.h"
#include "kit/state/exitinfo.h"
#include "kit/state/exitinfofile.h"
#include "kit/state/terminalstate.h"
#include "tests/kit/context_support.h"

#include <cstring>

namespace {

using kit::DoorState;
using kit::ExitInfoRecord;
using kit::TerminalState;
using kittest::DorinfoFields;

class ExitInfoTest : public kittest::NodeTest {
  protected:
    void SetUp() override {
        NodeTest::SetUp();
        if (HasFatalFailure()) return;
        original = kittest::SampleExitInfo();
        kittest::WriteExitInfo(dir->Path(), original);
        kittest::WriteDorinfo(dir->Path());
    }
    // The bytes of the file that differ from the original record.
    std::vector<size_t> ChangedOffsets() {
        std::string now = kittest::ReadBytes(dir->File("EXITINFO.BBS"));
        EXPECT_EQ(now.size(), sizeof(ExitInfoRecord));
        std::vector<size_t> changed;
        auto* before = reinterpret_cast<const char*>(&original);
        for (size_t i = 0; i < now.size() && i < sizeof original; ++i)
            if (now[i] != before[i]) changed.push_back(i);
        return changed;
    }
    std::string RawDorinfo() { return kittest::ReadBytes(dir->File("DORINFO1.DEF")); }

    ExitInfoRecord original;
};

static uint16_t level = 0;
static int16_t minutes = 0;
int SetSecurityTo(uint16_t l) {
    level = l;
    return pc::RunAsProgram([] { kit::SetSecurity(level); });
}
int Add(int16_t m) {
    minutes = m;
    return pc::RunAsProgram([] { kit::AddTime(minutes); });
}
int Subtract(int16_t m) {
    minutes = m;
    return pc::RunAsProgram([] { kit::SubtractTime(minutes); });
}

TEST(ExitInfoRecordLayout, ReadsAFileWrittenByteByByte) {
    // Fields put at their offsets by hand, not through the record.
    std::string bytes(sizeof(ExitInfoRecord), '\0');
    bytes[0] = '\x80', bytes[1] = '\x25';          // Baud 9600
    bytes[241] = 4, bytes.replace(242, 4, "Anne"); // Name
    bytes[677] = 0x21;                             // Flags A
    bytes[691] = '\x2C', bytes[692] = '\x01';      // Security 300
    bytes[721] = '\xFE', bytes[722] = '\xFF';      // Elapsed -2
    bytes[1293] = 90;                              // TimeLimit 90
    bytes[2263] = 7;                               // StatusLine
    ExitInfoRecord rec;
    std::memcpy(static_cast<void*>(&rec), bytes.data(), sizeof rec);
    EXPECT_EQ(+rec.Baud, 9600);
    EXPECT_EQ(rec.Name.view(), "Anne");
    EXPECT_EQ(rec.Flags[0], 0x21);
    EXPECT_EQ(+rec.Security, 300);
    EXPECT_EQ(+rec.Elapsed, -2);
    EXPECT_EQ(+rec.TimeLimit, 90);
    EXPECT_EQ(rec.StatusLine, 7);
}

TEST_F(ExitInfoTest, SetSecurityChangesOnlyTheLevelInBothFiles) {
    ASSERT_EQ(SetSecurityTo(250), pc::ExitNormal);
    EXPECT_EQ(ChangedOffsets(), (std::vector<size_t>{691}));
    EXPECT_EQ(+kittest::ReadExitInfoFile(dir->Path()).Security, 250);
    auto lines = DorinfoFields{}.Lines();
    lines[10] = "250";
    std::string expected;
    for (auto& l : lines) expected += l + "\r\n";
    EXPECT_EQ(RawDorinfo(), expected);
    EXPECT_EQ(DoorState.SecurityLevel, 250);
}

TEST_F(ExitInfoTest, SetSecurityWithTheSameLevelStillRewritesTwelveLines) {
    auto lines = DorinfoFields{}.Lines();
    lines.push_back("a thirteenth line");
    lines.push_back("and more");
    kittest::WriteDorinfoLines(dir->Path(), lines, "\n");
    ASSERT_EQ(SetSecurityTo(100), pc::ExitNormal);
    EXPECT_TRUE(ChangedOffsets().empty());
    lines.resize(12);
    std::string expected;
    for (auto& l : lines) expected += l + "\r\n";
    EXPECT_EQ(RawDorinfo(), expected);
}

TEST_F(ExitInfoTest, ShortDorinfoGetsEmptyLinesUpToTwelve) {
    kittest::WriteDorinfoLines(dir->Path(), {"BBS", "SYSOP"});
    ASSERT_EQ(SetSecurityTo(5), pc::ExitNormal);
    EXPECT_EQ(RawDorinfo(), "BBS\r\nSYSOP\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n5\r\n\r\n");
    ASSERT_EQ(Add(1), pc::ExitNormal);
    EXPECT_EQ(RawDorinfo(), "BBS\r\nSYSOP\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n5\r\n61\r\n");
}

TEST_F(ExitInfoTest, TimeChangesKeepBothFilesInStep) {
    struct Case {
        bool add;
        int16_t minutes;
        uint16_t limit;
        int16_t elapsed, timeLeft;
        uint16_t newLimit;
        int16_t newElapsed, newTimeLeft;
        const char* line12;
    } cases[] = {
        {true, 15, 60, 10, 60, 75, -5, 75, "75"},
        {true, -5, 60, 10, 60, 55, 15, 55, "55"},
        {false, 20, 60, 10, 60, 40, 30, 40, "40"},
        {false, 60, 60, 10, 60, 0, 70, 0, "0"},
        {false, 100, 60, 10, 20, 65496, 110, -80, "0"},
        {true, 5, 40000, 0, 5, 40005, -5, 10, "0"},
        // The sums stop at the largest and smallest minutes instead of
        // wrapping: the sysop's PgUp on a caller with 32767 minutes.
        {true, 5, 32767, 0, 32767, 32767, -5, 32767, "32767"},
        {true, 32767, 1, 0, 1, 32767, -32767, 32767, "32767"},
        {false, 5, 60, 32765, -32766, 55, 32767, -32768, "55"},
    };
    for (const auto& c : cases) {
        original.TimeLimit = c.limit;
        original.Elapsed = c.elapsed;
        kittest::WriteExitInfo(dir->Path(), original);
        TerminalState.TimeLeft = c.timeLeft;
        ASSERT_EQ(c.add ? Add(c.minutes) : Subtract(c.minutes), 0);
        ExitInfoRecord now = kittest::ReadExitInfoFile(dir->Path());
        EXPECT_EQ(+now.TimeLimit, c.newLimit) << c.minutes;
        EXPECT_EQ(+now.Elapsed, c.newElapsed) << c.minutes;
        EXPECT_EQ(TerminalState.TimeLeft, c.newTimeLeft) << c.minutes;
        EXPECT_EQ(kittest::ReadDorinfoFile(dir->Path()).at(11), c.line12) << c.minutes;
        for (size_t at : ChangedOffsets())
            EXPECT_TRUE(at == 721 || at == 722 || at == 1293 || at == 1294) << at;
    }
}

TEST_F(ExitInfoTest, MissingFilesEndWithCodes5And4) {
    std::string dorinfo = RawDorinfo();
    std::remove(dir->File("EXITINFO.BBS").c_str());
    EXPECT_EQ(SetSecurityTo(7), pc::ExitNoExitInfo);
    EXPECT_EQ(Add(1), pc::ExitNoExitInfo);
    EXPECT_EQ(Subtract(1), pc::ExitNoExitInfo);
    EXPECT_EQ(RawDorinfo(), dorinfo);

    kittest::WriteExitInfo(dir->Path(), original);
    std::remove(dir->File("DORINFO1.DEF").c_str());
    EXPECT_EQ(SetSecurityTo(7), pc::ExitNoDorinfo);
    EXPECT_EQ(Add(1), pc::ExitNoDorinfo);
    EXPECT_EQ(Subtract(1), pc::ExitNoDorinfo);
    EXPECT_FALSE(kittest::Exists(dir->File("DORINFO1.DEF")));
}

TEST_F(ExitInfoTest, ShortRecordIsARunTimeErrorAndChangesNothing) {
    kittest::WriteExitInfoPrefix(dir->Path(), original, 2000);
    std::string dorinfo = RawDorinfo();
    EXPECT_EQ(SetSecurityTo(7), 100);
    EXPECT_EQ(Add(10), 100);
    EXPECT_EQ(kittest::ReadBytes(dir->File("EXITINFO.BBS")).size(), 2000u);
    EXPECT_EQ(RawDorinfo(), dorinfo);
}

TEST_F(ExitInfoTest, ReadExitInfoTakesTheWholeRecord) {
    ExitInfoRecord rec;
    ASSERT_EQ(pc::RunAsProgram([] {
                  ExitInfoRecord r;
                  kit::ReadExitInfo(r);
                  DoorState.ExitInfo = r;
              }),
              pc::ExitNormal);
    rec = DoorState.ExitInfo;
    EXPECT_EQ(std::memcmp(&rec, &original, sizeof rec), 0);
}

} // namespace
