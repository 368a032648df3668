// Child programs run with the door's memory swapped out: RunSwapped saves
// the door's memory image in expanded memory (EMS) when there is enough of
// it, else in a hidden swap file, shrinks the door's DOS memory block to its
// resident part, runs the child through the command processor and restores
// everything afterwards.
//
// The door's memory block lives in the PC's memory (pcmem.h) from its
// program segment prefix at DoorPsp, with its memory control block in the
// paragraph before: the resident part (the PSP and the swapper's EXEC
// parameter block, program name and command tail) below SwapImageSeg, the
// SwapImage (the door's data, stack and heap) from there up to the heap top.
//
// What this means on Linux: the door's own code and variables are those of
// the Linux process, and the child is a process of its own that cannot
// touch them, so what moves is the image of the modelled DOS memory block
// in the PC's memory. The swap happens exactly as on a PC: EMS is tried
// first (this machine has no expanded memory manager, so the swap file is
// used), the free disk space is checked, the hidden swap file exists only
// while the child runs, the block is shrunk (DOS puts a free block's control
// block into the released memory, so the image really is overwritten while
// the child runs) and grown again, and a swap-in that fails ends the door
// at once with exit code 253 or 254.
#pragma once
#include "platform/runtime/runtime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The door's memory block.
constexpr uint16_t DoorPsp = 0x1000;
constexpr uint16_t SwapImageSeg = 0x1100; // the resident part is 4 KB
constexpr uint16_t TopOfMemorySeg = 0xA000;

// The swapper's variables.
struct SwapperState {
    bool UseEms = true;
    int32_t ImageSize = 0;
    bool EmsAllocated = false;
    bool FileAllocated = false;
    uint16_t EmsHandle = 0, EmsFrame = 0;
    std::string SwapName; // at most 80 characters
    uint8_t SwapKind = 0; // 1 EMS, 0 file
    uint32_t Remaining = 0;
    uint16_t SavedSize = 0; // paragraphs of the door's block before the shrink
    uint16_t Result = 1;
};
extern SwapperState Swapper;

// The top of the door's heap, as a linear address in the PC's memory: the
// last byte of the image is just below it. The door's heap fills its block.
extern uint32_t HeapPtr;

// Results of RunSwapped.
constexpr uint16_t SwapRan = 0;
constexpr uint16_t SwapFailed = 1;
constexpr uint16_t SwapNoRoom = 99;

// Runs COMSPEC with the tail " /C " + commandLine. 0 the child ran; 1 saving
// the image or shrinking the block failed (nothing ran); 99 no room for the
// image; else the DOS error of the EXEC call. The child's exit code is not
// fetched.
uint16_t RunSwapped(std::string_view swapFile, std::string_view commandLine);

// Allocates EMS pages or creates the swap file for the image up to
// lastToSave (a linear address). False when either is allocated already.
bool PrepareSwap(uint32_t lastToSave, std::string_view swapFile);
// Swaps out, runs program with tail, swaps in; returns Result.
uint16_t SwapAndRun(std::string_view program, std::string_view tail);
// Frees the EMS handle, or closes and deletes the swap file.
void ReleaseSwap();

// Start-up: lays out the door's memory block and installs the exit
// procedure that releases the swap, chained in front of the previous one.
void InitSwapper();

// Runs the child: program name and command tail (without its length byte
// and carriage return) as the EXEC call gets them; returns 0 when it ran,
// else the DOS error. ExecChild gives the child the sysop's terminal;
// tests put a stand-in here that plays the child.
using ChildProc = uint16_t (*)(const std::string& program, const std::string& tail);
uint16_t ExecChild(const std::string& program, const std::string& tail);
extern ChildProc RunChild;

} // namespace console
