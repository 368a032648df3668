// The sysop's keyboard on a terminal: bytes from the terminal in, PC key
// words out. A PC key word is scan code * 256 + character, character 0 for
// the extended keys (F1 = 3B00h, Alt-J = 2400h, PgUp = 4900h).
//
// Terminals send the keys of a PC keyboard as escape sequences that differ
// between xterm, vt220, the Linux console, screen/tmux and rxvt. The decoder
// knows all of their common forms from one built-in table and takes the
// terminal's own terminfo strings on top (AddSequence). Alt arrives as Esc
// followed at once by the key; a lone Esc is an Esc only when nothing
// follows within EscTimeoutMs, so the decoder is fed with the time of every
// byte and told when time has passed (Expire/Poll). Text arrives as UTF-8
// and is translated to CP437.
#pragma once
#include "platform/pc/keys.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace pc {

// --- the PC keyboard (its scan codes: keys.h) ------------------------------------

// The key word of an extended key with a modifier. Shift on the cursor keys
// gives the plain key, as on the PC's grey cursor block.
uint16_t ExtendedKey(ExtKey k, KeyMod m = KeyMod::None);
inline uint16_t FKey(int n, KeyMod m = KeyMod::None) {
    return ExtendedKey(static_cast<ExtKey>(n - 1), m);
}

// A typed CP437 character with the scan code of its key on a US keyboard
// ('a' = 1E61h, Ctrl-A = 1E01h, CR = Enter 1C0Dh, 7Fh = Backspace 0E08h);
// characters from 80h up carry scan code 0, as Alt-keypad entry gives them.
uint16_t CharKey(uint8_t ch);
// Alt with the key of that character (Alt-J = 2400h, Alt-1 = 7800h,
// Alt-Enter = 1C00h); 0 when the PC has no Alt form for it.
uint16_t AltCharKey(uint8_t ch);
// The Alt form of a key word (Up -> Alt-Up, 'j' -> Alt-J); a key without
// one is returned unchanged.
uint16_t AltOf(uint16_t key);

// A key by name, as test scripts write them: "F1", "PgUp", "Enter", "Esc",
// "Tab", "BS", "Space", "Up", "Home", "Ins", "Del", ..., or one character,
// with any of the prefixes "S-" (Shift), "C-" (Ctrl), "A-" or "M-" (Alt):
// "S-F1", "C-F1", "M-j", "C-a". tmux's names (PPage, NPage, IC, DC, BSpace,
// Escape, BTab) are accepted too. Names are not case-sensitive, single
// characters are.
bool KeyByName(std::string_view name, uint16_t& key);

// --- the decoder ------------------------------------------------------------------

class KeyDecoder {
  public:
    static constexpr int EscTimeoutMs = 30;

    KeyDecoder();

    // Adds (or, with replace, redefines) an escape sequence. Sequences that
    // do not start with Esc are ignored. Returns whether it was taken.
    bool AddSequence(std::string_view seq, uint16_t key, bool replace = false);

    // Bytes that arrived at nowMs (any monotonic millisecond clock).
    void Feed(std::string_view bytes, int64_t nowMs);
    // Tells the decoder that nowMs has come: bytes held for longer than
    // EscTimeoutMs are resolved (a lone Esc becomes Esc).
    void Poll(int64_t nowMs);
    // Resolves whatever is held, as if the time-out had passed.
    void Expire();

    // True while bytes are held waiting for the rest of a sequence;
    // Deadline() is then the time at which Poll resolves them.
    bool Holding() const { return !held_.empty(); }
    int64_t Deadline() const { return lastMs_ + EscTimeoutMs; }

    bool HasKey() const { return !keys_.empty(); }
    uint16_t NextKey(); // 0 when none

  private:
    // Decides about the front of held_: the number of bytes used (0 when
    // more bytes are needed), appending the keys found.
    size_t Decide(std::string_view s, bool expired);
    size_t DecideEscape(std::string_view s, bool expired, bool alt);
    size_t DecideUnknown(std::string_view s, bool expired, bool alt);
    size_t DecideUtf8(std::string_view s, bool expired);
    void Resolve(bool expired);
    void Emit(uint16_t key, bool alt);

    std::map<std::string, uint16_t> table_;
    std::string held_;
    int64_t lastMs_ = 0;
    std::deque<uint16_t> keys_;
};

} // namespace pc
