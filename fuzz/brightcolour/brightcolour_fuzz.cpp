// The colour translation of a UTF-8 link on what a program sends: no byte
// makes more than its bound, every byte outside the control sequences
// comes out as it went in, and text without ESC passes unchanged.
#include "fuzz/support/fuzzpc.h"
#include "platform/fossil/brightcolour.h"

#include <string>

namespace {

// The bytes with every whole ESC [ sequence taken out, as a terminal that
// shows no sequence would show them.
std::string Text(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            size_t end = i + 2;
            while (end < s.size() && static_cast<uint8_t>(s[end]) >= 0x20 &&
                   static_cast<uint8_t>(s[end]) <= 0x3F)
                ++end;
            if (end < s.size() && static_cast<uint8_t>(s[end]) >= 0x40 &&
                static_cast<uint8_t>(s[end]) <= 0x7E) {
                i = end + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::fossil::BrightColours colours;
    std::string in(reinterpret_cast<const char*>(data), size), out;
    for (size_t i = 0; i < size; ++i) {
        const size_t before = out.size();
        colours.Feed(data[i], out);
        fuzz::Check(out.size() - before <= pc::fossil::BrightColours::MostOut,
                    "one byte made more than the bound");
    }
    const size_t before = out.size();
    colours.Release(out);
    fuzz::Check(out.size() - before <= pc::fossil::BrightColours::MostOut,
                "the release made more than the bound");
    fuzz::Check(!colours.Holding(), "still holding after the release");
    fuzz::Check(Text(out) == Text(in), "text outside the sequences changed");
    if (in.find('\x1B') == std::string::npos) fuzz::Check(out == in, "text without ESC changed");
    return 0;
}
