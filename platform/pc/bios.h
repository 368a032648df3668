// The PC BIOS stand-in: video services (interrupt 10h) over the video memory
// of pcmem.h, keyboard services (interrupt 16h) over the BIOS data area's
// keyboard buffer, the clock (1Ah) and the machine questions a DOS program
// asks (DOS version, DESQview, SHARE, NetWare, EGA/VGA probes, time-slice
// release). InstallPcServices puts these handlers on their vectors.
//
// What this machine reports: DOS 6.22, a VGA colour adapter in text mode 3
// (80 x 25, page 0), no DESQview, no NetWare shell, no SHARE, no CD-ROM
// extensions, no expanded memory manager.
#pragma once
#include <cstdint>

namespace pc {

// Installs the handlers for 10h, 15h, 16h, 1Ah, 21h (the register-based
// functions), 2Fh and 67h, and resets the BIOS data area (mode 3, cursor at
// the top left, normal cursor shape, empty keyboard buffer). Safe to call
// again (tests do, to start from a known machine).
void InstallPcServices();

// The keyboard buffer, as the BIOS keeps it: 16 word slots at 40h:1Eh..3Dh,
// head and tail at 40h:1Ah and 40h:1Ch, one slot always free. A key word is
// scan code * 256 + character (character 0 for extended keys).
// Returns false (and beeps, as a PC does) when the buffer is full.
bool PushBiosKey(uint16_t key);
bool BiosKeyWaiting();
uint16_t PeekBiosKey(); // 0 when empty
uint16_t PopBiosKey();  // 0 when empty
// True when the buffer has a free slot.
bool BiosKeysRoom();
// How many keys PushBiosKey has put into the buffer since the start: who
// pushed the latest key can tell by comparing it with the count then.
uint64_t BiosKeysPushed();

// Where the keyboard input comes from: the display backend pumps the
// sysop's terminal into the keyboard buffer whenever a program looks for a
// key. Set by the backend.
using KeyPump = void (*)();
void SetKeyPump(KeyPump pump);
void PumpKeys();

// The visible text page, as the display shows it.
struct VideoState {
    uint8_t mode;                 // 3 colour, 7 monochrome
    uint8_t page;                 // active page
    uint16_t segment;             // B800h or B000h
    uint16_t pageOffset;          // byte offset of the active page
    uint8_t cursorCol, cursorRow; // 0-based, active page
    uint8_t cursorStart, cursorEnd;
    bool cursorVisible;
};
VideoState CurrentVideo();

// A bell on the local speaker (the display backend sounds it).
using BellHook = void (*)();
void SetBellHook(BellHook hook);
void Bell();

// Answers to the machine questions that tests may change, to cover other
// machines (a DESQview session, an OS/2 DOS box, a monochrome adapter).
struct MachineAnswers {
    uint8_t dosMajor = 6, dosMinor = 22;
    bool desqview = false;
    uint16_t desqviewVersion = 0x0200; // major in high byte
    uint16_t desqviewVideoSeg = 0xB800;
    bool share = false;
    bool netware = false;
    uint8_t adapter = 0x08; // display combination code: 08h VGA colour, 07h VGA mono, 01h MDA
    bool ega = true;        // interrupt 10h function 12h answers
};
MachineAnswers& Machine();
// Sets mode 7 or 3 in the BIOS data area as if the machine started in it.
void SetStartupVideoMode(uint8_t mode);

} // namespace pc
