#include "console/callerkeys.h"

#include "platform/pc/keys.h"

namespace console {

namespace {

struct Found {
    char key;
    bool extended;
};

constexpr Found Nothing{SwallowedEscKey, false};

constexpr Found Scan(uint8_t scan) {
    return {static_cast<char>(scan), true};
}

// The final character of a CSI or SS3 sequence that needs no parameter.
Found ByLetter(char letter) {
    switch (letter) {
    case 'A': return Scan(pc::ScanUp);
    case 'B': return Scan(pc::ScanDown);
    case 'C': return Scan(pc::ScanRight);
    case 'D': return Scan(pc::ScanLeft);
    case 'H': return Scan(pc::ScanHome);
    case 'F': return Scan(pc::ScanEnd);
    default: return Nothing;
    }
}

// Esc "[" n "~": the VT keys by their number.
Found ByNumber(int n) {
    switch (n) {
    case 1:
    case 7: return Scan(pc::ScanHome);
    case 2: return Scan(pc::ScanIns);
    case 3: return Scan(pc::ScanDel);
    case 4:
    case 8: return Scan(pc::ScanEnd);
    case 5: return Scan(pc::ScanPgUp);
    case 6: return Scan(pc::ScanPgDn);
    default: return Nothing;
    }
}

// The rest of a CSI sequence after Esc "[": parameter bytes 30h-3Fh,
// intermediate bytes 20h-2Fh, one final byte 40h-7Eh. Modifiers after a
// ";" (Shift or Ctrl with an arrow) leave the key as it is.
Found Csi(NextCallerByte next) {
    int first = 0;
    bool inFirst = true;
    for (int n = 0; n < MaxSequenceBytes; ++n) {
        char ch;
        if (!next(ch)) return Nothing;
        const auto b = static_cast<uint8_t>(ch);
        if (b >= 0x30 && b <= 0x3F) {
            if (ch >= '0' && ch <= '9' && inFirst)
                first = first * 10 + (ch - '0');
            else
                inFirst = false;
        } else if (b >= 0x20 && b <= 0x2F) {
            inFirst = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            return ch == '~' ? ByNumber(first) : ByLetter(ch);
        } else {
            return Nothing; // not a sequence after all
        }
    }
    return Nothing;
}

} // namespace

char DecodeCallerKey(char first, NextCallerByte next, bool& extended) {
    extended = false;
    if (first == pc::KeyDelete) return pc::KeyBackspace;
    if (first != pc::KeyEsc) return first;
    char second;
    if (!next(second) || second == pc::KeyEsc) return pc::KeyEsc;
    Found found = Nothing;
    if (second == '[') {
        found = Csi(next);
    } else if (second == 'O') {
        char letter;
        if (next(letter)) found = ByLetter(letter);
    }
    extended = found.extended;
    return found.key;
}

} // namespace console
