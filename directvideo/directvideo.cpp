#include "directvideo/directvideo.h"

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"

namespace dv {

DirectVideoState DirectVideo;

namespace {

uint16_t CellAddress(uint8_t column, uint8_t row) {
    // Wraps within the segment as a 16-bit offset does.
    return static_cast<uint16_t>(DirectVideo.PageOffset + (row - 1) * 160 + (column - 1) * 2);
}

uint32_t NowHundredths() {
    return pc::HundredthsOfDay(pc::TheClock().Time());
}

} // namespace

void InitDirectVideo() {
    pc::Registers r;
    r.ax = 0x0F00;
    pc::Intr(0x10, r);
    uint8_t mode = pc::Lo(r.ax);
    DirectVideo.VideoSeg = mode == 7 ? pc::MonoSeg : pc::ColorSeg;
    DirectVideo.ActivePage = pc::Hi(r.bx);
    // The page offset counts whole cell blocks of CellCount bytes, which is
    // not the BIOS's page size; the only page this platform starts on is 0.
    DirectVideo.PageOffset = static_cast<uint16_t>(DirectVideo.ActivePage * CellCount);
}

void WriteTextAt(uint8_t column, uint8_t row, std::string_view text) {
    uint16_t ofs = CellAddress(column, row);
    for (char ch : text) {
        pc::Mem(DirectVideo.VideoSeg, ofs) = static_cast<uint8_t>(ch);
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void WriteColorAt(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
                  std::string_view text) {
    uint8_t attr = static_cast<uint8_t>(background * 16 + foreground);
    uint16_t ofs = CellAddress(column, row);
    for (char ch : text) {
        pc::SetMemW(DirectVideo.VideoSeg, ofs,
                    static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(ch)));
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void SetAttrAt(uint8_t column, uint8_t row, uint8_t attr) {
    pc::Mem(DirectVideo.VideoSeg, static_cast<uint16_t>(CellAddress(column, row) + 1)) = attr;
}

void ClearVideo(uint8_t attr) {
    uint16_t ofs = DirectVideo.PageOffset;
    for (uint16_t i = 0; i < CellCount; ++i) {
        pc::SetMemW(DirectVideo.VideoSeg, ofs, static_cast<uint16_t>((attr << 8) | 0x20));
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void SetCursorPos(uint8_t column, uint8_t row) {
    pc::Registers r;
    r.ax = 0x0200;
    r.bx = pc::Word(static_cast<uint8_t>(DirectVideo.ActivePage), 0);
    r.dx = pc::Word(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    pc::Intr(0x10, r);
}

void HideCursor() {
    pc::Registers r;
    r.ax = 0x0300;
    r.bx = pc::Word(static_cast<uint8_t>(DirectVideo.ActivePage), 0);
    pc::Intr(0x10, r);
    // A cursor that is already hidden is not saved again, or a second hide
    // would make the hidden shape the one that RestoreCursor brings back.
    if (DirectVideo.SavedCursorEnd != 0x20 && pc::Hi(r.cx) != 0x20) {
        DirectVideo.SavedCursorStart = pc::Hi(r.cx);
        DirectVideo.SavedCursorEnd = pc::Lo(r.cx);
    }
    pc::Registers s;
    s.ax = 0x0100;
    s.cx = pc::Word(0x20, 0x00);
    pc::Intr(0x10, s);
}

void RestoreCursor() {
    pc::Registers r;
    r.ax = 0x0100;
    r.cx = pc::Word(DirectVideo.SavedCursorStart, DirectVideo.SavedCursorEnd);
    pc::Intr(0x10, r);
}

bool DosKeyWaiting() {
    pc::Registers r;
    r.ax = 0x0B00;
    pc::MsDos(r);
    return pc::Lo(r.ax) != 0;
}

void WaitHundredths(uint32_t count) {
    uint32_t start = NowHundredths();
    uint32_t first = 0;
    bool haveFirst = false;
    for (;;) {
        uint32_t now = NowHundredths();
        if (now < start) return; // the clock passed midnight
        uint32_t elapsed = now - start;
        if (!haveFirst) {
            first = elapsed;
            haveFirst = true;
        } else if (elapsed < first) {
            return;
        }
        if (elapsed >= count) return;
        uint32_t left = count - elapsed;
        // Sleep until the deadline (or a little less), never spin.
        pc::IdleSleep(static_cast<int>(left * 10 < 1000 ? left * 10 : 1000));
    }
}

void WaitRetrace() {
    // One frame of a 70 Hz display: the wait for the start and the end of
    // the next vertical retrace.
    int64_t start = pc::TheClock().MonotonicMs();
    int64_t frame = 1000 / 70;
    int64_t next = (start / frame + 1) * frame;
    pc::IdleSleep(static_cast<int>(next - start));
}

} // namespace dv
