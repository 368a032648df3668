// The BIOS stand-in: video (10h), keyboard (16h), clock (1Ah), and the
// answers a DOS machine gives to the multitasker, network and version
// questions (15h, 21h, 2Fh, 67h).
#include "platform/pc/bios.h"

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

KeyPump keyPump = nullptr;
uint64_t keysPushed = 0; // keys put into the buffer since the start
BellHook bellHook = nullptr;
MachineAnswers machine;

constexpr uint16_t ZeroFlag = 0x0040;
constexpr uint16_t PageBytes = 0x1000; // 80 x 25 x 2, rounded as the BIOS does

uint8_t Bda(uint16_t ofs) {
    return Mem(BiosSeg, ofs);
}
void SetBda(uint16_t ofs, uint8_t v) {
    Mem(BiosSeg, ofs) = v;
}

bool IsVga() {
    return machine.adapter == 0x07 || machine.adapter == 0x08;
}
bool IsMcga() {
    return machine.adapter == 0x0B || machine.adapter == 0x0C;
}

void ClearPageMemory(uint16_t seg) {
    for (uint16_t ofs = 0; ofs < 0x8000; ofs += 2) SetMemW(seg, ofs, 0x0720);
}

// The monochrome adapter's memory is blanked when the machine first goes
// into its mode: most sessions never do, and its 32 KB then take no room in
// the process.
bool monoBlanked = false;
void BlankMonoOnFirstUse(uint8_t mode) {
    if (mode != 7 || monoBlanked) return;
    ClearPageMemory(MonoSeg);
    monoBlanked = true;
}

// Scrolls the rectangle (rows top..bottom, columns left..right, 0-based)
// of the active page up (or down) by lines; 0 lines clears it.
void ScrollWindow(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) {
    if (right > 79) right = 79;
    if (bottom > 24) bottom = 24;
    if (top > bottom || left > right) return;
    uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    if (lines == 0 || lines > height) lines = height;
    uint16_t seg = VideoSegFor(Bda(BdaVideoMode));
    uint16_t base = MemW(BiosSeg, BdaPageStart);
    auto cell = [&](int row, int col) { return uint16_t(base + row * 160 + col * 2); };
    const size_t width = size_t(right - left + 1) * 2;
    // Whole rows of a page that does not wrap at the end of the segment:
    // each row is one copy from a row that has not been overwritten yet (a
    // long file display scrolls at every line; row copies measured faster
    // than one overlapping move of the block).
    if (left == 0 && right == 79 && lines < height &&
        size_t(base) + size_t(bottom + 1) * 160 <= 0x10000) {
        const int kept = height - lines;
        uint8_t* first = &Mem(seg, cell(top, 0));
        uint8_t* freed = up ? first + size_t(kept) * 160 : first;
        for (int i = 0; i < kept; ++i) {
            int to = up ? i : height - 1 - i;
            int from = up ? to + lines : to - lines;
            std::memcpy(first + size_t(to) * 160, first + size_t(from) * 160, 160);
        }
        uint16_t blankRow[80]; // little-endian cells: character, then attribute
        std::fill(std::begin(blankRow), std::end(blankRow), uint16_t(attr << 8 | 0x20));
        for (int row = 0; row < lines; ++row)
            std::memcpy(freed + size_t(row) * 160, blankRow, sizeof blankRow);
        return;
    }
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool blank = up ? from > bottom : from < top;
        // A row that does not wrap at the end of the segment moves in one
        // piece (a long file display scrolls at every line).
        if (!blank && size_t(base) + size_t(std::max(row, from)) * 160 + right * 2 + 2 <= 0x10000) {
            std::memmove(&Mem(seg, cell(row, left)), &Mem(seg, cell(from, left)), width);
            continue;
        }
        for (int col = left; col <= right; ++col) {
            uint16_t w = blank ? uint16_t((attr << 8) | 0x20) : MemW(seg, cell(from, col));
            SetMemW(seg, cell(row, col), w);
        }
    }
}

