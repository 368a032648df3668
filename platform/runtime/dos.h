// DOS services of the run-time library: files, text files, directories,
// the environment and the command line, on Linux with DOS semantics.
//
// Paths stay DOS-style inside the system ("C:\RA\CONFIG.RA", "..\NODE1",
// "exitinfo.bbs"): both slashes separate components, a drive letter maps to
// a directory (VEX_DRIVE_<letter>, default the root), and a component that
// does not exist under its exact name is looked up without regard to case.
// The translation happens only here, at the boundary (HostPath).
//
// Every file operation records its result for the I/O check (runtime.h).
#pragma once
#include "platform/runtime/pstring.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// --- paths ------------------------------------------------------------------

// The Linux path for a DOS path. Existing components are matched without
// regard to case; the rest is kept as written.
std::string HostPath(std::string_view dosPath);
// A host path shown DOS-style (for ParamStr(0), GetDir and the like).
std::string DosPath(std::string_view hostPath);

// --- typed and untyped files ---------------------------------------------------

enum FileModeValue : uint16_t {
    fmClosed = 0xD7B0,
    fmInput = 0xD7B1,
    fmOutput = 0xD7B2,
    fmInOut = 0xD7B3
};

// Access and sharing for Reset of untyped files, as DOS open mode bits:
// low 3 bits 0 read, 1 write, 2 read-write; 40h deny none.
extern uint8_t FileMode;
constexpr uint8_t ReadWriteDenyNone = 0x42;

struct FileRec {
    int fd = -1;
    uint16_t mode = fmClosed;
    uint32_t recSize = 128;
    std::string name; // as assigned (DOS form)
};

void Assign(FileRec& f, std::string_view name);
void Reset(FileRec& f, uint32_t recSize = 128);
// Reset for a file that is only read: where the access FileMode asks for is
// refused, the file is opened for reading alone (a write then fails).
void ResetToRead(FileRec& f, uint32_t recSize = 128);
void Rewrite(FileRec& f, uint32_t recSize = 128);
// count records; without result, reading fewer than count is error 100.
void BlockRead(FileRec& f, void* buf, uint32_t count, uint32_t* result = nullptr);
void BlockWrite(FileRec& f, const void* buf, uint32_t count, uint32_t* result = nullptr);
void Seek(FileRec& f, int32_t record);
void Close(FileRec& f);
void Erase(FileRec& f);

// --- text files -------------------------------------------------------------------

struct TextRec {
    int fd = -1;
    uint16_t mode = fmClosed;
    std::string name;
    std::string buf; // read-ahead or pending output
    size_t pos = 0;  // read position in buf
    bool atEof = false;
};

void Assign(TextRec& t, std::string_view name);
void Reset(TextRec& t);
void Rewrite(TextRec& t);
void Append(TextRec& t);
// Reads one line (ended by CR LF, LF or end of file); keeps at most max
// characters and skips the rest of the line.
void ReadLn(TextRec& t, std::string& line, size_t max = 255);
template <size_t N> void ReadLn(TextRec& t, PString<N>& s) {
    std::string line;
    ReadLn(t, line, N);
    s = line;
}
bool Eof(TextRec& t);
void Write(TextRec& t, std::string_view s);
void WriteLn(TextRec& t, std::string_view s = {}); // ends the line with CR LF
void Close(TextRec& t);

// --- directories and file attributes -----------------------------------------------

// DosError: result of the directory services (FindFirst and friends).
extern int DosError;

enum FileAttr : uint8_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct SearchRec {
    uint8_t attr = 0;
    int32_t time = 0; // packed DOS date and time
    int32_t size = 0;
    PString<12> name;
};

// The first entry that matches path (wildcards in the last component) and
// attr; DosError 0 when one was found.
void FindFirst(std::string_view path, uint8_t attr, SearchRec& s);

void SetFAttr(std::string_view path, uint8_t attr);

// A directory, or a link to one, is there under path. Leaves DosError and
// the I/O check alone.
bool IsDirectory(std::string_view path);

// Current directory, DOS form ("C:\HOME\BBS" for /home/bbs with drive C at /).
// drive 0 = current.
std::string GetDir(uint8_t drive = 0);
void ChDir(std::string_view path); // I/O checked
int64_t DiskFree(uint8_t drive);   // bytes free; -1 for an invalid drive

// --- environment and command line --------------------------------------------------------

// Names are matched in upper case. COMSPEC has a value even when unset (the
// user's shell, else /bin/sh), as a DOS machine always has one.
std::string GetEnv(std::string_view name);
int ParamCount();
std::string ParamStr(int index); // 0 = the program's full path, DOS form
void SetArgs(int argc, char** argv);

// --- child programs ----------------------------------------------------------------------------

// Where the standard input, output and error of the child programs started
// from now on go; -1 keeps the program's own. The child gets them as
// blocking descriptors whatever the door uses them as.
//
// A pump keeps the door working while the child runs (moving the caller's
// bytes between the link and the child's streams): Exec calls Pump until the
// child has ended, then Ended once. Pump waits at most ms milliseconds for
// its own descriptors and for childGone (readable when the child has ended;
// -1 when the system cannot tell, then ms is short).
class ChildPump {
  public:
    virtual ~ChildPump() = default;
    virtual void Pump(int childGone, int ms) = 0;
    virtual void Ended() = 0;
};
struct ChildStreams {
    int in = -1, out = -1, err = -1;
    // The child's input is the sysop's terminal: the child gets it with job
    // control (its own process group in the terminal's foreground, or a
    // pseudo-terminal in between when it is not this program's own).
    bool sysopTerminal = false;
    ChildPump* pump = nullptr;
};
void SetChildStreams(const ChildStreams& streams);

// Runs program (a host or DOS path) with a command line through the system;
// DosError is 0 when it ran. DosExitCode gives its exit code.
void Exec(std::string_view program, std::string_view commandLine);
int DosExitCode();

} // namespace pc
