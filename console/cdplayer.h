// The hidden audio CD player: status page 11 and the requests behind the
// CD keys. The drive is driven through the CD-ROM extensions (interrupt 2Fh,
// functions 1500h, 1501h, 1510h) and through IOCTL calls on the CD-ROM
// device driver, opened by its device name. Without extensions, drive or
// device the player is off: the page still shows, the requests fail quietly.
#pragma once
#include <cstdint>
#include <string>

namespace console {

struct CdDeviceRecord {
    std::string Name;    // at most 8 characters
    uint16_t Handle = 0; // 0: no player
};
extern CdDeviceRecord CdDevice;
extern uint8_t CdDrive;    // 0 = A:
extern char CdDriveLetter; // "A" + CdDrive

struct CdDiscRecord {
    uint8_t LowestTrack = 0, HighestTrack = 0;
    int32_t LeadOut = 0; // sector of the lead-out
};
extern CdDiscRecord CdDisc;

constexpr int CdTracks = 40;
struct CdTrackEntry {
    int32_t Start = 0, Next = 0, Length = 0; // sectors
};
extern CdTrackEntry CdTrackTable[CdTracks + 1]; // [1] .. [40]

// The last Q-channel report: control and ADR, track, index, minute, second,
// frame in the track, zero, minute, second, frame on the disc.
extern uint8_t CdPosition[10];
// The audio channel settings as last read (kept, not used).
extern uint8_t CdAudioChannel[8];

// Start-up: finds the first CD-ROM drive, opens its device, reads the disc
// information and installs the exit procedure that closes the device.
void CdInit();
// Shift-F1: reads drives, disc and track data again, then shows page 11.
void CdRefresh();
// Draws page 11 (CdPage, stored in SysopPage) after asking the drive for its position.
void ShowCdPage();

int32_t RedBookToHsg(uint8_t minute, uint8_t second, uint8_t frame);
// The start sector of track; false when the track-info request fails.
bool CdTrackStart(uint8_t track, int32_t& start);

bool CdStop();
bool CdResume();
// Plays length sectors from the start of track, asked of the drive now.
bool CdPlayTrack(uint8_t track, int32_t length);
bool CdEject();
bool CdCloseTray();
bool CdReset();
// Ctrl-Fn: stops, then plays track n for its length in the track table.
void CdPlayKey(uint8_t track);

bool CdIoctlRead(uint8_t code, uint16_t count);
bool CdIoctlWrite(uint8_t code);

// The two rows of page 11 for the position report now held.
std::string CdPageTop();
std::string CdPageBottom();

} // namespace console
