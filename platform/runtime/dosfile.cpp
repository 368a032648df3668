// Typed, untyped and text files of the run-time library.
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

uint8_t FileMode = 2;

namespace {

void Fail(int err) {
    SetIoResult(DosErrorFromErrno(err));
}

// A name that cannot be opened: DOS tells a missing directory (3) from a
// missing file (2).
void FailOpen(int err, const std::string& dosName) {
    if (err == ENOENT) {
        std::string host = HostPath(dosName);
        size_t slash = host.rfind('/');
        std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return SetIoResult(ioPathNotFound);
    }
    Fail(err);
}

// A file operation does nothing while an earlier failure has not been read.
bool Blocked() {
    return InOutRes != 0;
}

bool IsOpen(const FileRec& f) {
    return f.fd >= 0 && f.mode != fmClosed;
}

int OpenFlagsFor(uint8_t mode) {
    switch (mode & 7) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
    }
}

int OpenHost(const std::string& dosName, int flags) {
    std::string host = HostPath(dosName);
    // Never blocks in open(): a FIFO or a line under a file's name is
    // opened without waiting and then refused (FIFOs, sockets) or set back
    // to blocking reads and writes (regular files, devices such as NUL).
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    // A regular file's reads and writes never wait, whatever the flag says.
    if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadAll(int fd, void* buf, size_t n, size_t& got) {
    got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const void* buf, size_t n, size_t& put) {
    put = 0;
    auto* p = static_cast<const char*>(buf);
    while (put < n) {
        ssize_t r = ::write(fd, p + put, n - put);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        put += static_cast<size_t>(r);
    }
    return true;
}

} // namespace

// --- typed and untyped files ---------------------------------------------------------

void Assign(FileRec& f, std::string_view name) {
    f.name = std::string(name);
    f.fd = -1;
    f.mode = fmClosed;
}

