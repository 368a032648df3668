#include "console/cdplayer.h"

#include "console/consolestate.h"
#include "console/statuspage.h"
#include "console/twodigits.h"
#include "directvideo/directvideo.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"
#include "platform/runtime/runtime.h"
#include "records/textfit.h"

#include <cstring>

namespace console {

CdDeviceRecord CdDevice;
uint8_t CdDrive = 0;
char CdDriveLetter = 'A';
CdDiscRecord CdDisc;
CdTrackEntry CdTrackTable[CdTracks + 1];
uint8_t CdPosition[10] = {};
uint8_t CdAudioChannel[8] = {};

namespace {

constexpr size_t RequestSize = 201;
uint8_t Request[RequestSize];

constexpr uint8_t DriveEntryBytes = 5;
constexpr int MaxDrives = 26;
constexpr uint16_t DeviceNameOffset = 10;
constexpr size_t DeviceNameMax = 8;

// IOCTL control codes.
constexpr uint8_t IoEject = 0, IoReset = 2, IoCloseTray = 5;
constexpr uint8_t IoAudioChannel = 4, IoDiscInfo = 10, IoTrackInfo = 11, IoQChannel = 12;

// Device-driver request commands and lengths.
constexpr uint8_t PlayAudio = 132, StopAudio = 133, ResumeAudio = 136;
constexpr uint8_t ShortRequest = 13, PlayRequest = 22;
constexpr uint16_t ErrorBit = 0x8000;

pc::ExitProcType previousExitProc = nullptr;

void Multiplex(uint16_t ax, pc::Registers& r) {
    r.ax = ax;
    pc::Intr(0x2F, r);
}

// Number of drives; first holds the first drive's number.
uint16_t CdDrives(uint16_t& first) {
    pc::Registers r;
    r.bx = 0;
    Multiplex(0x1500, r);
    first = r.cx;
    return r.bx;
}

void CloseDevice() {
    if (CdDevice.Handle == 0) return;
    pc::Registers r;
    r.ax = 0x3E00;
    r.bx = CdDevice.Handle;
    pc::MsDos(r);
    CdDevice.Handle = 0;
}

void CdExitProc() {
    pc::ExitProc = previousExitProc;
    CloseDevice();
}

std::string DeviceName() {
    uint8_t list[DriveEntryBytes * MaxDrives] = {};
    pc::Registers r;
    r.far = list;
    Multiplex(0x1501, r);
    uint16_t ofs = static_cast<uint16_t>(list[1] | list[2] << 8);
    uint16_t seg = static_cast<uint16_t>(list[3] | list[4] << 8);
    std::string name;
    for (uint16_t i = 0; i < DeviceNameMax; ++i) {
        char ch =
            static_cast<char>(pc::Mem(seg, static_cast<uint16_t>(ofs + DeviceNameOffset + i)));
        if (ch == ' ') break;
        name += ch;
    }
    return name;
}

uint16_t OpenDevice(const std::string& name) {
    std::string asciiz = name;
    pc::Registers r;
    r.ax = 0x3D00; // read
    r.far = asciiz.data();
    r.flags = pc::CarryFlag;
    pc::MsDos(r);
    if (r.flags & pc::CarryFlag) return 0;
    return r.ax;
}

bool Ioctl(uint16_t ax, uint16_t count) {
    if (CdDevice.Handle == 0) return false;
    pc::Registers r;
    r.ax = ax;
    r.bx = CdDevice.Handle;
    r.cx = count;
    r.far = Request;
    r.flags = pc::CarryFlag;
    pc::MsDos(r);
    return !(r.flags & pc::CarryFlag);
}

// Sends the device-driver request now in Request to the drive.
bool DriverRequest(uint8_t length, uint8_t command) {
    Request[0] = length;
    Request[1] = 0;
    Request[2] = command;
    if (CdDevice.Handle == 0) return false;
    pc::Registers r;
    r.cx = CdDrive;
    r.far = Request;
    Multiplex(0x1510, r);
    uint16_t status = static_cast<uint16_t>(Request[3] | Request[4] << 8);
    return !(status & ErrorBit);
}

void PutLong(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Request[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void ReadDrives() {
    uint16_t first = 0;
    if (CdDrives(first) == 0) return;
    CdDrive = static_cast<uint8_t>(first);
    CdDriveLetter = static_cast<char>('A' + CdDrive);
}

void ReadDiscInfo() {
    if (!CdIoctlRead(IoDiscInfo, 6)) return;
    CdDisc.LowestTrack = Request[1];
    CdDisc.HighestTrack = Request[2];
    CdDisc.LeadOut = RedBookToHsg(Request[5], Request[4], Request[3]);
}

std::string Field(uint8_t value) {
    return liner::PadVisible(TwoDigits(std::to_string(value)), 2);
}

} // namespace

int32_t RedBookToHsg(uint8_t minute, uint8_t second, uint8_t frame) {
    return minute * 4500 + second * 75 + frame - 150;
}

bool CdIoctlRead(uint8_t code, uint16_t count) {
    std::memset(Request, 0, RequestSize);
    Request[0] = code;
    return Ioctl(0x4402, count);
}

bool CdIoctlWrite(uint8_t code) {
    std::memset(Request, 0, RequestSize);
    Request[0] = code;
    return Ioctl(0x4403, 1);
}

bool CdTrackStart(uint8_t track, int32_t& start) {
    std::memset(Request, 0, RequestSize);
    Request[0] = IoTrackInfo;
    Request[1] = track;
    if (!Ioctl(0x4402, 6)) return false;
    start = RedBookToHsg(Request[4], Request[3], Request[2]);
    return true;
}

bool CdStop() {
    std::memset(Request, 0, RequestSize);
    return DriverRequest(ShortRequest, StopAudio);
}

bool CdResume() {
    std::memset(Request, 0, RequestSize);
    return DriverRequest(ShortRequest, ResumeAudio);
}

bool CdPlayTrack(uint8_t track, int32_t length) {
    int32_t start = 0;
    if (!CdTrackStart(track, start)) return false; // no such track on the disc
    std::memset(Request, 0, RequestSize);
    Request[13] = 0; // sector numbers
    PutLong(14, static_cast<uint32_t>(start));
    PutLong(18, static_cast<uint32_t>(length));
    return DriverRequest(PlayRequest, PlayAudio);
}

bool CdEject() {
    return CdIoctlWrite(IoEject);
}
bool CdCloseTray() {
    return CdIoctlWrite(IoCloseTray);
}
bool CdReset() {
    return CdIoctlWrite(IoReset);
}

void CdPlayKey(uint8_t track) {
    if (track < 1 || track > CdTracks) return;
    CdStop();
    CdPlayTrack(track, CdTrackTable[track].Length);
}

void CdInit() {
    CdDevice = CdDeviceRecord{};
    uint16_t first = 0;
    if (CdDrives(first) == 0) return;
    CdDevice.Name = DeviceName();
    if (CdDevice.Name.empty()) return;
    CdDevice.Handle = OpenDevice(CdDevice.Name);
    if (CdDevice.Handle == 0) return;
    ReadDrives();
    ReadDiscInfo();
    previousExitProc = pc::ExitProc;
    pc::ExitProc = CdExitProc;
}

// The last track ends at the lead-out; a track the disc does not have gets
// an empty entry.
void CdRefresh() {
    ReadDrives();
    ReadDiscInfo();
    if (CdIoctlRead(IoAudioChannel, 8))
        std::memcpy(CdAudioChannel, &Request[1], sizeof CdAudioChannel);
    else
        std::memset(CdAudioChannel, 0, sizeof CdAudioChannel);
    for (int t = 1; t <= CdTracks; ++t) {
        CdTrackEntry entry;
        if (CdTrackStart(static_cast<uint8_t>(t), entry.Start)) {
            bool last = t == CdDisc.HighestTrack;
            if (last || !CdTrackStart(static_cast<uint8_t>(t + 1), entry.Next))
                entry.Next = CdDisc.LeadOut;
            entry.Length = entry.Next - entry.Start;
        }
        CdTrackTable[t] = entry;
    }
    ShowCdPage();
}

std::string CdPageTop() {
    return liner::PadVisible("Hidden Cd-rom player\xB3 [Shift]  F2=stop  F3=resume  F4=Eject  "
                             "F5=Close  F6=Reset",
                             StatusWidth);
}

std::string CdPageBottom() {
    return liner::PadVisible("      Neat huh      \xB3 Track : " + Field(CdPosition[1]) +
                                 "   TIME : " + Field(CdPosition[3]) + ":" + Field(CdPosition[4]) +
                                 "         CTRL-F1 to F10  to play",
                             StatusWidth);
}

// A failed position request keeps the last report on the page.
void ShowCdPage() {
    SysopPage = CdPage;
    StatusColour c = StatusColours();
    dv::WriteColorAt(1, StatusTopRow, c.Foreground, c.Background, CdPageTop());
    if (CdIoctlRead(IoQChannel, 10)) std::memcpy(CdPosition, &Request[1], sizeof CdPosition);
    dv::WriteColorAt(1, StatusBottomRow, c.Foreground, c.Background, CdPageBottom());
}

} // namespace console
