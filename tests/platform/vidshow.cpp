// A small program for the terminal test: draws a frame with the direct-video
// library and some coloured characters through the local ANSI interpreter,
// then shows every key it gets as a
// hexadecimal key word on row 20 (0-based) after "Keys:" and appends it to
// the log file named by its first argument. It writes "ready" and the
// terminal type into the log once the screen is up, and ends on the key q or
// after 60 seconds.
#include "directvideo/directvideo.h"
#include "kit/terminal/localansi.h"
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* logPath = nullptr;

void Put(int col, int row, uint8_t ch, uint8_t attr) {
    uint16_t ofs = uint16_t((row * 80 + col) * 2);
    pc::Mem(pc::ColorSeg, ofs) = ch;
    pc::Mem(pc::ColorSeg, uint16_t(ofs + 1)) = attr;
}

void PutText(int col, int row, const std::string& text, uint8_t attr) {
    for (unsigned char c : text) Put(col++, row, c, attr);
}

void SetCursor(int col, int row) {
    pc::SetMemW(pc::BiosSeg, pc::BdaCursorPos, uint16_t(row << 8 | col));
}

void Log(const std::string& line) {
    if (FILE* f = std::fopen(logPath, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void DrawScreen() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) Put(c, r, ' ', 0x07);
    // A double-line frame, bright yellow on blue, rows 2-7, columns 10-49
    // (0-based), drawn with the direct-video library.
    const std::string inside(38, ' ');
    dv::WriteColorAt(11, 3, 14, 1, "\xC9" + std::string(38, '\xCD') + "\xBB");
    for (int r = 4; r <= 7; ++r) dv::WriteColorAt(11, uint8_t(r), 14, 1, "\xBA" + inside + "\xBA");
    dv::WriteColorAt(11, 8, 14, 1, "\xC8" + std::string(38, '\xCD') + "\xBC");
    dv::WriteColorAt(15, 5, 14, 1, "Local display test");
    // Coloured characters through the local ANSI interpreter and the text
    // console, as the door's output reaches the local screen: red, bright
    // green on black, white on red, blinking bright cyan, and CP437 shading.
    pc::GotoXY(11, 11);
    kit::LocalAnsi("[0;31m");
    pc::ConWrite("R");
    kit::LocalAnsi("[1;32m");
    pc::ConWrite("G");
    kit::LocalAnsi("[0;1;37;41m");
    pc::ConWrite("W");
    kit::LocalAnsi("[0;1;5;36m");
    pc::ConWrite("B");
    kit::LocalAnsi("[0;1;33m");
    pc::ConWrite("\xB0\xB1\xB2\xDB");
    PutText(0, 20, "Keys:", 0x07);
}

void Body() {
    pc::InstallPcServices();
    pc::StartDisplay();
    pc::InitTextConsole();
    dv::InitDirectVideo();
    DrawScreen();
    int col = 6;
    SetCursor(col, 20);
    pc::RenderNow();
    const char* term = std::getenv("TERM");
    Log(std::string("ready ") + (term ? term : "-"));
    int64_t end = pc::TheClock().MonotonicMs() + 60000;
    while (pc::TheClock().MonotonicMs() < end) {
        pc::PumpKeys();
        if (!pc::BiosKeyWaiting()) {
            pc::Idle(pc::IdleSliceMs);
            continue;
        }
        uint16_t key = pc::PopBiosKey();
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", key);
        Log(hex);
        if (col + 5 > 80) { // row full: start again
            for (int c = 6; c < 80; ++c) Put(c, 20, ' ', 0x07);
            col = 6;
        }
        PutText(col, 20, hex, 0x0F);
        col += 5;
        SetCursor(col < 80 ? col : 79, 20);
        if (key == 0x1071) break; // q
    }
    pc::RenderNow();
}

} // namespace

int main(int argc, char** argv) {
    logPath = argc > 1 ? argv[1] : "vidshow.log";
    return pc::RunProgram(argc, argv, Body);
}
