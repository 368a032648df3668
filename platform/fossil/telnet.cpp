#include "platform/fossil/telnet.h"

namespace pc::fossil {

using namespace telnet;

namespace {
constexpr uint8_t CR = 13, LF = 10, NUL = 0;

bool WeSupport(uint8_t option) {
    return option == ECHO || option == SGA || option == BINARY;
}
bool WeAccept(uint8_t option) {
    return option == SGA || option == BINARY;
}

void Send(std::string& reply, uint8_t command, uint8_t option) {
    reply += static_cast<char>(IAC);
    reply += static_cast<char>(command);
    reply += static_cast<char>(option);
}
} // namespace

void TelnetReader::Offer(std::string& reply) {
    for (uint8_t option : {ECHO, SGA}) {
        if (us_[option] != Opt::No) continue;
        us_[option] = Opt::WantYes;
        Send(reply, WILL, option);
    }
}

void TelnetReader::RequestBinary(std::string& reply) {
    if (us_[BINARY] == Opt::No) {
        us_[BINARY] = Opt::WantYes;
        Send(reply, WILL, BINARY);
    }
    if (him_[BINARY] == Opt::No) {
        him_[BINARY] = Opt::WantYes;
        Send(reply, DO, BINARY);
    }
}

void TelnetReader::Negotiate(uint8_t command, uint8_t option, std::string& reply) {
    Opt& us = us_[option];
    Opt& him = him_[option];
    switch (command) {
    case DO:
        if (us == Opt::Yes) break;
        if (us == Opt::WantYes) {
            us = Opt::Yes;
        } else if (WeSupport(option)) {
            us = Opt::Yes;
            Send(reply, WILL, option);
        } else {
            Send(reply, WONT, option);
        }
        break;
    case DONT:
        if (us == Opt::Yes) Send(reply, WONT, option);
        us = Opt::No;
        break;
    case WILL:
        if (him == Opt::Yes) break;
        if (him == Opt::WantYes) {
            him = Opt::Yes;
        } else if (WeAccept(option)) {
            him = Opt::Yes;
            Send(reply, DO, option);
        } else {
            Send(reply, DONT, option);
        }
        break;
    case WONT:
        if (him == Opt::Yes) Send(reply, DONT, option);
        him = Opt::No;
        break;
    }
}

void TelnetReader::Feed(const uint8_t* in, size_t n, std::string& data, std::string& reply) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = in[i];
        switch (state_) {
        case State::Cr:
            state_ = State::Data;
            if (b == NUL || (b == LF && !transparent_)) break; // CR NUL and CR LF read as CR
            [[fallthrough]];
        case State::Data:
            if (b == IAC) {
                state_ = State::Iac;
            } else {
                data += static_cast<char>(b);
                bool binaryIn = transparent_ && him_[BINARY] == Opt::Yes;
                if (b == CR && !binaryIn) state_ = State::Cr;
            }
            break;
        case State::Iac:
            if (b == IAC) {
                data += static_cast<char>(b);
                state_ = State::Data;
            } else if (b >= WILL) {
                command_ = b;
                state_ = State::Option;
            } else if (b == SB) {
                state_ = State::Sub;
            } else {
                state_ = State::Data; // NOP, GA, AYT, IP ...: nothing for the door
            }
            break;
        case State::Option:
            Negotiate(command_, b, reply);
            state_ = State::Data;
            break;
        case State::Sub:
            if (b == IAC) state_ = State::SubIac;
            break;
        case State::SubIac: state_ = b == SE ? State::Data : State::Sub; break;
        }
    }
}

} // namespace pc::fossil
