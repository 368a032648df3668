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

bool ReadExitInfoFile(const std::string& path, ExitInfoRecord& rec, std::string& error) {
    pc::IoCheckOff unchecked;
    pc::FileMode = pc::ReadWriteDenyNone;
    pc::FileRec f;
    pc::Assign(f, path);
    pc::ResetToRead(f, sizeof(ExitInfoRecord));
    if (const int opened = pc::IOResult()) {
        error = path + (opened == pc::ioFileNotFound   ? ": not found"
                        : opened == pc::ioPathNotFound ? ": its directory is not there"
                        : opened == pc::ioAccessDenied ? ": access denied"
                                                       : ": DOS error " + std::to_string(opened));
        return false;
    }
    ExitInfoRecord read;
    uint32_t got = 0;
    pc::BlockRead(f, &read, 1, &got);
    const int failed = pc::IOResult();
    pc::Close(f);
    pc::IOResult();
    if (failed || got != 1) {
        error = path + (failed ? ": DOS error " + std::to_string(failed)
                               : ": shorter than one record of " +
                                     std::to_string(sizeof(ExitInfoRecord)) + " bytes");
        return false;
    }
    rec = read;
    return true;
}

bool WriteExitInfoFile(const std::string& path, const ExitInfoRecord& rec) {
    return pc::ReplaceWholeFile(path, &rec, sizeof rec);
}

void LoadKitExitInfo() {
    ReadExitInfo(DoorState.ExitInfo);
}

} // namespace kit
