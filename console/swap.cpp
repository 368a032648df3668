#include "console/swap.h"

#include "platform/display/display.h"
#include "platform/files/privatefile.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace console {

SwapperState Swapper;
uint32_t HeapPtr = pc::Linear(TopOfMemorySeg, 0);
ChildProc RunChild = ExecChild;

namespace {

constexpr uint32_t EmsPageBytes = 16384;
constexpr uint32_t FileChunkBytes = 32768;
constexpr size_t SwapNameMax = 80;
constexpr size_t ProgramNameMax = 63;
constexpr size_t TailMax = 126;

// The resident part: offsets in the door's PSP segment.
constexpr uint16_t PspTopOfMemory = 0x02;
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t ExecBlock = 0x100;   // environment, tail, FCB 1, FCB 2
constexpr uint16_t ProgramName = 0x110; // 63 characters and a zero byte
constexpr uint16_t CommandTail = 0x150; // length, 126 characters, CR
constexpr uint16_t Fcb1 = 0x1D0, Fcb2 = 0x1F8;
constexpr uint16_t DoorEnvironmentSeg = 0x0F00;

// Memory control blocks: type 'M' (more follow) or 'Z' (the last), owner
// PSP (0 for a free block), size in paragraphs.
constexpr uint8_t McbMore = 'M', McbLast = 'Z';
constexpr uint16_t McbOwner = 1, McbSize = 3;
constexpr uint16_t DoorMcb = DoorPsp - 1;

pc::FileRec SwapHandle;
pc::ExitProcType previousExitProc = nullptr;

uint32_t ImageStart() {
    return pc::Linear(SwapImageSeg, 0);
}

void WriteMcb(uint16_t seg, uint8_t type, uint16_t owner, uint16_t size) {
    pc::Mem(seg, 0) = type;
    pc::SetMemW(seg, McbOwner, owner);
    pc::SetMemW(seg, McbSize, size);
}

// DOS function 4Ah on the door's block. Shrinking puts a free block into
// the memory released; growing takes it back. Nothing else allocates memory
// in this machine's arena while the child runs (the child is a process of
// its own), so DOS refuses only a size beyond the top of memory.
bool ResizeDoorBlock(uint16_t paragraphs) {
    uint32_t end = uint32_t(DoorPsp) + paragraphs;
    if (paragraphs == 0 || end > TopOfMemorySeg) return false;
    if (end + 1 < TopOfMemorySeg) {
        WriteMcb(DoorMcb, McbMore, DoorPsp, paragraphs);
        WriteMcb(static_cast<uint16_t>(end), McbLast, 0,
                 static_cast<uint16_t>(TopOfMemorySeg - end - 1));
    } else {
        WriteMcb(DoorMcb, McbLast, DoorPsp, paragraphs);
    }
    return true;
}

// Ends the program at once, as function 4Ch from the resident part: the
// door's memory is not what it was, so no exit procedure may run. The
// sysop's terminal is handed back first.
[[noreturn]] void EndAtOnce(int code) {
    pc::StopDisplay();
    std::_Exit(code);
}

// --- expanded memory ------------------------------------------------------------------

bool EmsCall(uint16_t ax, pc::Registers& r) {
    r.ax = ax;
    pc::Intr(0x67, r);
    return pc::Hi(r.ax) == 0;
}

// A manager is present when its device EMMXXXX0 opens.
bool EmsPresent() {
    static char device[] = "EMMXXXX0";
    pc::Registers r;
    r.ax = 0x3D02;
    r.far = device;
    r.flags = pc::CarryFlag;
    pc::MsDos(r);
    if (r.flags & pc::CarryFlag) return false;
    pc::Registers c;
    c.ax = 0x3E00;
    c.bx = r.ax;
    pc::MsDos(c);
    return true;
}

bool MapEmsPage(uint16_t logical) {
    pc::Registers r;
    r.bx = logical;
    r.dx = Swapper.EmsHandle;
    return EmsCall(0x4400, r); // into physical page 0
}

void EmsPageMap(uint16_t function) {
    pc::Registers r;
    r.dx = Swapper.EmsHandle;
    EmsCall(function, r);
}

void FreeEms() {
    pc::Registers r;
    r.dx = Swapper.EmsHandle;
    EmsCall(0x4500, r);
    Swapper.EmsAllocated = false;
}

bool AllocateEms() {
    pc::Registers r;
    r.bx = static_cast<uint16_t>((uint32_t(Swapper.ImageSize) + EmsPageBytes - 1) / EmsPageBytes);
    if (!EmsCall(0x4300, r)) return false;
    Swapper.EmsAllocated = true;
    Swapper.EmsHandle = r.dx;
    pc::Registers f;
    if (EmsCall(0x4100, f)) {
        Swapper.EmsFrame = f.bx;
        return true;
    }
    FreeEms();
    return false;
}

bool EmsSwapOut() {
    EmsPageMap(0x4700);
    uint32_t at = ImageStart();
    for (uint16_t page = 0; Swapper.Remaining > 0; ++page, at += EmsPageBytes) {
        if (!MapEmsPage(page)) return false;
        uint32_t n = std::min(EmsPageBytes, Swapper.Remaining);
        std::memcpy(&pc::PcMem[pc::Linear(Swapper.EmsFrame, 0)], &pc::PcMem[at], n);
        Swapper.Remaining -= n;
    }
    EmsPageMap(0x4800);
    Swapper.SwapKind = 1;
    return true;
}

void EmsSwapIn() {
    EmsPageMap(0x4700);
    uint32_t at = ImageStart();
    for (uint16_t page = 0; Swapper.Remaining > 0; ++page, at += EmsPageBytes) {
        if (!MapEmsPage(page)) EndAtOnce(pc::ExitEmsRestoreFailed);
        uint32_t n = std::min(EmsPageBytes, Swapper.Remaining);
        std::memcpy(&pc::PcMem[at], &pc::PcMem[pc::Linear(Swapper.EmsFrame, 0)], n);
        Swapper.Remaining -= n;
    }
    EmsPageMap(0x4800);
}

// --- the swap file --------------------------------------------------------------------------

// Creates the swap file new, for the door's own user alone, never through a
// name somebody planted (a link to another file, another user's file); a
// swap file a killed door left behind is replaced. The image holds the
// door's memory, the caller's record with it, and is read back into the
// door. The platform keeps the hidden and system bits where the file system
// can; on a Linux file system this name stays visible, so the file's short
// life is what keeps it out of the way.
bool CreateSwapFile() {
    pc::Assign(SwapHandle, Swapper.SwapName);
    if (!pc::CreatePrivate(SwapHandle, 1)) return false;
    pc::IoCheckOff off;
    pc::SetFAttr(Swapper.SwapName, pc::faHidden | pc::faSysFile);
    pc::IOResult();
    return true;
}

bool FileSwapOut() {
    pc::IoCheckOff off;
    pc::Seek(SwapHandle, 0);
    if (pc::IOResult() != 0) return false;
    uint32_t at = ImageStart();
    while (Swapper.Remaining > 0) {
        uint32_t n = std::min(FileChunkBytes, Swapper.Remaining);
        uint32_t written = 0;
        pc::BlockWrite(SwapHandle, &pc::PcMem[at], n, &written);
        if (pc::IOResult() != 0 || written != n) return false;
        Swapper.Remaining -= n;
        at += FileChunkBytes;
    }
    // DOS commits the file by closing a duplicate of its handle; a Linux
    // write is in the file once it returns, so there is nothing to commit.
    Swapper.SwapKind = 0;
    return true;
}

void FileSwapIn() {
    pc::IoCheckOff off;
    pc::Seek(SwapHandle, 0);
    if (pc::IOResult() != 0) EndAtOnce(pc::ExitFileRestoreFailed);
    uint32_t at = ImageStart();
    while (Swapper.Remaining > 0) {
        uint32_t n = std::min(FileChunkBytes, Swapper.Remaining);
        uint32_t got = 0;
        pc::BlockRead(SwapHandle, &pc::PcMem[at], n, &got);
        if (pc::IOResult() != 0 || got != n) EndAtOnce(pc::ExitFileRestoreFailed);
        Swapper.Remaining -= n;
        at += FileChunkBytes;
    }
}

// --- the EXEC call --------------------------------------------------------------------------

void SetFarPointer(uint16_t ofs, uint16_t target) {
    pc::SetMemW(DoorPsp, ofs, target);
    pc::SetMemW(DoorPsp, static_cast<uint16_t>(ofs + 2), DoorPsp);
}

// Fills the resident part's EXEC parameter block, program name and command
// tail. A child on this machine takes its arguments from the tail alone, so
// the two FCBs stay empty.
void BuildExec(std::string_view program, std::string_view tail) {
    std::string name(program.substr(0, ProgramNameMax));
    std::string text(tail.substr(0, TailMax));
    std::memcpy(&pc::Mem(DoorPsp, ProgramName), name.c_str(), name.size() + 1);
    pc::Mem(DoorPsp, CommandTail) = static_cast<uint8_t>(text.size());
    std::memcpy(&pc::Mem(DoorPsp, CommandTail + 1), text.data(), text.size());
    pc::Mem(DoorPsp, static_cast<uint16_t>(CommandTail + 1 + text.size())) = 13;
    std::memset(&pc::Mem(DoorPsp, Fcb1), 0, 0x50);
    pc::SetMemW(DoorPsp, ExecBlock, pc::MemW(DoorPsp, PspEnvironment));
    SetFarPointer(ExecBlock + 2, CommandTail);
    SetFarPointer(ExecBlock + 6, Fcb1);
    SetFarPointer(ExecBlock + 10, Fcb2);
}

uint16_t Exec() {
    std::string program(reinterpret_cast<const char*>(&pc::Mem(DoorPsp, ProgramName)));
    uint8_t length = pc::Mem(DoorPsp, CommandTail);
    std::string tail(reinterpret_cast<const char*>(&pc::Mem(DoorPsp, CommandTail + 1)), length);
    return RunChild(program, tail);
}

void SwapExitProc() {
    pc::ExitProc = previousExitProc;
    ReleaseSwap();
}

} // namespace

