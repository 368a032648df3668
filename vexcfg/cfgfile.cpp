#include "vexcfg/cfgfile.h"

#include "platform/dos.h"
#include "platform/runtime.h"
#include "vexcfg/cfgstate.h"

#include <cerrno>
#include <cstdio>

namespace vexcfg {

namespace {

constexpr const char* TempFileName = "VEXCFG.$$$";
constexpr uint32_t RecordSize = sizeof(liner::ConfigRecord);

// Writes the record to the temporary file with the I/O check off; returns
// the first DOS error, 0 on success.
int WriteTemp(pc::FileRec& f) {
    pc::IoCheckOff off;
    pc::Rewrite(f, RecordSize);
    if (int r = pc::IOResult()) return r;
    pc::BlockWrite(f, &Config, 1);
    int r = pc::IOResult();
    pc::Close(f);
    int c = pc::IOResult();
    return r ? r : c;
}

void DropTemp(pc::FileRec& f) {
    pc::IoCheckOff off;
    pc::Erase(f);
    pc::IOResult();
}

} // namespace

void LoadConfig() {
    pc::FileRec f;
    pc::Assign(f, ConfigFileName);
    int r;
    {
        pc::IoCheckOff off;
        pc::Reset(f, RecordSize);
        r = pc::IOResult();
    }
    if (r != 0) {
        // Rewrite asks for the same access as Reset, so a file that exists
        // but cannot be opened fails here too and is never emptied.
        pc::Rewrite(f, RecordSize);
        pc::BlockWrite(f, &Config, 1);
        pc::Close(f);
        pc::Reset(f, RecordSize);
    }
    pc::BlockRead(f, &Config, 1);
    pc::Close(f);
}

void WriteConfig() {
    pc::FileRec f;
    pc::Assign(f, TempFileName);
    int r = WriteTemp(f);
    if (r == 0 &&
        std::rename(pc::HostPath(TempFileName).c_str(), pc::HostPath(ConfigFileName).c_str()) != 0)
        r = pc::DosErrorFromErrno(errno);
    if (r != 0) {
        DropTemp(f);
        pc::SetIoResult(r);
    }
}

} // namespace vexcfg
