#include "liner/exitreport.h"

#include "kit/state/clocktext.h"
#include "kit/state/debuglog.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "liner/userdoes.h"
#include "platform/display/textcon.h"
#include "platform/runtime/runtime.h"

namespace liner {

namespace {

struct CodeText {
    int code;
    const char* text;
};

constexpr CodeText Terminations[] = {
    {pc::ExitCarrierLost, "Carrier Lost"},
    {pc::ExitTimeUp, "Time Limit Exceeded"},
    {pc::ExitInactive, "User Inactivity Timeout"},
    {pc::ExitNoDorinfo, "Cannot Find Dorinfo1.Def"},
    {pc::ExitNoExitInfo, "Cannot Find ExitInfo.Bbs"},
    {pc::ExitDirectoryError, "Directory Change/Read Error"},
    {pc::ExitCannotSend, "CTS Timeout"},
};

constexpr CodeText ErrorMessages[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

template <size_t N> std::string Lookup(const CodeText (&table)[N], int code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return entry.text;
    return std::to_string(code);
}

// " ! ", the date, two blanks, the time, three blanks.
std::string ReportLead() {
    return " ! " + kit::DateText() + "  " + kit::TimeText() + "   ";
}

void LocalLine(const char* text) {
    pc::ConWriteLn(text);
}

} // namespace

std::string TerminationText(int code) {
    return Lookup(Terminations, code);
}

std::string ErrorText(int code) {
    const char* prefix = "UNKNOWN ERROR : ";
    if (code >= 1 && code <= 99)
        prefix = "DOS ERROR : ";
    else if (code >= 100 && code <= 149)
        prefix = "I/O ERROR : ";
    else if (code >= 150 && code <= 199)
        prefix = "CRITICAL ERROR : ";
    else if (code >= 200 && code <= 249)
        prefix = "FATAL ERROR : ";
    return prefix + Lookup(ErrorMessages, code);
}

std::string HexWord(uint16_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = digits[value & 0xF];
    return s;
}

void ExitMessage(uint8_t code) {
    pc::TextColor(15);
    pc::TextBackground(0);
    switch (code) {
    case pc::ExitCarrierLost:
        LocalLine("\xFE DAMNED CARRIER BLOWN SKY HIGH");
        kit::Delay(500);
        break;
    case pc::ExitTimeUp:
        kit::ClearScreen();
        kit::WriteLnColor(0, 12, 0, "\xFE NO MORE TIME LEFT FOR THIS DUDE !!");
        kit::HangUp();
    case pc::ExitInactive:
        kit::ClearScreen();
        kit::WriteLnColor(0, 12, 0, "\xFE SLEEPING WHILE CALLING HEJ ... GOODBAY!");
        kit::HangUp();
    case pc::ExitNoDorinfo: LocalLine("\xFE TROUBLES LOCATING DORINFO1.DEF"); break;
    case pc::ExitNoExitInfo:
        pc::ClrScr();
        LocalLine("\xFE EXITINFO.BBS NOT AROUND!");
        break;
    case pc::ExitDirectoryError: LocalLine("\xFE DIRECTORY READ/CHANGE NAG"); break;
    case pc::ExitCannotSend: LocalLine("\xFE CHARACTER TRANSMIT TIMEOUT"); break;
    case pc::ExitHungUp:
        pc::ClrScr();
        LocalLine("\xFE FORCED CARRIER FLYING LESSON!!");
        LocalLine("\xFE CARRIER CONE WITH DA WIND!!");
        kit::HangUp();
    default: break;
    }
}

void Trapexit() {
    kit::WriteLog("Trapexit Begin");
    // First, before a notice that hangs up ends the run.
    DeleteUserDoes();
    pc::ClrScr();
    const int code = pc::ExitCode;
    if (!pc::ErrorAddrSet) {
        if (code == pc::ExitNormal || code == pc::ExitHungUp || code == pc::ExitBreak) {
            ExitMessage(static_cast<uint8_t>(code));
            return;
        }
        if (code >= pc::ExitCarrierLost && code <= pc::ExitCannotSend)
            pc::ConWriteLn(ReportLead() + TerminationText(code));
        ExitMessage(static_cast<uint8_t>(code & 0xFF));
        kit::Delay(1000);
        pc::ErrorAddrSet = false;
        return;
    }
    pc::ConWrite(ReportLead());
    pc::ConWriteLn("Error : " + std::to_string(code) + " @ " + HexWord(pc::ErrorAddr.segment) +
                   ":" + HexWord(pc::ErrorAddr.offset));
    pc::ConWriteLn(ReportLead() + ErrorText(code));
    kit::Delay(1000);
    pc::ErrorAddrSet = false;
}

} // namespace liner
