// The driver over a real socket pair: the input is what the caller's side
// sends, then it closes its side (or, by the first byte, only stops
// writing). The link's options (telnet, utf8) come from the first byte too.
// The door side reads with every receive function the door uses, sends a
// screen of CP437 back and waits for it to leave; the caller's side reads
// everything. The driver ends up without carrier and never gives more
// characters than were sent.
#include "fuzz/support/fuzzpc.h"
#include "platform/fossil/fossil.h"
#include "platform/pc/intr.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

pc::Registers Call(uint8_t function, uint8_t al = 0) {
    pc::Registers r;
    r.ax = pc::Word(function, al);
    r.dx = 0;
    pc::Intr(0x14, r);
    return r;
}

// A block read (18h) or write (19h) of port 0; the count the driver took.
uint16_t Block(uint8_t function, char* data, size_t size) {
    pc::Registers r;
    r.ax = pc::Word(function, 0);
    r.cx = static_cast<uint16_t>(size);
    r.dx = 0;
    r.far = data;
    pc::Intr(0x14, r);
    return r.ax;
}

size_t ReadAll(int fd) {
    size_t total = 0;
    char buf[4096];
    for (;;) {
        ssize_t k = read(fd, buf, sizeof buf);
        if (k > 0) {
            total += static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        return total;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) fuzz::Fail("no socket pair");
    std::string config = "0=fd:" + std::to_string(sv[1]);
    if (mode & 1) config += ",telnet";
    if (mode & 2) config += ",utf8";
    std::string messages;
    if (!pc::ConfigureFossilDriver(config, &messages)) fuzz::Fail("the driver refused the link");
    if ((Call(0x1C).ax) != 0x1954) fuzz::Fail("the port does not answer");

    // The caller's bytes, all at once (the socket buffer holds them).
    size_t written = 0;
    while (written < size) {
        ssize_t k = write(sv[0], data + written, size - written);
        if (k <= 0) break;
        written += static_cast<size_t>(k);
    }
    if (mode & 4)
        shutdown(sv[0], SHUT_WR);
    else
        close(sv[0]);

    // The door reads until the caller is gone and nothing is left.
    size_t got = 0;
    std::string block(512, '\0');
    for (int rounds = 0; rounds < 20000; ++rounds) {
        const uint16_t status = Call(0x03).ax;
        const bool waiting = (status & 0x0100) != 0;
        const bool carrier = (status & 0x0080) != 0;
        if (!waiting && !carrier) break;
        if (!waiting) {
            pollfd p{sv[1], POLLIN, 0};
            poll(&p, 1, 1);
            continue;
        }
        switch (rounds % 3) {
        case 0:
            if (Call(0x0C).ax != 0xFFFF) {
                Call(0x02);
                ++got;
            }
            break;
        case 1: {
            const uint16_t taken = Block(0x18, block.data(), block.size());
            fuzz::Check(taken <= block.size(), "a block read past its buffer");
            got += taken;
            break;
        }
        default:
            Call(0x02);
            ++got;
            break;
        }
    }
    fuzz::Check(got <= size, "more characters read than were sent");

    // A screen back to the caller who may still read.
    std::string screen;
    for (int i = 0; i < 2000; ++i) screen += static_cast<char>(i & 0xFF);
    fuzz::Check(Block(0x19, screen.data(), screen.size()) <= screen.size(),
                "more taken than offered");
    if (mode & 4) {
        Call(0x08); // wait until sent
        fcntl(sv[0], F_SETFL, O_NONBLOCK);
        ReadAll(sv[0]);
        close(sv[0]);
    }
    pc::ResetFossilDriver();
    close(sv[1]);
    return 0;
}
