// The CD-ROM extensions on interrupt 2Fh (functions 1500h, 1501h, 1510h)
// and the CD-ROM device driver's IOCTL calls (interrupt 21h, 4402h and
// 4403h on the handle that opening the device name "MSCD001" gives), over
// Linux's CD-ROM driver: the device VEX_CDROM names, else /dev/cdrom.
//
// The machine has one drive, D:, when that device opens and answers as a
// CD-ROM drive; otherwise nothing is installed and interrupt 2Fh keeps
// answering "not installed". Other functions go on to the handlers that
// were installed before.
//
// Requests: play audio (84h, sector addressing), stop audio (85h: a pause,
// or a stop when nothing plays), resume audio (88h). IOCTL input: audio
// channel info (4), disc info (10), track info (11), Q-channel info (12).
// IOCTL output: eject (0), reset (2), close tray (5). Track and index numbers
// are reported in binary.
#pragma once

namespace pc {

// Installs the handlers when the CD-ROM device is there; true then.
bool InstallCdRomExtensions();

} // namespace pc