void Video(Registers& r) {
    uint8_t page = Hi(r.bx);
    if (page > 7) page = 7;
    switch (Hi(r.ax)) {
    case 0x00: { // set video mode
        uint8_t mode = Lo(r.ax) & 0x7F;
        if (mode != 7) mode = 3;
        BlankMonoOnFirstUse(mode);
        SetBda(BdaVideoMode, mode);
        SetBda(BdaActivePage, 0);
        SetMemW(BiosSeg, BdaPageStart, 0);
        for (int p = 0; p < 8; ++p) SetMemW(BiosSeg, uint16_t(BdaCursorPos + p * 2), 0);
        if (!(Lo(r.ax) & 0x80)) ClearPageMemory(VideoSegFor(mode));
        break;
    }
    case 0x01: SetMemW(BiosSeg, BdaCursorShape, r.cx); break;
    case 0x02: SetMemW(BiosSeg, uint16_t(BdaCursorPos + page * 2), r.dx); break;
    case 0x03:
        r.dx = MemW(BiosSeg, uint16_t(BdaCursorPos + page * 2));
        r.cx = MemW(BiosSeg, BdaCursorShape);
        break;
    case 0x05: {
        uint8_t p = Lo(r.ax) & 7;
        SetBda(BdaActivePage, p);
        SetMemW(BiosSeg, BdaPageStart, uint16_t(p * PageBytes));
        break;
    }
    case 0x06:
    case 0x07:
        ScrollWindow(Hi(r.ax) == 0x06, Lo(r.ax), Hi(r.bx), Hi(r.cx), Lo(r.cx), Hi(r.dx), Lo(r.dx));
        break;
    case 0x08: {
        uint16_t pos = MemW(BiosSeg, uint16_t(BdaCursorPos + page * 2));
        uint16_t ofs = uint16_t(page * PageBytes + Hi(pos) * 160 + Lo(pos) * 2);
        r.ax = MemW(VideoSegFor(Bda(BdaVideoMode)), ofs);
        break;
    }
    case 0x09:
    case 0x0A: {
        uint16_t pos = MemW(BiosSeg, uint16_t(BdaCursorPos + page * 2));
        uint16_t ofs = uint16_t(page * PageBytes + Hi(pos) * 160 + Lo(pos) * 2);
        uint16_t seg = VideoSegFor(Bda(BdaVideoMode));
        for (uint16_t i = 0; i < r.cx && ofs < page * PageBytes + 4000; ++i, ofs += 2) {
            Mem(seg, ofs) = Lo(r.ax);
            if (Hi(r.ax) == 0x09) Mem(seg, uint16_t(ofs + 1)) = Lo(r.bx);
        }
        break;
    }
    case 0x0F:
        r.ax = Word(80, Bda(BdaVideoMode));
        SetHi(r.bx, Bda(BdaActivePage));
        break;
    case 0x12:
        if (Lo(r.bx) == 0x10) { // EGA information
            if (machine.ega) {
                r.bx = Word(Bda(BdaVideoMode) == 7 ? 1 : 0, 3);
                r.cx = 0x0009;
            }
        } else if (Lo(r.bx) == 0x32) { // video addressing, answered by VGA and MCGA
            if (IsVga() || IsMcga()) SetLo(r.ax, 0x12);
        }
        break;
    case 0x1A:
        if (Lo(r.ax) == 0x00 && (IsVga() || IsMcga())) {
            SetLo(r.ax, 0x1A);
            r.bx = machine.adapter;
        }
        break;
    case 0x1C: // save/restore video state: VGA only
        if (IsVga()) {
            SetLo(r.ax, 0x1C);
            r.bx = 0x0020;
        }
        break;
    case 0xFE: // multitasker's video buffer
        if (machine.desqview) {
            r.es = machine.desqviewVideoSeg;
            r.di = 0;
        }
        break;
    default: break;
    }
}