bool PrepareSwap(uint32_t lastToSave, std::string_view swapFile) {
    if (Swapper.EmsAllocated || Swapper.FileAllocated) return false;
    Swapper.ImageSize = static_cast<int32_t>(int64_t(lastToSave) - int64_t(ImageStart()));
    if (Swapper.ImageSize <= 0 || lastToSave > pc::Linear(TopOfMemorySeg, 0)) return false;
    if (Swapper.UseEms && EmsPresent() && AllocateEms()) return true;
    if (swapFile.empty()) return false;
    Swapper.SwapName = std::string(swapFile.substr(0, SwapNameMax));
    if (pc::FreeSpaceFor(Swapper.SwapName) > Swapper.ImageSize && CreateSwapFile()) {
        Swapper.FileAllocated = true;
        return true;
    }
    return false;
}

uint16_t SwapAndRun(std::string_view program, std::string_view tail) {
    Swapper.Result = SwapFailed;
    Swapper.Remaining = static_cast<uint32_t>(Swapper.ImageSize);
    bool saved = Swapper.EmsAllocated ? EmsSwapOut() : FileSwapOut();
    if (!saved) return Swapper.Result;
    Swapper.SavedSize = pc::MemW(DoorMcb, McbSize);
    // The resident part ends at the first paragraph boundary at or after the
    // image's start.
    if (ResizeDoorBlock(static_cast<uint16_t>(SwapImageSeg - DoorPsp))) {
        BuildExec(program, tail);
        Swapper.Result = Exec();
        if (!ResizeDoorBlock(Swapper.SavedSize)) EndAtOnce(pc::ExitBlockRegrowFailed);
        Swapper.Remaining = static_cast<uint32_t>(Swapper.ImageSize);
    }
    if (Swapper.SwapKind == 1)
        EmsSwapIn();
    else
        FileSwapIn();
    return Swapper.Result;
}

