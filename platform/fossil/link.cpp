// The data path of a link: buffers, translation, reads and writes.
#include "platform/fossil/link.h"

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pc::fossil {

namespace {
constexpr uint8_t StatusFunction = 0x03;
constexpr int64_t ReadIntervalMs = 1;

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}
} // namespace

FossilCounters& Counters() {
    static FossilCounters counters;
    return counters;
}

void Link::Activate() {
    if (active_ || !opened_) return;
    active_ = true;
    MakeRaw();
    if (setting_.telnet && !offered_ && connected_) {
        offered_ = true;
        std::string offer;
        telnet_.Offer(offer);
        Queue(reinterpret_cast<const uint8_t*>(offer.data()), offer.size());
        Drain();
    }
}

void Link::Deactivate() {
    if (!active_) return;
    if (connected_) Drain();
    RestoreTerminals();
    active_ = false;
}

void Link::Call(uint8_t function) {
    statusStreak_ = function == StatusFunction ? std::min(statusStreak_ + 1, PollingStreak) : 0;
    NoteHangUp();
    if (!connected_) return;
    int64_t now = CoarseMs();
    // Sending needs no look at the input; a door that sends character by
    // character with a status call before each looks at most once a
    // millisecond, a door that polls the status looks every time.
    bool sending = function == 0x01 || function == 0x0B || function == 0x19;
    bool polling = statusStreak_ >= PollingStreak;
    if (!sending && WantInput() && (polling || now - readAt_ >= ReadIntervalMs)) {
        readAt_ = now;
        Fill();
    }
    if (tx_.Empty()) return;
    bool due = polling || tx_.Size() >= TransmitHighWater || now - queuedAt_ >= TransmitDelayMs;
    if (due) Drain();
}

bool Link::Carrier() {
    NoteHangUp();
    if (!connected_) return false;
    if (!modemLines_) return true;
    int lines = 0;
    if (ioctl(out_.fd, TIOCMGET, &lines) < 0) return true;
    return (lines & TIOCM_CD) != 0;
}

uint16_t Link::Status() {
    uint8_t ah = 0, al = 0x08;
    if (!rx_.Empty()) ah |= 0x01;
    if (tx_.Free() > 0) ah |= 0x20;
    if (tx_.Empty()) ah |= 0x40;
    if (Carrier()) al |= 0x80;
    return static_cast<uint16_t>(ah << 8 | al);
}

void Link::NoteQueued(bool wasEmpty) {
    if (wasEmpty && !tx_.Empty()) queuedAt_ = CoarseMs();
    if (tx_.Size() >= TransmitHighWater) Drain();
}

// A terminal of the VT family leaves the cursor where it was on a screen
// clear, a BBS terminal homes it: a cursor home follows every ESC [ 2 J the
// door sends, on every link, so both kinds show the same screen. The clear
// is looked for in the door's own bytes, before any translation, and may
// come in pieces over several writes.
namespace {
constexpr uint8_t Clear[] = {0x1B, '[', '2', 'J'};
constexpr uint8_t Home[] = {0x1B, '[', 'H'};

// The bytes of the clear matched after ch, given those matched before it.
uint8_t ClearMatch(uint8_t matched, uint8_t ch) {
    if (ch == Clear[matched]) return uint8_t(matched + 1);
    return ch == Clear[0] ? 1 : 0;
}
} // namespace

size_t Link::Encode(const uint8_t* data, size_t n) {
    size_t taken = 0;
    if (!setting_.telnet && !setting_.utf8) {
        // Bytes as they are: whole runs up to the end of each clear.
        while (taken < n) {
            size_t end = taken;
            uint8_t match = clearMatch_;
            while (end < n && match < sizeof Clear) {
                if (match == 0) { // on to the next ESC
                    const void* esc = std::memchr(data + end, Clear[0], n - end);
                    if (!esc) {
                        end = n;
                        break;
                    }
                    end = size_t(static_cast<const uint8_t*>(esc) - data);
                }
                match = ClearMatch(match, data[end++]);
            }
            const bool cleared = match == sizeof Clear;
            const size_t run = end - taken;
            if (tx_.Free() < run + (cleared ? sizeof Home : 0)) break;
            tx_.Write(data + taken, run);
            if (cleared) tx_.Write(Home, sizeof Home);
            clearMatch_ = cleared ? 0 : match;
            taken = end;
        }
        if (taken == n) return n;
        // Too little room for the whole run: what fits, a byte at a time.
    }
    for (; taken < n; ++taken) {
        const uint8_t ch = data[taken];
        const uint8_t match = ClearMatch(clearMatch_, ch);
        const bool cleared = match == sizeof Clear;
        const size_t home = cleared ? sizeof Home : 0;
        if (setting_.utf8) {
            const Utf8Form& f = Cp437AsUtf8(ch);
            if (tx_.Free() < size_t(f.length) + home) break;
            for (int i = 0; i < f.length; ++i) tx_.Push(f.bytes[i]);
        } else if (setting_.telnet && ch == telnet::IAC) {
            if (tx_.Free() < 2) break;
            tx_.Push(ch), tx_.Push(ch);
        } else {
            if (tx_.Free() < 1 + home) break;
            tx_.Push(ch);
        }
        if (cleared) tx_.Write(Home, sizeof Home);
        clearMatch_ = cleared ? 0 : match;
    }
    return taken;
}

