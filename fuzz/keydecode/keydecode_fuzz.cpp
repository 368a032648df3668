// The sysop's key decoder: the input is what a terminal sends, with some
// bytes standing for time passing (0xF5 to 0xF7: 10, 40 and 100 ms) so that
// lone Esc, Alt combinations and sequences cut by a pause all occur. A line
// of the input that starts with ESC is added as a terminal's own sequence
// first. Every key that comes out is a PC key word, nothing stays held once
// the time-out has passed, and the decoder holds no more than it was given.
#include "fuzz/support/fuzzpc.h"
#include "platform/display/keydecode.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::KeyDecoder decoder;
    size_t at = 0;
    // Terminfo strings of this terminal: lines that start with ESC, before a
    // blank line.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    while (at < all.size() && all[at] == '\x1b') {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) break;
        const std::string_view seq = all.substr(at, end - at);
        const uint16_t key = static_cast<uint16_t>(0x3B00 + (seq.size() & 0xFF));
        decoder.AddSequence(seq, key, (seq.size() & 1) != 0);
        at = end + 1;
    }
    int64_t now = 1000;
    size_t keys = 0, fed = 0;
    for (; at < all.size(); ++at) {
        const uint8_t b = static_cast<uint8_t>(all[at]);
        if (b >= 0xF5 && b <= 0xF7) {
            now += b == 0xF5 ? 10 : b == 0xF6 ? 40 : 100;
            decoder.Poll(now);
        } else {
            decoder.Feed(all.substr(at, 1), now);
            ++fed;
        }
        while (decoder.HasKey()) {
            const uint16_t key = decoder.NextKey();
            fuzz::Check(key != 0, "a key word of 0");
            ++keys;
        }
    }
    decoder.Poll(now + pc::KeyDecoder::EscTimeoutMs + 1);
    while (decoder.HasKey()) {
        fuzz::Check(decoder.NextKey() != 0, "a key word of 0");
        ++keys;
    }
    fuzz::Check(!decoder.Holding(), "bytes still held after the time-out");
    decoder.Expire();
    fuzz::Check(!decoder.HasKey(), "keys out of nothing");
    fuzz::Check(keys <= fed, "more keys than bytes");
    return 0;
}
