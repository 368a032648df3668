#include "ftn/msgid.h"

#include "platform/files/filelock.h"
#include "platform/files/wholefile.h"

#include <charconv>
#include <cstdio>

namespace ftn {

namespace {

constexpr int LockWaitMs = 2000;
constexpr size_t SerialDigits = 8;

} // namespace

uint32_t NextSerial(uint32_t last, int64_t nowUtc) {
    const auto now = static_cast<uint32_t>(nowUtc);
    return now > last ? now : last + 1;
}

std::optional<uint32_t> TakeSerial(const std::string& path, int64_t nowUtc) {
    pc::FileLock lock = pc::LockFileWithin(path + ".lck", LockWaitMs, nullptr);
    if (lock.Busy()) return std::nullopt;
    char digits[SerialDigits] = {};
    uint32_t last = 0;
    if (pc::ReadWholeFile(path, digits, sizeof digits)) {
        auto [end, ec] = std::from_chars(digits, digits + sizeof digits, last, 16);
        if (ec != std::errc() || end != digits + sizeof digits) last = 0;
    }
    const uint32_t next = NextSerial(last, nowUtc);
    char text[SerialDigits + 2];
    std::snprintf(text, sizeof text, "%08x\n", next);
    if (!pc::ReplaceWholeFile(path, text, SerialDigits + 1)) return std::nullopt;
    return next;
}

std::string FormatMsgid(const Address& origin, uint32_t serial) {
    char text[SerialDigits + 1];
    std::snprintf(text, sizeof text, "%08x", serial);
    return FormatAddress(origin) + " " + text;
}

std::optional<Address> MsgidAddress(std::string_view msgid) {
    return ParseAddress(msgid.substr(0, msgid.find(' ')));
}

} // namespace ftn
