#include "platform/share/shareproto.h"

#include <cstring>

namespace pc::share {

namespace {

// A gap of this many unchanged cells or fewer is cheaper sent along than
// closed with a new run (a run header costs 3 bytes, a cell 2).
constexpr size_t JoinGap = 1;
constexpr size_t MaxRun = 255;

void AppendCursor(std::string& out, const Page& p) {
    out.push_back(char(p.cursorRow));
    out.push_back(char(p.cursorCol));
    out.push_back(char(p.cursorShown ? 1 : 0));
}

bool TakeCursor(Page& p, std::string_view payload) {
    if (payload.size() < 3) return false;
    uint8_t row = uint8_t(payload[0]), col = uint8_t(payload[1]);
    if (row >= PageRows || col >= PageCols || uint8_t(payload[2]) > 1) return false;
    p.cursorRow = row;
    p.cursorCol = col;
    p.cursorShown = payload[2] == 1;
    return true;
}

bool SameCell(const Page& a, const Page& b, size_t i) {
    return a.cells[2 * i] == b.cells[2 * i] && a.cells[2 * i + 1] == b.cells[2 * i + 1];
}

} // namespace

void AppendFrame(std::string& out, Frame type, std::string_view payload) {
    if (payload.size() > MaxPayload) payload = payload.substr(0, MaxPayload);
    out.push_back(char(type));
    out.push_back(char(payload.size() & 0xFF));
    out.push_back(char(payload.size() >> 8));
    out.append(payload);
}

bool TakeFrame(std::string& buffer, Message& message) {
    if (buffer.size() < HeaderBytes) return false;
    size_t length = uint8_t(buffer[1]) | size_t(uint8_t(buffer[2])) << 8;
    if (buffer.size() < HeaderBytes + length) return false;
    message.type = Frame(uint8_t(buffer[0]));
    message.payload.assign(buffer, HeaderBytes, length);
    buffer.erase(0, HeaderBytes + length);
    return true;
}

std::string EncodePage(const Page& page) {
    std::string out;
    AppendCursor(out, page);
    out.append(reinterpret_cast<const char*>(page.cells), sizeof page.cells);
    return out;
}

std::string EncodeChanges(const Page& before, const Page& now) {
    if (before == now) return {};
    std::string out;
    AppendCursor(out, now);
    size_t i = 0;
    while (i < PageCells) {
        if (SameCell(before, now, i)) {
            ++i;
            continue;
        }
        // A run from i: changed cells, with short unchanged gaps taken along.
        size_t end = i + 1, last = i;
        while (end < PageCells && end - i < MaxRun) {
            if (!SameCell(before, now, end))
                last = end;
            else if (end - last > JoinGap)
                break;
            ++end;
        }
        size_t count = last - i + 1;
        out.push_back(char(i & 0xFF));
        out.push_back(char(i >> 8));
        out.push_back(char(count));
        out.append(reinterpret_cast<const char*>(&now.cells[2 * i]), 2 * count);
        i = last + 1;
    }
    return out;
}

bool ApplyPage(Page& page, std::string_view payload) {
    if (payload.size() != 3 + sizeof page.cells) return false;
    if (!TakeCursor(page, payload)) return false;
    std::memcpy(page.cells, payload.data() + 3, sizeof page.cells);
    return true;
}

bool ApplyChanges(Page& page, std::string_view payload) {
    if (!TakeCursor(page, payload)) return false;
    payload.remove_prefix(3);
    while (!payload.empty()) {
        if (payload.size() < 3) return false;
        size_t first = uint8_t(payload[0]) | size_t(uint8_t(payload[1])) << 8;
        size_t count = uint8_t(payload[2]);
        payload.remove_prefix(3);
        if (count == 0 || first + count > PageCells || payload.size() < 2 * count) return false;
        std::memcpy(&page.cells[2 * first], payload.data(), 2 * count);
        payload.remove_prefix(2 * count);
    }
    return true;
}

std::string JoinTexts(std::initializer_list<std::string_view> texts) {
    std::string out;
    bool first = true;
    for (std::string_view t : texts) {
        if (!first) out.push_back('\0');
        first = false;
        out.append(t);
    }
    return out;
}

std::string TextAt(std::string_view payload, size_t index) {
    for (; index > 0; --index) {
        size_t z = payload.find('\0');
        if (z == std::string_view::npos) return {};
        payload.remove_prefix(z + 1);
    }
    return std::string(payload.substr(0, payload.find('\0')));
}

} // namespace pc::share
