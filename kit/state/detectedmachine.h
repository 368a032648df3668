// What the kit's start-up learned about DOS and the network (DetectEnvironment),
// kept for the later steps: the file-sharing set-up of InitWicket and the
// time-slice release of GiveUpTimeSlice. The video and DESQview facts live
// in DoorState.
#pragma once
#include <cstdint>

namespace kit {

struct DetectedMachineRecord {
    uint8_t DosMajor = 0; // as DOS reports it; 20 in an OS/2 DOS session
    uint8_t DosMinor = 0;
    bool OS2Session = false;     // DOS major version 20
    bool NetWarePresent = false; // a NetWare shell gave a connection number
};

extern DetectedMachineRecord DetectedMachine;

} // namespace kit
