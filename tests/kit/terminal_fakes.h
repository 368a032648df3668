// Test support for the kit's terminal side: a fake FOSSIL driver on
// interrupt 14h that records what the door sends and answers what a test
// chooses, a fake clock, a fresh PC and kit state, and helpers to run code
// that may end the program and to read the local screen.
#pragma once
#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/localansi.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace termtest {

struct FakeFossilState {
    bool answers1C = true; // activation functions that return 1954h
    bool answers04 = true;
    bool carrier = true;
    bool outputEmpty = true;
    int drainAfter = 0;     // the output drains at this status call (0: never by itself)
    std::string sent;       // characters taken by 19h and 0Bh
    std::deque<char> input; // characters the caller typed
    size_t blockLimit = std::numeric_limits<size_t>::max(); // most one 19h call takes
    std::function<bool()> takeChar; // 0Bh: take the character? (default yes)
    std::function<void()> onBlock;  // called at every 19h
    std::function<void()> onCall;   // called at every call, before it is answered
    std::vector<pc::Registers> calls;

    int Count(uint8_t function) const {
        int n = 0;
        for (const pc::Registers& r : calls) n += pc::Hi(r.ax) == function;
        return n;
    }
};

inline FakeFossilState Fake;

inline void FakeFossil(pc::Registers& r) {
    FakeFossilState& f = Fake;
    f.calls.push_back(r);
    if (f.onCall) f.onCall();
    switch (pc::Hi(r.ax)) {
    case 0x02:
        if (f.input.empty()) {
            r.ax = 0;
        } else {
            r.ax = static_cast<uint8_t>(f.input.front());
            f.input.pop_front();
        }
        break;
    case 0x03:
        if (f.drainAfter > 0 && --f.drainAfter == 0) f.outputEmpty = true;
        r.ax = static_cast<uint16_t>((f.input.empty() ? 0 : 0x0100) | (f.outputEmpty ? 0x4000 : 0) |
                                     (f.carrier ? 0x0080 : 0) | 0x0008);
        break;
    case 0x04:
        if (f.answers04) r.ax = 0x1954;
        break;
    case 0x1C:
        if (f.answers1C) r.ax = 0x1954;
        break;
    case 0x0B:
        if (!f.takeChar || f.takeChar()) {
            f.sent += static_cast<char>(pc::Lo(r.ax));
            r.ax = 1;
        } else {
            r.ax = 0;
        }
        break;
    case 0x19: {
        if (f.onBlock) f.onBlock();
        size_t n = std::min<size_t>(r.cx, f.blockLimit);
        f.sent.append(static_cast<const char*>(r.far), n);
        r.ax = static_cast<uint16_t>(n);
        break;
    }
    default: break;
    }
}

// Runs body as a whole program would and returns its exit code.
inline std::function<void()> programBody;
inline int RunKit(std::function<void()> body) {
    programBody = std::move(body);
    return pc::RunAsProgram([] { programBody(); });
}

constexpr char Esc = 27;
inline std::string E(std::string_view rest) {
    return std::string(1, Esc) + std::string(rest);
}

// A fresh machine and kit for every test: fake clock at 12:00:30, the fake
// driver on 14h, a remote caller who has an hour left, DOS 6 so waits give
// the processor away.
class TerminalTest : public ::testing::Test {
  protected:
    pc::FakeClock clock{{2026, 12, 23, 3}, {12, 0, 30, 0}};
    pc::IntHandler savedFossil = nullptr;

    void SetUp() override {
        pc::SetClock(&clock);
        pc::InstallPcServices();
        pc::InitTextConsole();
        pc::ExitProc = nullptr;
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.ExitHook = kit::NoExitHook;
        kit::DetectedMachine = kit::DetectedMachineRecord{};
        kit::DetectedMachine.DosMajor = 6;
        kit::TerminalStateDefaults();
        kit::ResetLocalAnsi();
        kit::TerminalState.TimeLeft = 60;
        kit::ResetSendStall();
        Fake = FakeFossilState{};
        savedFossil = pc::SetIntHandler(0x14, FakeFossil);
    }
    void TearDown() override {
        pc::SetIntHandler(0x14, savedFossil);
        pc::SetClock(nullptr);
    }

    // A caller on a line, ANSI or plain.
    void Remote(bool ansi) {
        kit::TerminalState.LocalMode = false;
        kit::TerminalState.GraphicsMode = ansi ? 1 : 0;
    }
    // The supervision as a tick at this moment leaves it: the call's minute
    // begins now and the status line's five-second slot is the current one,
    // so a test sees only the ticks it causes.
    void SettleClock() {
        pc::DosTime t = clock.Time();
        kit::TerminalState.MinuteMarkSet = true;
        kit::TerminalState.MinuteMarkMs = clock.MonotonicMs();
        kit::TerminalState.LastSlot = static_cast<uint16_t>((t.minute * 60 + t.second) / 5);
    }

    static uint16_t Cell(int column, int row) {
        return pc::MemW(pc::ColorSeg, static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2));
    }
    static char CharAt(int column, int row) { return static_cast<char>(Cell(column, row) & 0xFF); }
    static uint8_t AttrAt(int column, int row) {
        return static_cast<uint8_t>(Cell(column, row) >> 8);
    }
    static std::string ScreenText(int row, int column = 1, int width = 80) {
        std::string s;
        for (int c = column; c < column + width; ++c) s += CharAt(c, row);
        return s;
    }
    static std::string TrimmedRow(int row) {
        std::string s = ScreenText(row);
        while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
        return s;
    }
};

} // namespace termtest
