// The relay between a child program's streams and the caller's link.
//
// The child gets one end of a socket pair as its standard input and output;
// the driver keeps the other. While the child runs, Exec calls Pump, which
// waits on that end, the link and the child's end (a process descriptor) and
// moves what is ready: the caller's bytes through the telnet filter (in
// transparent mode) to the child, the child's bytes with byte 255 doubled
// (and CR sent as CR NUL while the client has not agreed to binary) into the
// link's transmit buffer, behind whatever the door queued before. Nothing is
// translated from or to UTF-8. When the caller goes, the link is marked lost
// and the driver's end is shut down, so the child reads end of file and its
// writes fail. When the child has ended, what it left is sent on and the
// transmit buffer drained (both bounded in time).
#include "platform/fossil/relay.h"

#include "platform/fossil/link.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace pc {

namespace fossil {

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait for the door's queued output before the child starts, for
// the client's answers to the binary request, and for the child's last
// bytes to leave.
constexpr int HandOverDrainMs = 10000;
constexpr int NegotiateMs = 2000;
constexpr int EndDrainMs = 10000;
// Room the transmit buffer must have before the child's output is read: a
// byte becomes at most two.
constexpr size_t MinRoom = 512;
// The caller's bytes held for a child that does not read.
constexpr size_t MaxToChild = 16384;
constexpr short Trouble = POLLHUP | POLLERR | POLLNVAL;

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

int MsLeft(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

class Relay : public ChildPump {
  public:
    explicit Relay(Link& link) : link_(link) {}
    ~Relay() override { Close(); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Sends what the door queued (at most ms milliseconds).
    static void DrainFor(Link& link, int ms);
    // Asks a telnet client for binary both ways and waits for the answers.
    void Negotiate();
    // The socket pair; the child's end in childEnd.
    bool Start(int& childEnd);

    void Pump(int childGone, int ms) override;
    void Ended() override;

  private:
    bool Up() const { return link_.connected_; }
    bool Telnet() const { return link_.setting_.telnet; }
    void FromCaller();
    void ToChild();
    bool FromChild();
    void Forward(const uint8_t* data, size_t n);
    void CallerGone();
    void Close();

    Link& link_;
    int mine_ = -1, theirs_ = -1;
    bool childOut_ = true; // the child's output can still bring bytes
    bool childIn_ = true;  // the child's input still takes bytes
    bool shut_ = false;    // the driver's end is shut down: the caller went
    std::string toChild_;
};

void Relay::DrainFor(Link& link, int ms) {
    if (link.connected_) link.ReleaseHeld();
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (link.connected_ && !link.tx_.Empty()) {
        if (link.Drain() && link.tx_.Empty()) break;
        int left = MsLeft(deadline);
        if (left == 0 || !link.connected_) break;
        pollfd p{link.out_.fd, POLLOUT, 0};
        if (poll(&p, 1, left) == 0) break;
        if ((p.revents & Trouble) && !(p.revents & POLLOUT)) link.Lost();
    }
}

void Relay::Negotiate() {
    if (!Telnet() || !Up()) return;
    std::string request;
    link_.telnet_.RequestBinary(request);
    link_.Queue(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    DrainFor(link_, NegotiateMs);
    // The answers come through the link's own input: what the caller types
    // meanwhile stays for the door.
    auto deadline = Clock::now() + std::chrono::milliseconds(NegotiateMs);
    while (Up() && link_.telnet_.BinaryPending() && link_.WantInput()) {
        int left = MsLeft(deadline);
        if (left == 0) break;
        pollfd p{link_.in_.fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        if (!link_.Fill() && (p.revents & Trouble)) link_.Lost();
    }
    DrainFor(link_, NegotiateMs);
}

bool Relay::Start(int& childEnd) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    mine_ = sv[0];
    theirs_ = childEnd = sv[1];
    link_.telnet_.SetTransparent(true);
    if (!Up()) CallerGone(); // nobody there: the child reads end of file
    return true;
}

void Relay::Pump(int childGone, int ms) {
    link_.NoteHangUp();
    if (!Up() && !shut_) CallerGone(); // lost on a write or a hang-up seen meanwhile
    pollfd fds[5];
    nfds_t n = 0;
    int fromChild = -1, toChild = -1, fromCaller = -1, toCaller = -1;
    // With the caller gone, the child's output is read and dropped, so that
    // a child still writing does not block.
    if (mine_ >= 0 && childOut_ && (!Up() || link_.tx_.Free() >= MinRoom))
        fds[fromChild = int(n++)] = {mine_, POLLIN, 0};
    if (mine_ >= 0 && !toChild_.empty()) fds[toChild = int(n++)] = {mine_, POLLOUT, 0};
    if (Up() && toChild_.size() < MaxToChild)
        fds[fromCaller = int(n++)] = {link_.in_.fd, POLLIN, 0};
    if (Up() && !link_.tx_.Empty()) fds[toCaller = int(n++)] = {link_.out_.fd, POLLOUT, 0};
    if (childGone >= 0) fds[n++] = {childGone, POLLIN, 0};
    if (poll(fds, n, ms) <= 0) return;
    if (fromCaller >= 0 && fds[fromCaller].revents) FromCaller();
    if (toChild >= 0 && fds[toChild].revents && mine_ >= 0) ToChild();
    if (fromChild >= 0 && fds[fromChild].revents && mine_ >= 0) FromChild();
    if (toCaller >= 0 && fds[toCaller].revents && Up()) {
        if (!link_.Drain() && (fds[toCaller].revents & Trouble)) CallerGone();
    }
}

void Relay::Ended() {
    // The child has ended: what it wrote last is still in the socket.
    auto deadline = Clock::now() + std::chrono::milliseconds(EndDrainMs);
    while (mine_ >= 0 && childOut_ && MsLeft(deadline) > 0) {
        if (Up() && link_.tx_.Free() < MinRoom) DrainFor(link_, MsLeft(deadline));
        if (Up() && link_.tx_.Free() < MinRoom) break;
        if (!FromChild()) break;
    }
    DrainFor(link_, MsLeft(deadline));
}

void Relay::FromCaller() {
    uint8_t buf[ReceiveSize];
    int fd = link_.in_.fd;
    ssize_t got =
        link_.in_.socket ? recv(fd, buf, sizeof buf, MSG_DONTWAIT) : read(fd, buf, sizeof buf);
    ++Counters().readCalls;
    if (got == 0 || (got < 0 && !WouldBlock(errno))) {
        CallerGone(); // end of file, reset, hang-up
        return;
    }
    if (got < 0) return;
    Counters().bytesRead += static_cast<uint64_t>(got);
    if (!Telnet()) {
        if (childIn_) toChild_.append(reinterpret_cast<const char*>(buf), size_t(got));
    } else {
        std::string data, reply;
        link_.telnet_.Feed(buf, size_t(got), data, reply);
        if (!reply.empty() && link_.tx_.Free() >= reply.size()) {
            link_.Queue(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
            link_.Drain();
        }
        if (childIn_) toChild_ += data;
    }
    if (!toChild_.empty()) ToChild();
}

void Relay::ToChild() {
    ssize_t put = send(mine_, toChild_.data(), toChild_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
        toChild_.erase(0, size_t(put));
    } else if (put < 0 && !WouldBlock(errno)) {
        childIn_ = false; // the child closed its input
        toChild_.clear();
    }
}

bool Relay::FromChild() {
    uint8_t buf[TransmitSize / 2];
    size_t room = Up() ? link_.tx_.Free() / 2 : sizeof buf;
    if (room > sizeof buf) room = sizeof buf;
    if (room == 0) return false;
    ssize_t got = recv(mine_, buf, room, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && !WouldBlock(errno))) childOut_ = false;
    if (got <= 0) return false;
    if (Up()) Forward(buf, size_t(got));
    return true;
}

void Relay::Forward(const uint8_t* data, size_t n) {
    bool nvt = Telnet() && !link_.telnet_.WeSendBinary();
    for (size_t i = 0; i < n; ++i) {
        uint8_t ch = data[i];
        link_.tx_.Push(ch);
        if (Telnet() && ch == telnet::IAC) link_.tx_.Push(ch);
        if (nvt && ch == '\r') link_.tx_.Push(0); // CR NUL: a CR as it stands
    }
    link_.Drain();
}

void Relay::CallerGone() {
    link_.Lost();
    toChild_.clear();
    childIn_ = false;
    shut_ = true;
    if (mine_ >= 0) shutdown(mine_, SHUT_RDWR);
}

void Relay::Close() {
    if (mine_ >= 0) close(mine_);
    if (theirs_ >= 0) close(theirs_);
    mine_ = theirs_ = -1;
    link_.telnet_.SetTransparent(false);
}

} // namespace fossil

namespace {
std::unique_ptr<fossil::Relay> relay;
} // namespace

bool FossilHandOver(uint8_t port, ChildStreams& streams) {
    FossilTakeBack();
    fossil::Link* link = fossil::PortLink(port);
    if (!link) return false;
    fossil::Relay::DrainFor(*link, fossil::HandOverDrainMs);
    if (!link->Setting().telnet && !link->Setting().utf8)
        return FossilPortDescriptors(port, streams.in, streams.out);
    auto r = std::make_unique<fossil::Relay>(*link);
    r->Negotiate();
    int childEnd = -1;
    if (!r->Start(childEnd)) return false;
    streams.in = streams.out = childEnd;
    streams.pump = r.get();
    relay = std::move(r);
    return true;
}

void FossilTakeBack() {
    relay.reset();
}

} // namespace pc