void Keyboard(Registers& r) {
    switch (Hi(r.ax)) {
    case 0x00:
    case 0x10:
        for (;;) {
            PumpKeys();
            if (BiosKeyWaiting()) break;
            Idle(IdleSliceMs);
        }
        r.ax = PopBiosKey();
        break;
    case 0x01:
    case 0x11:
        PumpKeys();
        if (BiosKeyWaiting()) {
            r.ax = PeekBiosKey();
            r.flags &= uint16_t(~ZeroFlag);
        } else {
            r.flags |= ZeroFlag;
        }
        break;
    case 0x02: SetLo(r.ax, 0); break;
    case 0x05: SetLo(r.ax, PushBiosKey(r.cx) ? 0 : 1); break;
    default: break;
    }
}

void ClockInt(Registers& r) {
    if (Hi(r.ax) != 0x00) return;
    // 18.2 ticks a second since midnight.
    uint32_t ticks =
        static_cast<uint32_t>(uint64_t(HundredthsOfDay(TheClock().Time())) * 1193180 / 65536 / 100);
    r.cx = static_cast<uint16_t>(ticks >> 16);
    r.dx = static_cast<uint16_t>(ticks);
    SetLo(r.ax, 0);
}

void Dos(Registers& r) {
    switch (Hi(r.ax)) {
    case 0x0B:
        PumpKeys();
        CheckBreak();
        SetLo(r.ax, BiosKeyWaiting() ? 0xFF : 0x00);
        break;
    case 0x2A: {
        DosDate d = TheClock().Date();
        r.cx = d.year;
        r.dx = Word(d.month, d.day);
        SetLo(r.ax, d.dayOfWeek);
        break;
    }
    case 0x2B:
        if (Lo(r.ax) == 0x01 && r.cx == 0x4445 && r.dx == 0x5351 && machine.desqview) {
            r.bx = machine.desqviewVersion;
            SetLo(r.ax, 0x00);
        } else {
            SetLo(r.ax, 0xFF); // not a valid date: nothing set
        }
        break;
    case 0x2C: {
        DosTime t = TheClock().Time();
        r.cx = Word(t.hour, t.minute);
        r.dx = Word(t.second, t.hundredths);
        break;
    }
    case 0x30:
        r.ax = Word(machine.dosMinor, machine.dosMajor);
        r.bx = 0;
        r.cx = 0;
        break;
    case 0x44:
        if (Lo(r.ax) == 0x0B) r.flags &= uint16_t(~CarryFlag); // sharing retry count: accepted
        break;
    case 0xDC: SetLo(r.ax, machine.netware ? 1 : 0); break;
    default: break;
    }
}

// A program's release of its time slice waits until the clock's next
// second (at most a second) unless something it watches comes first: the
// clock-driven work of a waiting door (its status pages, the status line's
// five-second slots) changes only at whole seconds, its minute counts are
// late by at most that second, and keys, the caller's link, viewers, queued
// output and signals wake the wait themselves.
void ReleaseTimeSlice() {
    const DosTime now = TheClock().Time();
    Idle((100 - std::min<int>(now.hundredths, 99)) * 10);
}

void Multiplex(Registers& r) {
    switch (r.ax) {
    case 0x1000: SetLo(r.ax, machine.share ? 0xFF : 0x00); break;
    case 0x1680:
        ReleaseTimeSlice();
        SetLo(r.ax, 0x00);
        break;
    case 0x1500: r.bx = 0; break; // no CD-ROM extensions
    default: break;
    }
}

void SystemServices(Registers& r) {
    if (r.ax == 0x1000) ReleaseTimeSlice(); // the multitasker's pause
}

void Ems(Registers& r) {
    SetHi(r.ax, 0x84);
} // no expanded memory manager

} // namespace

