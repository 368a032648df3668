// Video and multitasker detection of the kit's start-up: the BIOS video
// mode and adapter, the DOS version (and an OS/2 DOS session), DESQview
// with its own video buffer, and a NetWare shell.
#include "kit/context/kitstartup.h"
#include "kit/state/debuglog.h"
#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"

#include <cstdio>
#include <string>

namespace kit {

namespace {

std::string Hex4(uint16_t value) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
    return buf;
}

} // namespace

uint8_t Get_Video_Mode() {
    WriteLog("Get_Video_Mode Begin");
    pc::Registers r;
    pc::SetHi(r.ax, 0x0F);
    pc::Intr(0x10, r);
    uint8_t mode = pc::Lo(r.ax);
    WriteLog("Get_Video_Mode End - " + std::to_string(mode));
    return mode;
}

bool EGAVGASystem() {
    WriteLog("EGAVGASystem Begin");
    {
        pc::Registers r;
        r.ax = 0x1C00;
        r.cx = 0x0007;
        pc::Intr(0x10, r);
        if (pc::Lo(r.ax) == 0x1C) {
            WriteLog("VGA Detected");
            return true;
        }
    }
    {
        pc::Registers r;
        r.ax = 0x1200;
        pc::SetLo(r.bx, 0x32);
        pc::Intr(0x10, r);
        if (pc::Lo(r.ax) == 0x12) {
            WriteLog("MCGA Detected");
            return true;
        }
    }
    pc::Registers r;
    pc::SetHi(r.ax, 0x12);
    pc::SetLo(r.bx, 0x10);
    r.cx = 0xFFFF;
    pc::Intr(0x10, r);
    bool ega = r.cx != 0xFFFF;
    if (ega) WriteLog("EGA Detected");
    WriteLog("EGAVGASystem End");
    return ega;
}

void InitVideo() {
    WriteLog("InitVideo Begin");
    if (Get_Video_Mode() == 7) {
        DoorState.BaseVideoSegment = pc::MonoSeg;
        DoorState.SnowCheck = false;
        WriteLog("MonoChrome Video Detected");
    } else {
        DoorState.BaseVideoSegment = pc::ColorSeg;
        DoorState.SnowCheck = !EGAVGASystem();
        WriteLog("Color Video Detected");
    }
    DoorState.VideoSegment = DoorState.BaseVideoSegment;
    DoorState.VideoOffset = 0;
    WriteLog("InitVideo End");
}

void DetectEnvironment() {
    pc::Registers v;
    pc::SetHi(v.ax, 0x30);
    pc::MsDos(v);
    DetectedMachine.DosMajor = pc::Lo(v.ax);
    DetectedMachine.DosMinor = pc::Hi(v.ax);
    const unsigned major = DetectedMachine.DosMajor, minor = DetectedMachine.DosMinor;

    if (major == 20) {
        DetectedMachine.OS2Session = true;
        WriteLog(std::string("Detected ") + "OS/2 " + std::to_string(major / 10) + "." +
                 std::to_string(minor) + " Dos Session");
    } else {
        WriteLog("Detected DOS V" + std::to_string(major) + "." + std::to_string(minor));
        WriteLog("Checking For DesqView");
        pc::Registers d;
        d.ax = 0x2B01;
        d.cx = 0x4445;
        d.dx = 0x5351;
        pc::MsDos(d);
        DoorState.DESQviewPresent = pc::Lo(d.ax) != 0xFF;
        if (DoorState.DESQviewPresent) {
            WriteLog("\xFE Using DesqView video address ");
            pc::Registers b;
            pc::SetHi(b.ax, 0xFE);
            b.es = DoorState.VideoSegment;
            b.di = DoorState.VideoOffset;
            pc::Intr(0x10, b);
            DoorState.VideoSegment = b.es;
            DoorState.VideoOffset = b.di;
            WriteLog("Using DesqView video address " + Hex4(DoorState.VideoSegment) + ":" +
                     Hex4(DoorState.VideoOffset));
        }
    }

    pc::Registers n;
    pc::SetHi(n.ax, 0xDC);
    pc::MsDos(n);
    DetectedMachine.NetWarePresent = pc::Lo(n.ax) != 0;
}

} // namespace kit