void ReleaseSwap() {
    if (Swapper.EmsAllocated) {
        FreeEms();
    } else if (Swapper.FileAllocated) {
        pc::IoCheckOff off;
        pc::Close(SwapHandle);
        pc::IOResult();
        pc::SetFAttr(Swapper.SwapName, 0);
        pc::Erase(SwapHandle);
        pc::IOResult();
        Swapper.FileAllocated = false;
    }
}

uint16_t RunSwapped(std::string_view swapFile, std::string_view commandLine) {
    Swapper.UseEms = true;
    Swapper.ImageSize = 0;
    Swapper.EmsAllocated = false;
    Swapper.FileAllocated = false;
    if (PrepareSwap(HeapPtr, swapFile))
        Swapper.Result = SwapAndRun(pc::GetEnv("COMSPEC"), " /C " + std::string(commandLine));
    else
        Swapper.Result = SwapNoRoom;
    ReleaseSwap();
    return Swapper.Result;
}

uint16_t ExecChild(const std::string& program, const std::string& tail) {
    pc::SuspendDisplay();
    pc::Exec(program, tail);
    uint16_t error = static_cast<uint16_t>(pc::DosError);
    pc::ResumeDisplay();
    return error;
}

void InitSwapper() {
    WriteMcb(DoorMcb, McbLast, DoorPsp, static_cast<uint16_t>(TopOfMemorySeg - DoorPsp));
    pc::Mem(DoorPsp, 0) = 0xCD; // INT 20h
    pc::Mem(DoorPsp, 1) = 0x20;
    pc::SetMemW(DoorPsp, PspTopOfMemory, TopOfMemorySeg);
    pc::SetMemW(DoorPsp, PspEnvironment, DoorEnvironmentSeg);
    HeapPtr = pc::Linear(TopOfMemorySeg, 0);
    previousExitProc = pc::ExitProc;
    pc::ExitProc = SwapExitProc;
}

} // namespace console
