// The telnet side of a link: what the caller's client sends is freed of
// commands and option negotiation (RFC 854, 855) and the options are
// answered. (Byte 255 going out is doubled where the link queues it.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::fossil {

namespace telnet {
constexpr uint8_t SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3;
} // namespace telnet

class TelnetReader {
  public:
    // Filters one piece of what the client sent. The data bytes are appended
    // to data, the answers to the client's negotiation (raw telnet bytes, to
    // be sent as they are) to reply. The state carries over to the next piece.
    void Feed(const uint8_t* in, size_t n, std::string& data, std::string& reply);
    // The options a telnet BBS offers when a caller connects: we echo and
    // suppress go-ahead. Appends the requests to reply.
    void Offer(std::string& reply);
    void Reset() { *this = TelnetReader(); }

    // Binary transmission both ways (RFC 856), for a child program that
    // moves files over the link: appends the requests that are still to be
    // made to reply. Pending is true while an answer is outstanding.
    void RequestBinary(std::string& reply);
    bool BinaryPending() const {
        return us_[telnet::BINARY] == Opt::WantYes || him_[telnet::BINARY] == Opt::WantYes;
    }
    bool WeSendBinary() const { return us_[telnet::BINARY] == Opt::Yes; }
    // Transparent: data passes as it stands (CR LF stays CR LF); only a CR
    // NUL still reads as CR while the client does not send in binary.
    void SetTransparent(bool on) { transparent_ = on; }

  private:
    enum class State : uint8_t { Data, Cr, Iac, Option, Sub, SubIac };
    // Option states of one side (RFC 1143 without the queue bits).
    enum class Opt : uint8_t { No, Yes, WantYes };

    void Negotiate(uint8_t command, uint8_t option, std::string& reply);

    State state_ = State::Data;
    uint8_t command_ = 0;
    bool transparent_ = false;
    Opt us_[256] = {};  // options we perform (WILL/WONT from us)
    Opt him_[256] = {}; // options the client performs
};

} // namespace pc::fossil