void InstallPcServices() {
    std::memset(&PcMem[Linear(BiosSeg, 0)], 0, 0x100);
    SetBda(BdaVideoMode, 3);
    SetMemW(BiosSeg, BdaColumns, 80);
    SetMemW(BiosSeg, BdaPageSize, PageBytes);
    SetMemW(BiosSeg, BdaPageStart, 0);
    SetBda(BdaRows, 24);
    SetBda(BdaActivePage, 0);
    SetMemW(BiosSeg, BdaCursorShape, 0x0607);
    SetMemW(BiosSeg, BdaKbdBufStartPtr, BdaKbdBufStart);
    SetMemW(BiosSeg, BdaKbdBufEndPtr, BdaKbdBufEnd);
    SetMemW(BiosSeg, BdaKbdHead, BdaKbdBufStart);
    SetMemW(BiosSeg, BdaKbdTail, BdaKbdBufStart);
    ClearPageMemory(ColorSeg);
    monoBlanked = false;
    machine = MachineAnswers{};
    SetIntHandler(0x10, Video);
    SetIntHandler(0x15, SystemServices);
    SetIntHandler(0x16, Keyboard);
    SetIntHandler(0x1A, ClockInt);
    SetIntHandler(0x21, Dos);
    SetIntHandler(0x2F, Multiplex);
    SetIntHandler(0x67, Ems);
}

bool PushBiosKey(uint16_t key) {
    uint16_t tail = MemW(BiosSeg, BdaKbdTail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= BdaKbdBufEnd) next = BdaKbdBufStart;
    if (next == MemW(BiosSeg, BdaKbdHead)) {
        Bell();
        return false;
    }
    SetMemW(BiosSeg, tail, key);
    SetMemW(BiosSeg, BdaKbdTail, next);
    ++keysPushed;
    return true;
}

bool BiosKeysRoom() {
    uint16_t next = uint16_t(MemW(BiosSeg, BdaKbdTail) + 2);
    if (next >= BdaKbdBufEnd) next = BdaKbdBufStart;
    return next != MemW(BiosSeg, BdaKbdHead);
}

uint64_t BiosKeysPushed() {
    return keysPushed;
}

bool BiosKeyWaiting() {
    return MemW(BiosSeg, BdaKbdHead) != MemW(BiosSeg, BdaKbdTail);
}

uint16_t PeekBiosKey() {
    if (!BiosKeyWaiting()) return 0;
    return MemW(BiosSeg, MemW(BiosSeg, BdaKbdHead));
}

uint16_t PopBiosKey() {
    if (!BiosKeyWaiting()) return 0;
    uint16_t head = MemW(BiosSeg, BdaKbdHead);
    uint16_t key = MemW(BiosSeg, head);
    uint16_t next = uint16_t(head + 2);
    if (next >= BdaKbdBufEnd) next = BdaKbdBufStart;
    SetMemW(BiosSeg, BdaKbdHead, next);
    return key;
}

void SetKeyPump(KeyPump pump) {
    keyPump = pump;
}

void PumpKeys() {
    if (keyPump) keyPump();
    CheckBreak();
}

VideoState CurrentVideo() {
    VideoState v{};
    v.mode = Bda(BdaVideoMode);
    v.page = Bda(BdaActivePage) & 7;
    v.segment = VideoSegFor(v.mode);
    v.pageOffset = MemW(BiosSeg, BdaPageStart);
    uint16_t pos = MemW(BiosSeg, uint16_t(BdaCursorPos + v.page * 2));
    v.cursorCol = Lo(pos);
    v.cursorRow = Hi(pos);
    uint16_t shape = MemW(BiosSeg, BdaCursorShape);
    v.cursorStart = Hi(shape);
    v.cursorEnd = Lo(shape);
    v.cursorVisible = !(v.cursorStart & 0x20) && v.cursorCol < 80 && v.cursorRow < 25;
    return v;
}

void SetBellHook(BellHook hook) {
    bellHook = hook;
}
void Bell() {
    if (bellHook) bellHook();
}

MachineAnswers& Machine() {
    return machine;
}

void SetStartupVideoMode(uint8_t mode) {
    BlankMonoOnFirstUse(mode);
    SetBda(BdaVideoMode, mode == 7 ? 7 : 3);
    SetMemW(BiosSeg, BdaPageStart, 0);
    SetBda(BdaActivePage, 0);
}

} // namespace pc
