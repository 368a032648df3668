// The exit report: what Trapexit leaves on the local screen, what the caller
// gets, and the exit code the program ends with.
#include "kit/state/clocktext.h"
#include "kit/terminal/supervision.h"
#include "liner/exitreport.h"
#include "liner/leave.h"
#include "tests/kit/terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using termtest::Fake;

class ExitReport : public termtest::TerminalTest {
  protected:
    // Ends a program through the kit's exit procedure and Trapexit.
    int End(int code, bool runError) {
        endCode = code;
        endWithError = runError;
        return termtest::RunKit([] {
            kit::InstallKitExitProc();
            kit::DoorState.ExitHook = liner::Trapexit;
            if (endWithError) pc::RunError(endCode);
            pc::Halt(endCode);
        });
    }
    // A fresh machine and kit between the cases of a table.
    void Fresh() {
        clock.Set({12, 0, 30, 0});
        pc::InstallPcServices();
        pc::InitTextConsole();
        pc::ExitProc = nullptr;
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.ExitHook = kit::NoExitHook;
        kit::TerminalStateDefaults();
        kit::ResetLocalAnsi();
        kit::TerminalState.TimeLeft = 60;
        Fake = termtest::FakeFossilState{};
    }
    static inline int endCode = 0;
    static inline bool endWithError = false;
};

struct ExitCase {
    int code;
    bool runError;
    int exitCode;
    std::string row1, row2; // what rows 1 and 2 of the local screen begin with
    std::string toCaller;   // a text the caller receives ("" for nothing)
};

TEST_F(ExitReport, EachEndLeavesItsReportAndNotice) {
    const std::string lead = " ! 12-23-26  12:00:30   ";
    const ExitCase cases[] = {
        {0, false, 0, "", "", ""},
        {255, false, 255, "", "", ""},
        {1, false, 1, lead + "Carrier Lost", "\xFE DAMNED CARRIER BLOWN SKY HIGH", ""},
        {4, false, 4, lead + "Cannot Find Dorinfo1.Def", "\xFE TROUBLES LOCATING DORINFO1.DEF", ""},
        // Code 5 clears the report away before its notice.
        {5, false, 5, "\xFE EXITINFO.BBS NOT AROUND!", "", ""},
        {6, false, 6, lead + "Directory Change/Read Error", "\xFE DIRECTORY READ/CHANGE NAG", ""},
        {7, false, 7, lead + "CTS Timeout", "\xFE CHARACTER TRANSMIT TIMEOUT", ""},
        // Time and inactivity tell the caller and hang up: the end is code 10.
        {2, false, 10, "\xFE NO MORE TIME LEFT FOR THIS DUDE !!", "",
         "\xFE NO MORE TIME LEFT FOR THIS DUDE !!"},
        {3, false, 10, "\xFE SLEEPING WHILE CALLING HEJ ... GOODBAY!", "",
         "\xFE SLEEPING WHILE CALLING HEJ ... GOODBAY!"},
        {10, false, 10, "\xFE FORCED CARRIER FLYING LESSON!!", "\xFE CARRIER CONE WITH DA WIND!!",
         ""},
        {9, false, 9, "", "", ""},
        {2, true, 2, lead + "Error : 2 @ ", lead + "DOS ERROR : File not found", ""},
        {201, true, 201, lead + "Error : 201 @ ", lead + "FATAL ERROR : Range check", ""},
        {250, true, 250, lead + "Error : 250 @ ", lead + "UNKNOWN ERROR : 250", ""},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.runError ? " run-time error" : ""));
        Fresh();
        Remote(true);
        pc::ClrScr();
        pc::ConWrite("left over from the door");
        EXPECT_EQ(End(c.code, c.runError), c.exitCode);
        EXPECT_EQ(ScreenText(1).substr(0, c.row1.size()), c.row1);
        EXPECT_EQ(ScreenText(2).substr(0, c.row2.size()), c.row2);
        if (c.row1.empty()) {
            EXPECT_EQ(TrimmedRow(1), "");
        }
        if (c.toCaller.empty()) {
            EXPECT_EQ(Fake.sent.find("\xFE"), std::string::npos);
        } else {
            EXPECT_NE(Fake.sent.find(c.toCaller), std::string::npos);
        }
    }
}

TEST_F(ExitReport, ARunTimeErrorShowsAFixedWidthAddressAndNoRunTimeMessage) {
    EXPECT_EQ(End(103, true), 103);
    std::string row = TrimmedRow(1);
    size_t at = row.find(" @ ");
    ASSERT_NE(at, std::string::npos);
    std::string address = row.substr(at + 3);
    ASSERT_EQ(address.size(), 9u);
    EXPECT_EQ(address[4], ':');
    EXPECT_FALSE(pc::ErrorAddrSet); // the run-time library adds nothing
}

TEST_F(ExitReport, ReportsWaitASecondButPlannedEndsDoNot) {
    const int64_t before = clock.MonotonicMs();
    End(0, false);
    EXPECT_LT(clock.MonotonicMs() - before, 1000);
    const int64_t mid = clock.MonotonicMs();
    End(9, false);
    EXPECT_GE(clock.MonotonicMs() - mid, 1000);
}

TEST_F(ExitReport, LeaveDoorClearsAndShowsThreeClosingLinesAbortEditTwo) {
    Remote(true);
    EXPECT_EQ(termtest::RunKit([] { liner::LeaveDoor(); }), pc::ExitNormal);
    EXPECT_NE(Fake.sent.find("\x1b[2J"), std::string::npos);
    for (const char* line : {liner::TitleLine, liner::AdvertLine1, liner::AdvertLine2})
        EXPECT_NE(Fake.sent.find(line), std::string::npos) << line;
    EXPECT_EQ(TrimmedRow(1), liner::TitleLine);
    EXPECT_EQ(TrimmedRow(3), liner::AdvertLine2);

    Fake.sent.clear();
    EXPECT_EQ(termtest::RunKit([] { liner::AbortEdit(); }), pc::ExitNormal);
    EXPECT_EQ(Fake.sent.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(Fake.sent.find(liner::TitleLine), std::string::npos);
    EXPECT_EQ(Fake.sent.find(liner::AdvertLine1), std::string::npos);
    EXPECT_NE(Fake.sent.find(liner::AdvertLine2), std::string::npos);
}

} // namespace
