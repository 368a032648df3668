// One connection to a caller behind one or more FOSSIL ports: the Linux
// descriptors, the transmit and receive buffers, the telnet and UTF-8
// translation, carrier and DTR.
#pragma once
#include "platform/fossil/brightcolour.h"
#include "platform/fossil/config.h"
#include "platform/fossil/fossil.h"
#include "platform/fossil/ring.h"
#include "platform/fossil/telnet.h"
#include "platform/fossil/utf8.h"
#include "platform/runtime/runtime.h"

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string>
#include <termios.h>
#include <vector>

namespace pc::fossil {

constexpr size_t TransmitSize = FossilTransmitBufferSize;
constexpr size_t ReceiveSize = FossilReceiveBufferSize;
// Queued output goes to the OS at once when this much is waiting, ...
constexpr size_t TransmitHighWater = 32768;
// ... or when its oldest byte has waited this long, or when the program
// waits (idle), or when the door polls the status this many times in a row
// (a door of its own waiting for an empty buffer or for input without
// giving its time slice away). A kit's supervision checks between writes
// make at most four status calls in a row and leave the output queued.
constexpr int TransmitDelayMs = 20;
constexpr int PollingStreak = 8;

// The system calls made by all links (for the benchmarks).
FossilCounters& Counters();

class Link;
// The link answering port, or null.
Link* PortLink(uint8_t port);

class Link {
  public:
    explicit Link(const PortSetting& setting) : setting_(setting) {}
    ~Link() { Close(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Prepares the descriptors. On failure returns false with a message.
    bool Open(std::string& error);
    const PortSetting& Setting() const { return setting_; }
    // True when one end is the program's own standard input or output.
    bool UsesStandardStreams() const;
    // The descriptors of the two directions; false when the link is closed.
    bool Descriptors(int& in, int& out) const {
        if (in_.fd < 0 || out_.fd < 0) return false;
        in = in_.fd, out = out_.fd;
        return true;
    }

    void Activate();
    void Deactivate();
    bool Active() const { return active_; }

    // Bookkeeping at every driver call on this link (function number):
    // reads what has arrived and sends queued output when it is due.
    void Call(uint8_t function);

    uint16_t Status(); // AX of the status function
    bool Carrier();    // carrier detect
    // True when the carrier is a modem line that must be asked for.
    bool WatchesModemLines() const { return active_ && connected_ && modemLines_; }
    bool Connected() const { return connected_; }
    bool PutChar(uint8_t ch);                    // false when the buffer is full
    size_t Write(const uint8_t* data, size_t n); // the count taken
    int Peek() const { return rx_.Peek(); }
    size_t Read(uint8_t* out, size_t n) { return rx_.Read(out, n); }
    // Waits (idle) for a character; -1 when the carrier goes first.
    int WaitChar();
    // Waits (idle) until the transmit buffer has drained to the OS.
    void WaitDrained();
    void PurgeOutput() {
        tx_.Clear();
        bright_.Reset();
    }
    void PurgeInput() { rx_.Clear(); }
    void SetDtr(bool raise);
    void SetFlowControl(bool ctsRts);

    // The idle wait: descriptors to watch, and what came of it.
    void Want(std::vector<pollfd>& fds);
    void Ready(const pollfd* fds, size_t count);
    size_t Wanted() const { return wanted_; } // entries the last Want added

    // End of the program: hands queued output to the OS (waiting at most
    // ms milliseconds) and puts the terminal and descriptor settings back.
    void Finish(int ms);
    // Finish, then closes the descriptors this link opened.
    void Close();

  private:
    friend class Relay; // a child program's streams relayed over the link (relay.cpp)

    // One direction of the link.
    struct End {
        int fd = -1;
        bool socket = false;
        bool owned = false;  // opened by the driver, closed with the link
        int savedFlags = -1; // file status flags to put back
    };
    struct SavedTerminal {
        int fd;
        termios settings;
    };

    bool PrepareEnd(int fd, bool output, End& end, std::string& error);
    bool OpenDevice(std::string& error);
    void MakeRaw();
    void RestoreTerminals();
    void PutBackEnds();
    void HangUp();
    bool Fill();  // one read; false when nothing came
    bool Drain(); // one write of all that is queued; false when the OS took nothing
    void Deliver(const uint8_t* data, size_t n);
    void Queue(const uint8_t* data, size_t n) { tx_.Write(data, n); }
    size_t Encode(const uint8_t* data, size_t n);
    size_t EncodeBright(const uint8_t* data, size_t n);
    void ReleaseHeld();
    void Lost();
    // A hang-up signal means the caller is gone, although the line may
    // still stand (a host that keeps its side of a terminal open): the link
    // is lost as on an end of file.
    void NoteHangUp() {
        if (connected_ && HangUpSeen()) Lost();
    }
    bool WantInput() const { return rx_.Free() > (setting_.utf8 ? 1u : 0u); }
    void NoteQueued(bool wasEmpty);

    PortSetting setting_;
    End in_, out_;
    std::vector<SavedTerminal> saved_;
    bool opened_ = false;
    bool active_ = false;
    bool connected_ = false;
    bool modemLines_ = false; // a serial device with DTR and DCD
    bool offered_ = false;    // telnet options offered
    int statusStreak_ = 0;    // status calls in a row
    uint8_t clearMatch_ = 0;  // bytes of ESC [ 2 J sent so far
    int64_t queuedAt_ = 0;    // oldest queued byte (pc::CoarseMs)
    int64_t readAt_ = -1000;  // last look at the input

    Ring<TransmitSize> tx_;
    Ring<ReceiveSize> rx_;
    TelnetReader telnet_;
    Utf8Reader utf8_;
    BrightColours bright_;            // a UTF-8 link's colours
    std::string colourOut_;           // scratch for EncodeBright
    std::string data_, reply_, text_; // scratch for Deliver
    size_t wanted_ = 0;               // entries added by the last Want
    bool wantIn_ = false, wantOut_ = false, shared_ = false;
};

} // namespace pc::fossil
