#include "kit/state/exitinfofile.h"

#include "kit/state/doorstate.h"
#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

namespace kit {

namespace {

void Open(pc::FileRec& f) {
    pc::FileMode = pc::ReadWriteDenyNone;
    pc::Assign(f, ExitInfoFileName);
    pc::Reset(f, sizeof(ExitInfoRecord));
}

// A read needs no write access: a file the program may not write is read.
void OpenToRead(pc::FileRec& f) {
    pc::FileMode = pc::ReadWriteDenyNone;
    pc::Assign(f, ExitInfoFileName);
    pc::ResetToRead(f, sizeof(ExitInfoRecord));
}

} // namespace

void ReadExitInfo(ExitInfoRecord& rec) {
    ExitInfoRecord read;
    pc::FileRec f;
    OpenToRead(f);
    pc::BlockRead(f, &read, 1);
    pc::Close(f);
    rec = read;
}

bool TryReadExitInfo(ExitInfoRecord& rec, int* openError) {
    pc::FileRec f;
    {
        pc::IoCheckOff unchecked;
        OpenToRead(f);
        if (int error = pc::IOResult()) {
            if (openError) *openError = error;
            return false;
        }
    }
    ExitInfoRecord read, whole;
    uint32_t got = 0;
    pc::BlockRead(f, &read, 1, &got);
    if (got == 1) whole = read;
    rec = whole;
    pc::Close(f);
    return true;
}

void WriteExitInfo(const ExitInfoRecord& rec) {
    pc::FileRec f;
    Open(f);
    pc::BlockWrite(f, &rec, 1);
    pc::Close(f);
}

void UpdateExitInfo(const std::function<void(ExitInfoRecord&)>& change, ExitInfoWriteBack how) {
    ExitInfoRecord rec;
    pc::FileRec f;
    Open(f);
    pc::BlockRead(f, &rec, 1);
    if (how == ExitInfoWriteBack::Anew) {
        pc::Close(f);
        change(rec);
        pc::Rewrite(f, sizeof rec);
    } else {
        change(rec);
        pc::Seek(f, 0);
    }
    pc::BlockWrite(f, &rec, 1);
    pc::Close(f);
}

bool ReadExitInfoFile(const std::string& path, ExitInfoRecord& rec) {
    return pc::ReadWholeFile(path, &rec, sizeof rec);
}

bool WriteExitInfoFile(const std::string& path, const ExitInfoRecord& rec) {
    return pc::ReplaceWholeFile(path, &rec, sizeof rec);
}

void LoadKitExitInfo() {
    ReadExitInfo(DoorState.ExitInfo);
}

} // namespace kit
