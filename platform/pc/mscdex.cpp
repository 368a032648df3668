#include "platform/pc/mscdex.h"

#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pc {

namespace {

constexpr char DeviceName[] = "MSCD001";
constexpr uint16_t HeaderSeg = 0x0C00; // the device driver's header
constexpr uint8_t DriveNumber = 3;     // D:
constexpr uint16_t DeviceHandle = 5;

// Device-driver status: done, error, and the error codes used.
constexpr uint16_t StatusDone = 0x0100, StatusError = 0x8000;
constexpr uint16_t UnknownUnit = 0x01, NotReady = 0x02, UnknownCommand = 0x03;
constexpr uint16_t DosInvalidDrive = 15, DosNotReady = 21;

int cdFd = -1;
bool deviceOpen = false;
IntHandler previousMultiplex = nullptr;
IntHandler previousDos = nullptr;

uint8_t* Block(Registers& r) {
    return static_cast<uint8_t*>(r.far);
}

uint32_t Long(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ToMsf(uint32_t frames, cdrom_msf0& msf) {
    msf.minute = static_cast<uint8_t>(frames / (60 * 75));
    msf.second = static_cast<uint8_t>(frames / 75 % 60);
    msf.frame = static_cast<uint8_t>(frames % 75);
}

uint16_t PlayAudio(const uint8_t* req) {
    if (req[13] != 0) return UnknownCommand; // only sector (HSG) addressing
    uint32_t start = Long(req + 14) + 150, count = Long(req + 18);
    cdrom_msf0 from{}, to{};
    ToMsf(start, from);
    ToMsf(start + count, to);
    cdrom_msf play{};
    play.cdmsf_min0 = from.minute;
    play.cdmsf_sec0 = from.second;
    play.cdmsf_frame0 = from.frame;
    play.cdmsf_min1 = to.minute;
    play.cdmsf_sec1 = to.second;
    play.cdmsf_frame1 = to.frame;
    return ioctl(cdFd, CDROMPLAYMSF, &play) == 0 ? 0 : NotReady;
}

uint16_t StopAudio() {
    if (ioctl(cdFd, CDROMPAUSE) == 0) return 0;
    return ioctl(cdFd, CDROMSTOP) == 0 ? 0 : NotReady;
}

void DeviceRequest(Registers& r) {
    uint8_t* req = Block(r);
    if (r.cx != DriveNumber || !req) {
        r.ax = DosInvalidDrive;
        r.flags |= CarryFlag;
        return;
    }
    uint16_t error = 0;
    if (req[1] != 0) {
        error = UnknownUnit;
    } else {
        switch (req[2]) {
        case 132: error = PlayAudio(req); break;
        case 133: error = StopAudio(); break;
        case 136: error = ioctl(cdFd, CDROMRESUME) == 0 ? 0 : NotReady; break;
        default: error = UnknownCommand; break;
        }
    }
    uint16_t status = static_cast<uint16_t>(StatusDone | (error ? StatusError | error : 0));
    req[3] = Lo(status);
    req[4] = Hi(status);
    r.flags &= static_cast<uint16_t>(~CarryFlag);
}

void Multiplex(Registers& r) {
    switch (r.ax) {
    case 0x1500:
        r.bx = 1;
        r.cx = DriveNumber;
        return;
    case 0x1501:
        if (uint8_t* list = Block(r)) {
            list[0] = 0; // subunit
            list[1] = 0; // offset of the device header
            list[2] = 0;
            list[3] = Lo(HeaderSeg);
            list[4] = Hi(HeaderSeg);
        }
        return;
    case 0x1510: DeviceRequest(r); return;
    default:
        if (previousMultiplex) previousMultiplex(r);
        return;
    }
}

// A Red Book address as the control blocks hold it: frame, second, minute,
// then an unused byte.
void PutRedBook(uint8_t* at, const cdrom_msf0& msf) {
    at[0] = msf.frame;
    at[1] = msf.second;
    at[2] = msf.minute;
    at[3] = 0;
}

// IOCTL input: fills the control block after its code byte.
bool ReadControl(uint8_t* cb) {
    switch (cb[0]) {
    case 4: { // audio channel info: input channel and volume, four times
        cdrom_volctrl vol{};
        if (ioctl(cdFd, CDROMVOLREAD, &vol) != 0) vol = {0xFF, 0xFF, 0, 0};
        const uint8_t v[4] = {vol.channel0, vol.channel1, vol.channel2, vol.channel3};
        for (int i = 0; i < 4; ++i) {
            cb[1 + 2 * i] = static_cast<uint8_t>(i);
            cb[2 + 2 * i] = v[i];
        }
        return true;
    }
    case 10: { // disc info: lowest and highest track, lead-out frame, second, minute
        cdrom_tochdr hdr{};
        cdrom_tocentry lead{};
        lead.cdte_track = CDROM_LEADOUT;
        lead.cdte_format = CDROM_MSF;
        if (ioctl(cdFd, CDROMREADTOCHDR, &hdr) != 0 || ioctl(cdFd, CDROMREADTOCENTRY, &lead) != 0)
            return false;
        cb[1] = hdr.cdth_trk0;
        cb[2] = hdr.cdth_trk1;
        PutRedBook(cb + 3, lead.cdte_addr.msf);
        return true;
    }
    case 11: { // track info for the track in byte 1: start frame, second, minute
        cdrom_tocentry entry{};
        entry.cdte_track = cb[1];
        entry.cdte_format = CDROM_MSF;
        if (cb[1] == 0 || ioctl(cdFd, CDROMREADTOCENTRY, &entry) != 0) return false;
        PutRedBook(cb + 2, entry.cdte_addr.msf);
        cb[6] = static_cast<uint8_t>(entry.cdte_ctrl << 4 | entry.cdte_adr);
        return true;
    }
    case 12: { // Q-channel: where the drive plays
        cdrom_subchnl sub{};
        sub.cdsc_format = CDROM_MSF;
        if (ioctl(cdFd, CDROMSUBCHNL, &sub) != 0) return false;
        cb[1] = static_cast<uint8_t>(sub.cdsc_ctrl << 4 | sub.cdsc_adr);
        cb[2] = sub.cdsc_trk;
        cb[3] = sub.cdsc_ind;
        cb[4] = sub.cdsc_reladdr.msf.minute;
        cb[5] = sub.cdsc_reladdr.msf.second;
        cb[6] = sub.cdsc_reladdr.msf.frame;
        cb[7] = 0;
        cb[8] = sub.cdsc_absaddr.msf.minute;
        cb[9] = sub.cdsc_absaddr.msf.second;
        cb[10] = sub.cdsc_absaddr.msf.frame;
        return true;
    }
    default: return false;
    }
}

bool WriteControl(const uint8_t* cb) {
    switch (cb[0]) {
    case 0: return ioctl(cdFd, CDROMEJECT) == 0;
    case 2: return ioctl(cdFd, CDROMRESET) == 0;
    case 5: return ioctl(cdFd, CDROMCLOSETRAY) == 0;
    default: return false;
    }
}

// The device name as DOS finds it: any directory, any case, with or
// without a colon after it.
bool IsDeviceName(const char* path) {
    if (!path) return false;
    std::string name = path;
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos && cut + 1 == name.size() && name[cut] == ':') {
        name.pop_back();
        cut = name.find_last_of("\\/:");
    }
    if (cut != std::string::npos) name = name.substr(cut + 1);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name == DeviceName;
}

void Succeed(Registers& r, bool ok) {
    if (ok) {
        r.flags &= static_cast<uint16_t>(~CarryFlag);
    } else {
        r.ax = DosNotReady;
        r.flags |= CarryFlag;
    }
}

void Dos(Registers& r) {
    uint8_t function = Hi(r.ax);
    bool ours = deviceOpen && r.bx == DeviceHandle;
    if (function == 0x3D && IsDeviceName(static_cast<const char*>(r.far))) {
        deviceOpen = true;
        r.ax = DeviceHandle;
        Succeed(r, true);
    } else if (function == 0x3E && ours) {
        deviceOpen = false;
        Succeed(r, true);
    } else if (r.ax == 0x4402 && ours && r.far) {
        Succeed(r, ReadControl(Block(r)));
    } else if (r.ax == 0x4403 && ours && r.far) {
        Succeed(r, WriteControl(Block(r)));
    } else if (previousDos) {
        previousDos(r);
    }
}

void WriteDeviceHeader() {
    std::memset(&Mem(HeaderSeg, 0), 0, 22);
    SetMemW(HeaderSeg, 0, 0xFFFF); // no next driver
    SetMemW(HeaderSeg, 2, 0xFFFF);
    SetMemW(HeaderSeg, 4, 0xC800); // character device, IOCTL supported
    std::memcpy(&Mem(HeaderSeg, 10), "MSCD001 ", 8);
    Mem(HeaderSeg, 20) = static_cast<uint8_t>('A' + DriveNumber);
    Mem(HeaderSeg, 21) = 1; // units
}

} // namespace

bool InstallCdRomExtensions() {
    const char* named = std::getenv("VEX_CDROM");
    const char* path = (named && *named) ? named : "/dev/cdrom";
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (ioctl(fd, CDROM_GET_CAPABILITY) < 0) {
        ::close(fd);
        return false;
    }
    if (cdFd >= 0) ::close(cdFd);
    cdFd = fd;
    deviceOpen = false;
    WriteDeviceHeader();
    if (GetIntHandler(0x2F) != Multiplex) previousMultiplex = SetIntHandler(0x2F, Multiplex);
    if (GetIntHandler(0x21) != Dos) previousDos = SetIntHandler(0x21, Dos);
    return true;
}

} // namespace pc
