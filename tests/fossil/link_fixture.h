// Driving the FOSSIL driver over real connections: a peer (the caller's
// side) on a socket pair or on the master of a pseudo-terminal, and the
// driver on the other end.
#pragma once
#include "platform/fossil/fossil.h"
#include "platform/pc/intr.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fossiltest {

constexpr uint16_t Signature = 0x1954;

inline pc::Registers Call(uint8_t function, uint16_t port = 0, uint8_t al = 0) {
    pc::Registers r;
    r.ax = pc::Word(function, al);
    r.dx = port;
    pc::Intr(0x14, r);
    return r;
}
inline uint16_t Status(uint16_t port = 0) {
    return Call(0x03, port).ax;
}
inline bool Carrier(uint16_t port = 0) {
    return (Status(port) & 0x0080) != 0;
}
inline bool OutputEmpty(uint16_t port = 0) {
    return (Status(port) & 0x4000) != 0;
}
inline bool Activate(uint16_t port = 0) {
    return Call(0x1C, port).ax == Signature;
}

inline uint16_t WriteBlock(const std::string& text, uint16_t port = 0) {
    pc::Registers r;
    r.ax = pc::Word(0x19, 0);
    r.cx = static_cast<uint16_t>(text.size());
    r.dx = port;
    r.far = const_cast<char*>(text.data());
    pc::Intr(0x14, r);
    return r.ax;
}
inline std::string ReadBlock(uint16_t max, uint16_t port = 0) {
    std::string buf(max, '\0');
    pc::Registers r;
    r.ax = pc::Word(0x18, 0);
    r.cx = max;
    r.dx = port;
    r.far = buf.data();
    pc::Intr(0x14, r);
    buf.resize(r.ax);
    return buf;
}
// Characters with the waiting receive function.
inline std::string Receive(size_t n, uint16_t port = 0) {
    std::string s;
    while (s.size() < n) s += static_cast<char>(pc::Lo(Call(0x02, port).ax));
    return s;
}
inline void Flush(uint16_t port = 0) {
    Call(0x08, port);
}

// The caller's side.
struct Peer {
    int fd = -1;
    std::string config; // VEX_FOSSIL text for port 0 (without options)
    int driverFd = -1;  // the driver's end of a socket pair (-1 for a pty)

    ~Peer() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    void Send(const std::string& bytes) const {
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until n bytes came, the other side ended, or 5 s passed
    // without anything arriving. eof tells whether the other side ended.
    std::string Read(size_t n, bool* eof = nullptr) const {
        std::string got;
        if (eof) *eof = false;
        while (got.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            char buf[4096];
            ssize_t k = read(fd, buf, std::min(sizeof buf, n - got.size()));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) { // EIO on a pty master whose other side closed
                if (eof) *eof = true;
                break;
            }
            got.append(buf, static_cast<size_t>(k));
        }
        return got;
    }
    std::string ReadToEnd(bool* eof) const { return Read(1 << 20, eof); }
};

inline void MakeSocketPeer(Peer& peer) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    peer.fd = sv[0];
    peer.driverFd = sv[1];
    peer.config = "0=fd:" + std::to_string(sv[1]);
}

inline void MakePtyPeer(Peer& peer) {
    peer.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peer.fd, 0);
    ASSERT_EQ(grantpt(peer.fd), 0);
    ASSERT_EQ(unlockpt(peer.fd), 0);
    peer.config = std::string("0=") + ptsname(peer.fd);
}

// A driver configured for the peer on port 0, reset afterwards.
class LinkTest : public testing::Test {
  protected:
    void Configure(Peer& peer, const std::string& options = "") {
        std::string messages;
        ASSERT_TRUE(pc::ConfigureFossilDriver(peer.config + options, &messages)) << messages;
        ASSERT_TRUE(Activate(0));
    }
    void TearDown() override {
        pc::ResetFossilDriver();
        if (peer.driverFd >= 0) close(peer.driverFd);
    }
    Peer peer;
};

} // namespace fossiltest
