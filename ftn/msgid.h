// MSGIDs: the origin's address and a serial number of 8 hexadecimal digits
// that the address never uses twice within years. The serial follows the
// clock, one a second (so a lost state file does not make it repeat), and
// runs ahead of it when lines come faster; the last one given is kept in a
// small state file under a lock, so every node of the BBS draws from one
// sequence.
#pragma once
#include "ftn/address.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

// The serial after last at the moment nowUtc: the clock's seconds, or last
// + 1 when they are not beyond last.
uint32_t NextSerial(uint32_t last, int64_t nowUtc);

// Takes the next serial from the state file path (8 hexadecimal digits;
// created when missing, read as 0 when damaged), writing it back under the
// lock file path + ".lck". nullopt when the lock stays busy for two seconds
// or the file cannot be written.
std::optional<uint32_t> TakeSerial(const std::string& path, int64_t nowUtc);

// "21:1/100.1 65a1b2c3"
std::string FormatMsgid(const Address& origin, uint32_t serial);

// The address a MSGID starts with, when it is an FTN address.
std::optional<Address> MsgidAddress(std::string_view msgid);

} // namespace ftn