// A UTF-8 link's colours first (brightcolour.h), then the characters. A
// byte becomes at most three in UTF-8, and ESC [ 2 J gains three, so a
// translation that fits a third of the free room (less three) is taken
// whole.
size_t Link::EncodeBright(const uint8_t* data, size_t n) {
    size_t taken = 0;
    while (taken < n) {
        const size_t room = tx_.Free() > 3 ? (tx_.Free() - 3) / 3 : 0;
        if (room < BrightColours::MostOut) break;
        colourOut_.clear();
        while (taken < n && colourOut_.size() + BrightColours::MostOut <= room)
            bright_.Feed(data[taken++], colourOut_);
        Encode(reinterpret_cast<const uint8_t*>(colourOut_.data()), colourOut_.size());
    }
    return taken;
}

// An open sequence that the colour translation holds goes out as it
// stands, before the link waits for its output to leave.
void Link::ReleaseHeld() {
    if (!bright_.Holding()) return;
    colourOut_.clear();
    bright_.Release(colourOut_);
    Encode(reinterpret_cast<const uint8_t*>(colourOut_.data()), colourOut_.size());
}

size_t Link::Write(const uint8_t* data, size_t n) {
    if (!connected_) return n; // a dead line takes everything
    bool wasEmpty = tx_.Empty();
    size_t taken = setting_.utf8 ? EncodeBright(data, n) : Encode(data, n);
    NoteQueued(wasEmpty);
    return taken;
}

bool Link::PutChar(uint8_t ch) {
    return Write(&ch, 1) == 1;
}

int Link::WaitChar() {
    while (rx_.Empty() && Carrier()) {
        Idle(IdleSliceMs);
        if (connected_ && WantInput()) Fill();
    }
    return rx_.Pop();
}

void Link::WaitDrained() {
    if (connected_) ReleaseHeld();
    while (connected_ && !tx_.Empty()) {
        if (Drain() && tx_.Empty()) break;
        Idle(IdleSliceMs);
    }
}

void Link::Lost() {
    connected_ = false;
    tx_.Clear();
    bright_.Reset();
}

bool Link::Fill() {
    uint8_t buf[ReceiveSize];
    size_t room = rx_.Free() - (setting_.utf8 ? 1 : 0);
    ssize_t got = in_.socket ? recv(in_.fd, buf, room, MSG_DONTWAIT) : read(in_.fd, buf, room);
    ++Counters().readCalls;
    if (got > 0) {
        Counters().bytesRead += static_cast<uint64_t>(got);
        Deliver(buf, static_cast<size_t>(got));
        return true;
    }
    if (got == 0 || !WouldBlock(errno)) Lost(); // end of file, reset, hang-up
    return false;
}

void Link::Deliver(const uint8_t* data, size_t n) {
    const uint8_t* bytes = data;
    if (setting_.telnet) {
        data_.clear(), reply_.clear();
        telnet_.Feed(data, n, data_, reply_);
        if (!reply_.empty() && tx_.Free() >= reply_.size()) {
            // Answers go out at once: the client may wait for them.
            Queue(reinterpret_cast<const uint8_t*>(reply_.data()), reply_.size());
            Drain();
        }
        bytes = reinterpret_cast<const uint8_t*>(data_.data());
        n = data_.size();
    }
    if (setting_.utf8) {
        text_.clear();
        for (size_t i = 0; i < n; ++i) utf8_.Feed(bytes[i], text_);
        bytes = reinterpret_cast<const uint8_t*>(text_.data());
        n = text_.size();
    }
    rx_.Write(bytes, n);
}

bool Link::Drain() {
    while (connected_ && !tx_.Empty()) {
        iovec iov[2];
        int pieces = tx_.Pieces(iov);
        ssize_t put;
        if (out_.socket) {
            msghdr msg{};
            msg.msg_iov = iov;
            msg.msg_iovlen = static_cast<size_t>(pieces);
            put = sendmsg(out_.fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            put = writev(out_.fd, iov, pieces);
        }
        ++Counters().writeCalls;
        if (put > 0) {
            Counters().bytesWritten += static_cast<uint64_t>(put);
            tx_.Consume(static_cast<size_t>(put)); // what is left waits for room
            return true;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && WouldBlock(errno)) return false;
        Lost(); // broken pipe, reset, I/O error on a hung-up terminal
        return false;
    }
    return false;
}

void Link::Want(std::vector<pollfd>& fds) {
    wanted_ = 0;
    wantIn_ = wantOut_ = shared_ = false;
    NoteHangUp();
    if (!active_ || !connected_) return;
    wantIn_ = WantInput();
    wantOut_ = !tx_.Empty();
    shared_ = wantIn_ && wantOut_ && in_.fd == out_.fd;
    if (shared_) {
        fds.push_back({in_.fd, static_cast<short>(POLLIN | POLLOUT), 0});
        wanted_ = 1;
        return;
    }
    if (wantIn_) fds.push_back({in_.fd, POLLIN, 0}), ++wanted_;
    if (wantOut_) fds.push_back({out_.fd, POLLOUT, 0}), ++wanted_;
}

void Link::Ready(const pollfd* fds, size_t count) {
    if (count < wanted_ || wanted_ == 0) return;
    constexpr short Trouble = POLLHUP | POLLERR | POLLNVAL;
    short inEvents = 0, outEvents = 0;
    if (shared_) {
        inEvents = outEvents = fds[0].revents;
    } else {
        size_t i = 0;
        if (wantIn_) inEvents = fds[i++].revents;
        if (wantOut_) outEvents = fds[i].revents;
    }
    if (connected_ && wantIn_ && (inEvents & (POLLIN | Trouble))) {
        // A hang-up with nothing left to read ends the link here, so
        // that the next wait does not wake at once again.
        if (!Fill() && (inEvents & Trouble)) Lost();
    }
    if (connected_ && wantOut_ && (outEvents & (POLLOUT | Trouble))) {
        if (!Drain() && (outEvents & Trouble)) Lost();
    }
}

} // namespace pc::fossil
