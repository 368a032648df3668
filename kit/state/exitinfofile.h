// EXITINFO.BBS on disk: the one place that names the file, opens it, reads
// it and writes it, for the door and for the programs beside it. Everybody
// else goes through these routines.
//
// The file holds one ExitInfoRecord at offset 0 and is always read and
// written whole, as record 0 of a file of 2363-byte records, with the
// file-sharing mode read-write, deny none; a read of a file the program may
// not write opens it for reading alone. Every step of the door's routines
// has the run-time I/O check, so a failure ends the program as a run-time
// error with its number.
// What a missing file means is the caller's business: the kit checks first
// and ends with exit code 5, the door's loader halts with its own message
// (TryReadExitInfo), the sysop's page byte and the caller editor let the
// I/O check report it.
//
// Two copies of the record live in memory: the kit's (DoorState.ExitInfo,
// loaded by LoadKitExitInfo) and the door's (liner::DoorExitInfo, loaded by
// LoadFiles). The caller editor keeps its own while it runs.
#pragma once
#include "kit/state/exitinfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kit {

// The file name, relative to the current directory.
constexpr const char* ExitInfoFileName = "exitinfo.bbs";

// Reads record 0 whole into rec. A missing file, a file shorter than one
// record or any other file error is a run-time I/O error and leaves rec as
// it was.
void ReadExitInfo(ExitInfoRecord& rec);

// As ReadExitInfo, but false (rec untouched, *openError the DOS error) when
// the file cannot be opened; a file shorter than one record gives a record
// of zero bytes. Errors of reading or closing an opened file are run-time
// I/O errors.
bool TryReadExitInfo(ExitInfoRecord& rec, int* openError = nullptr);

// Writes rec over record 0. The file is not truncated.
void WriteExitInfo(const ExitInfoRecord& rec);

// How UpdateExitInfo puts the changed record back.
enum class ExitInfoWriteBack : uint8_t {
    InPlace, // in the same open, over record 0; the file keeps its length
    Anew,    // the file closed, created anew and given the record as its only one
};

// Reads record 0, lets change alter it and writes it back; every byte the
// change leaves alone is written as it was read. A failed read writes
// nothing.
void UpdateExitInfo(const std::function<void(ExitInfoRecord&)>& change,
                    ExitInfoWriteBack how = ExitInfoWriteBack::InPlace);

// Reads record 0 of the EXITINFO.BBS at path (a program that is not the
// door: the launcher, after the door), with the I/O check off. False, rec
// untouched and error naming the path and the reason, when the file cannot
// be opened or holds less than one record.
bool ReadExitInfoFile(const std::string& path, ExitInfoRecord& rec, std::string& error);
// The node tool writes the file by a host path and is told when it fails:
// the file replaced whole with the record as its only one (ReplaceWholeFile
// in platform/files/wholefile.h; false, errno saying why, when that fails).
bool WriteExitInfoFile(const std::string& path, const ExitInfoRecord& rec);

// The kit's copy, DoorState.ExitInfo, read afresh (as ReadExitInfo). The
// drop-file reader and the file display call it after their existence check.
void LoadKitExitInfo();

} // namespace kit
