#include "kit/state/clocktext.h"

#include "platform/pc/intr.h"

namespace kit {

namespace {

std::string TwoDigit(unsigned value) {
    value %= 100;
    std::string s;
    s += static_cast<char>('0' + value / 10);
    s += static_cast<char>('0' + value % 10);
    return s;
}

struct DosClock {
    unsigned hour, minute, second, hundredths;
};

DosClock AskTime() {
    pc::Registers r;
    pc::SetHi(r.ax, 0x2C);
    pc::MsDos(r);
    return {pc::Hi(r.cx), pc::Lo(r.cx), pc::Hi(r.dx), pc::Lo(r.dx)};
}

} // namespace

std::string DateText() {
    pc::Registers r;
    pc::SetHi(r.ax, 0x2A);
    pc::MsDos(r);
    // CX year, DH month, DL day.
    return TwoDigit(pc::Hi(r.dx)) + "-" + TwoDigit(pc::Lo(r.dx)) + "-" + TwoDigit(r.cx % 100);
}

std::string TimeText() {
    DosClock t = AskTime();
    return TwoDigit(t.hour) + ":" + TwoDigit(t.minute) + ":" + TwoDigit(t.second);
}

std::string LogTimeText() {
    DosClock t = AskTime();
    return TwoDigit(t.hour) + ":" + TwoDigit(t.minute) + ":" + TwoDigit(t.second) + "." +
           TwoDigit(t.hundredths);
}

} // namespace kit