namespace {

// Opens f in the file mode; with readOnlyWhenRefused a file whose writing is
// refused is opened for reading instead.
void OpenRecords(FileRec& f, uint32_t recSize, bool readOnlyWhenRefused) {
    if (Blocked()) return;
    if (IsOpen(f)) Close(f);
    int fd = OpenHost(f.name, OpenFlagsFor(FileMode));
    if (fd < 0 && readOnlyWhenRefused && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = OpenHost(f.name, O_RDONLY);
    if (fd < 0) return FailOpen(errno, f.name);
    f.fd = fd;
    f.mode = fmInOut;
    f.recSize = recSize ? recSize : 1;
}

} // namespace

void Reset(FileRec& f, uint32_t recSize) {
    OpenRecords(f, recSize, false);
}

void ResetToRead(FileRec& f, uint32_t recSize) {
    OpenRecords(f, recSize, true);
}

void Rewrite(FileRec& f, uint32_t recSize) {
    if (Blocked()) return;
    if (IsOpen(f)) Close(f);
    int fd = OpenHost(f.name, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) return FailOpen(errno, f.name);
    f.fd = fd;
    f.mode = fmInOut;
    f.recSize = recSize ? recSize : 1;
}

void BlockRead(FileRec& f, void* buf, uint32_t count, uint32_t* result) {
    if (result) *result = 0;
    if (Blocked()) return;
    if (!IsOpen(f)) return SetIoResult(ioNotOpen);
    size_t got = 0;
    if (!ReadAll(f.fd, buf, size_t(count) * f.recSize, got)) return Fail(errno);
    uint32_t records = static_cast<uint32_t>(got / f.recSize);
    if (result)
        *result = records;
    else if (records < count)
        SetIoResult(ioReadPastEnd);
}

void BlockWrite(FileRec& f, const void* buf, uint32_t count, uint32_t* result) {
    if (result) *result = 0;
    if (Blocked()) return;
    if (!IsOpen(f)) return SetIoResult(ioNotOpen);
    size_t put = 0;
    bool ok = WriteAll(f.fd, buf, size_t(count) * f.recSize, put);
    uint32_t records = static_cast<uint32_t>(put / f.recSize);
    if (result) *result = records;
    if (!ok || records < count) {
        if (!result || !ok) SetIoResult(ioDiskFull);
    }
}

void Seek(FileRec& f, int32_t record) {
    if (Blocked()) return;
    if (!IsOpen(f)) return SetIoResult(ioNotOpen);
    if (record < 0) return SetIoResult(131 /* seek before start */);
    if (lseek(f.fd, off_t(record) * f.recSize, SEEK_SET) < 0) Fail(errno);
}

void Close(FileRec& f) {
    if (Blocked()) return;
    if (!IsOpen(f)) return SetIoResult(ioNotOpen);
    int fd = f.fd;
    f.fd = -1;
    f.mode = fmClosed;
    if (::close(fd) < 0 && errno != EINTR) Fail(errno);
}

void Erase(FileRec& f) {
    if (Blocked()) return;
    if (IsOpen(f)) return SetIoResult(ioAccessDenied);
    if (::unlink(HostPath(f.name).c_str()) < 0) Fail(errno);
}

// --- text files -------------------------------------------------------------------------

namespace {

constexpr size_t TextBufSize = 4096;
constexpr char CtrlZ = 0x1A;

bool FillText(TextRec& t) {
    if (t.pos < t.buf.size()) return true;
    if (t.atEof) return false;
    t.buf.resize(TextBufSize);
    t.pos = 0;
    ssize_t r;
    do {
        r = ::read(t.fd, t.buf.data(), TextBufSize);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        t.buf.clear();
        Fail(errno);
        t.atEof = true;
        return false;
    }
    t.buf.resize(static_cast<size_t>(r));
    if (r == 0) t.atEof = true;
    return r > 0;
}

bool FlushText(TextRec& t) {
    if (t.buf.empty()) return true;
    size_t put = 0;
    bool ok = WriteAll(t.fd, t.buf.data(), t.buf.size(), put);
    t.buf.clear();
    if (!ok) SetIoResult(ioDiskFull);
    return ok;
}

void OpenText(TextRec& t, int flags, uint16_t mode) {
    if (Blocked()) return;
    if (t.mode != fmClosed) Close(t);
    if (Blocked()) return;
    int fd = OpenHost(t.name, flags);
    if (fd < 0) return FailOpen(errno, t.name);
    t.fd = fd;
    t.mode = mode;
    t.buf.clear();
    t.pos = 0;
    t.atEof = false;
}

} // namespace

void Assign(TextRec& t, std::string_view name) {
    t.name = std::string(name);
    t.fd = -1;
    t.mode = fmClosed;
    t.buf.clear();
    t.pos = 0;
    t.atEof = false;
}

void Reset(TextRec& t) {
    OpenText(t, O_RDONLY, fmInput);
}
void Rewrite(TextRec& t) {
    OpenText(t, O_WRONLY | O_CREAT | O_TRUNC, fmOutput);
}
void Append(TextRec& t) {
    OpenText(t, O_WRONLY | O_APPEND, fmOutput);
}

namespace {

// CR, LF and Ctrl-Z: the characters a line of text stops at.
constexpr auto TextStops = [] {
    std::array<bool, 256> stops{};
    stops['\r'] = stops['\n'] = stops[CtrlZ] = true;
    return stops;
}();

bool EndsText(char c) {
    return TextStops[static_cast<unsigned char>(c)];
}

} // namespace

void ReadLn(TextRec& t, std::string& line, size_t max) {
    line.clear();
    if (Blocked()) return;
    if (t.mode != fmInput) return SetIoResult(t.mode == fmClosed ? ioNotOpen : ioNotOpenForInput);
    for (;;) {
        if (!FillText(t)) return;
        // The ordinary characters up to the next line end or Ctrl-Z in the
        // buffer go into the line at once.
        const char* start = t.buf.data() + t.pos;
        const char* end = t.buf.data() + t.buf.size();
        const char* stop = start;
        while (stop != end && !EndsText(*stop)) ++stop;
        size_t room = max > line.size() ? max - line.size() : 0;
        line.append(start, std::min(room, static_cast<size_t>(stop - start)));
        t.pos += static_cast<size_t>(stop - start);
        if (stop == end) continue;
        char c = *stop;
        if (c == CtrlZ) return; // end of the text; stays there
        ++t.pos;
        if (c == '\r' && FillText(t) && t.buf[t.pos] == '\n') ++t.pos;
        return;
    }
}

bool Eof(TextRec& t) {
    if (Blocked()) return true;
    if (t.mode != fmInput) return true;
    if (!FillText(t)) return true;
    return t.buf[t.pos] == CtrlZ;
}

void Write(TextRec& t, std::string_view s) {
    if (Blocked()) return;
    if (t.mode != fmOutput) return SetIoResult(t.mode == fmClosed ? ioNotOpen : ioNotOpenForOutput);
    t.buf.append(s);
    if (t.buf.size() >= TextBufSize) FlushText(t);
}

void WriteLn(TextRec& t, std::string_view s) {
    Write(t, s);
    Write(t, "\r\n");
}

void Close(TextRec& t) {
    if (Blocked()) return;
    if (t.mode == fmClosed) return SetIoResult(ioNotOpen);
    bool ok = true;
    if (t.mode == fmOutput) ok = FlushText(t);
    int fd = t.fd;
    t.fd = -1;
    t.mode = fmClosed;
    t.buf.clear();
    t.pos = 0;
    if (::close(fd) < 0 && ok && errno != EINTR) Fail(errno);
}

} // namespace pc
