#include "platform/display/keydecode.h"

#include "platform/pc/cp437.h"
#include "platform/runtime/nocase.h"

#include <cctype>
#include <string>

namespace pc {

namespace {

constexpr uint8_t Esc = 0x1B;

KeyMod ModFromXterm(int m) {
    int bits = m - 1; // 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
    if (bits & (2 | 8)) return KeyMod::Alt;
    if (bits & 4) return KeyMod::Ctrl;
    if (bits & 1) return KeyMod::Shift;
    return KeyMod::None;
}

using Table = std::map<std::string, uint16_t>;

void Put(Table& t, const std::string& seq, uint16_t key) {
    t.emplace(seq, key);
}

// The sequences that xterm, vt220, the Linux console, screen/tmux and rxvt
// send for the keys of a PC keyboard.
Table BuildTable() {
    Table t;
    const std::string esc(1, char(Esc));
    const std::string csi = esc + "[";
    const std::string ss3 = esc + "O";

    // Keys whose sequence ends in a letter: cursor keys, Home, End, F1-F4.
    struct LetterKey {
        char final;
        ExtKey key;
        bool csiPlain; // also sent as ESC [ letter
    };
    const LetterKey letters[] = {
        {'A', ExtKey::Up, true},   {'B', ExtKey::Down, true}, {'C', ExtKey::Right, true},
        {'D', ExtKey::Left, true}, {'H', ExtKey::Home, true}, {'F', ExtKey::End, true},
        {'P', ExtKey::F1, false},  {'Q', ExtKey::F2, false},  {'R', ExtKey::F3, false},
        {'S', ExtKey::F4, false},
    };
    for (const LetterKey& l : letters) {
        if (l.csiPlain) Put(t, csi + l.final, ExtendedKey(l.key));
        Put(t, ss3 + l.final, ExtendedKey(l.key));
        for (int m = 2; m <= 16; ++m)
            Put(t, csi + "1;" + std::to_string(m) + l.final, ExtendedKey(l.key, ModFromXterm(m)));
        if (!l.csiPlain) // older xterm and konsole: ESC O 2 P
            for (int m = 2; m <= 8; ++m)
                Put(t, ss3 + std::to_string(m) + l.final, ExtendedKey(l.key, ModFromXterm(m)));
    }

    // Keys sent as ESC [ number ~ (vt220, screen, Linux console, rxvt).
    struct TildeKey {
        int num;
        ExtKey key;
    };
    const TildeKey tildes[] = {
        {1, ExtKey::Home}, {2, ExtKey::Ins},  {3, ExtKey::Del},  {4, ExtKey::End},
        {5, ExtKey::PgUp}, {6, ExtKey::PgDn}, {7, ExtKey::Home}, {8, ExtKey::End},
        {11, ExtKey::F1},  {12, ExtKey::F2},  {13, ExtKey::F3},  {14, ExtKey::F4},
        {15, ExtKey::F5},  {17, ExtKey::F6},  {18, ExtKey::F7},  {19, ExtKey::F8},
        {20, ExtKey::F9},  {21, ExtKey::F10}, {23, ExtKey::F11}, {24, ExtKey::F12},
    };
    for (const TildeKey& k : tildes) {
        const std::string n = csi + std::to_string(k.num);
        Put(t, n + "~", ExtendedKey(k.key));
        for (int m = 2; m <= 16; ++m)
            Put(t, n + ";" + std::to_string(m) + "~", ExtendedKey(k.key, ModFromXterm(m)));
        // rxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift
        Put(t, n + "$", ExtendedKey(k.key, KeyMod::Shift));
        Put(t, n + "^", ExtendedKey(k.key, KeyMod::Ctrl));
        Put(t, n + "@", ExtendedKey(k.key, KeyMod::Ctrl));
    }

    // Linux console F1-F5.
    for (int i = 0; i < 5; ++i) Put(t, csi + "[" + char('A' + i), FKey(i + 1));
    // rxvt: Shift-arrows ESC [ a..d, Ctrl-arrows ESC O a..d.
    const ExtKey arrows[] = {ExtKey::Up, ExtKey::Down, ExtKey::Right, ExtKey::Left};
    for (int i = 0; i < 4; ++i) {
        Put(t, csi + char('a' + i), ExtendedKey(arrows[i], KeyMod::Shift));
        Put(t, ss3 + char('a' + i), ExtendedKey(arrows[i], KeyMod::Ctrl));
    }
    Put(t, csi + "Z", 0x0F00); // Shift-Tab

    // The numeric keypad in application mode.
    Put(t, ss3 + "M", 0x1C0D);
    const char* digits = "0123456789";
    const uint8_t padScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 10; ++i)
        Put(t, ss3 + char('p' + i), static_cast<uint16_t>(padScans[i] << 8 | digits[i]));
    Put(t, ss3 + "n", 0x532E);
    Put(t, ss3 + "k", 0x4E2B);
    Put(t, ss3 + "m", 0x4A2D);
    Put(t, ss3 + "j", 0x372A);
    Put(t, ss3 + "o", 0x352F);
    Put(t, ss3 + "l", 0x332C);
    Put(t, ss3 + "X", 0x0D3D);
    return t;
}

const Table& BuiltinTable() {
    static const Table table = BuildTable();
    return table;
}

} // namespace

// --- the PC keyboard ------------------------------------------------------------------

uint16_t ExtendedKey(ExtKey k, KeyMod m) {
    int i = static_cast<int>(k);
    if (i < 0 || i >= static_cast<int>(ExtKey::Count)) return 0;
    return static_cast<uint16_t>(ExtScan(k, m) << 8);
}

uint16_t CharKey(uint8_t ch) {
    auto key = [ch](uint8_t scan) { return static_cast<uint16_t>(scan << 8 | ch); };
    switch (ch) {
    case 0x00: return 0x0300; // Ctrl-2
    case 0x08: return 0x0E08; // Backspace
    case 0x09: return 0x0F09; // Tab
    case 0x0D: return 0x1C0D; // Enter
    case 0x1B: return 0x011B; // Esc
    case 0x1C: return 0x2B1C; // Ctrl-backslash
    case 0x1D: return 0x1B1D; // Ctrl-]
    case 0x1E: return 0x071E; // Ctrl-6
    case 0x1F: return 0x0C1F; // Ctrl-minus
    case 0x7F: return 0x0E08; // the Backspace key of most terminals
    default: break;
    }
    if (ch < 0x1B) return key(CharKeyScans.scan['a' + ch - 1]); // Ctrl-letter
    if (ch < 0x80) return key(CharKeyScans.scan[ch]);
    return ch;
}

uint16_t AltCharKey(uint8_t ch) {
    switch (ch) {
    case 0x08:
    case 0x7F: return 0x0E00; // Alt-Backspace
    case 0x09: return 0xA500; // Alt-Tab
    case 0x0D: return 0x1C00; // Alt-Enter
    case 0x1B: return 0x0100; // Alt-Esc
    case ' ': return 0x3920;
    case '-':
    case '_': return 0x8200;
    case '=':
    case '+': return 0x8300;
    default: break;
    }
    if (ch >= 0x01 && ch <= 0x1A) ch = static_cast<uint8_t>('a' + ch - 1); // Ctrl-Alt-letter
    if (ch >= 0x80 || ch < 0x20) return 0;
    uint8_t scan = CharKeyScans.scan[ch];
    if (scan >= 0x02 && scan <= 0x0B) return static_cast<uint16_t>((scan + 0x76) << 8); // digits
    return static_cast<uint16_t>(scan << 8);
}

uint16_t AltOf(uint16_t key) {
    uint8_t ch = static_cast<uint8_t>(key), scan = static_cast<uint8_t>(key >> 8);
    if (ch == 0) {
        if (key == 0x0F00) return 0xA500; // Shift-Tab
        for (const ExtScans& s : ExtKeyScans)
            if (scan == s.plain || scan == s.shift || scan == s.ctrl)
                return static_cast<uint16_t>(s.alt << 8);
        return key;
    }
    if (scan == 0) return key; // a character without a key of its own
    uint16_t alt = AltCharKey(ch);
    return alt ? alt : key;
}

bool KeyByName(std::string_view name, uint16_t& key) {
    bool shift = false, ctrl = false, alt = false;
    while (name.size() > 2 && name[1] == '-') {
        char p = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (p == 'S')
            shift = true;
        else if (p == 'C')
            ctrl = true;
        else if (p == 'A' || p == 'M')
            alt = true;
        else
            return false;
        name.remove_prefix(2);
    }
    if (name.empty()) return false;
    KeyMod mod = alt ? KeyMod::Alt : ctrl ? KeyMod::Ctrl : shift ? KeyMod::Shift : KeyMod::None;

    struct Named {
        const char* name;
        int ext; // ExtKey, or -1 for a character
        uint8_t ch;
    };
    static const Named named[] = {
        {"Home", int(ExtKey::Home), 0},
        {"End", int(ExtKey::End), 0},
        {"PgUp", int(ExtKey::PgUp), 0},
        {"PPage", int(ExtKey::PgUp), 0},
        {"PageUp", int(ExtKey::PgUp), 0},
        {"PgDn", int(ExtKey::PgDn), 0},
        {"NPage", int(ExtKey::PgDn), 0},
        {"PageDown", int(ExtKey::PgDn), 0},
        {"Up", int(ExtKey::Up), 0},
        {"Down", int(ExtKey::Down), 0},
        {"Left", int(ExtKey::Left), 0},
        {"Right", int(ExtKey::Right), 0},
        {"Ins", int(ExtKey::Ins), 0},
        {"Insert", int(ExtKey::Ins), 0},
        {"IC", int(ExtKey::Ins), 0},
        {"Del", int(ExtKey::Del), 0},
        {"Delete", int(ExtKey::Del), 0},
        {"DC", int(ExtKey::Del), 0},
        {"Enter", -1, 0x0D},
        {"Return", -1, 0x0D},
        {"Esc", -1, 0x1B},
        {"Escape", -1, 0x1B},
        {"Tab", -1, 0x09},
        {"BS", -1, 0x08},
        {"BSpace", -1, 0x08},
        {"Backspace", -1, 0x08},
        {"Space", -1, ' '},
        {"BTab", -2, 0},
    };
    int ext = -1;
    int ch = -1;
    if (name.size() == 1) {
        ch = static_cast<uint8_t>(name[0]);
    } else if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 12) return false;
        ext = n - 1;
    } else {
        const Named* found = nullptr;
        for (const Named& n : named)
            if (EqualNoCase(name, n.name)) found = &n;
        if (!found) return false;
        if (found->ext == -2) {
            key = alt ? 0xA500 : 0x0F00;
            return true;
        }
        ext = found->ext;
        ch = found->ext < 0 ? found->ch : -1;
    }
    if (ext >= 0) {
        key = ExtendedKey(static_cast<ExtKey>(ext), mod);
        return true;
    }
    uint8_t c = static_cast<uint8_t>(ch);
    if (mod == KeyMod::Alt) {
        key = AltCharKey(c);
        return key != 0;
    }
    if (mod == KeyMod::Ctrl) {
        if (c == 0x0D) {
            key = 0x1C0A; // Ctrl-Enter
            return true;
        }
        if (c == 0x08) {
            key = 0x0E7F; // Ctrl-Backspace
            return true;
        }
        uint8_t u = static_cast<uint8_t>(std::toupper(c));
        if (u < 0x40 || u > 0x5F) return false;
        key = CharKey(static_cast<uint8_t>(u & 0x1F));
        return true;
    }
    if (mod == KeyMod::Shift) {
        if (c == 0x09) {
            key = 0x0F00;
            return true;
        }
        c = static_cast<uint8_t>(std::toupper(c));
    }
    key = CharKey(c);
    return true;
}

// --- the decoder ----------------------------------------------------------------------

KeyDecoder::KeyDecoder() : table_(BuiltinTable()) {}

bool KeyDecoder::AddSequence(std::string_view seq, uint16_t key, bool replace) {
    if (seq.size() < 2 || static_cast<uint8_t>(seq[0]) != Esc) return false;
    std::string s(seq);
    if (replace) {
        table_[s] = key;
        return true;
    }
    return table_.emplace(s, key).second;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
    if (bytes.empty()) return;
    if (Holding() && nowMs >= Deadline()) Resolve(true);
    held_.append(bytes);
    lastMs_ = nowMs;
    Resolve(false);
}

void KeyDecoder::Poll(int64_t nowMs) {
    if (Holding() && nowMs >= Deadline()) Resolve(true);
}

void KeyDecoder::Expire() {
    Resolve(true);
}

uint16_t KeyDecoder::NextKey() {
    if (keys_.empty()) return 0;
    uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::Emit(uint16_t key, bool alt) {
    keys_.push_back(alt ? AltOf(key) : key);
}

void KeyDecoder::Resolve(bool expired) {
    size_t used = 0;
    while (used < held_.size()) {
        size_t n = Decide(std::string_view(held_).substr(used), expired);
        if (n == 0) {
            if (!expired) break;
            n = 1; // cannot happen; never hold bytes past the time-out
        }
        used += n;
    }
    held_.erase(0, used);
}

size_t KeyDecoder::Decide(std::string_view s, bool expired) {
    uint8_t b = static_cast<uint8_t>(s[0]);
    if (b == Esc) return DecideEscape(s, expired, false);
    if (b < 0x80) {
        keys_.push_back(CharKey(b));
        return 1;
    }
    return DecideUtf8(s, expired);
}

// s starts with Esc. With alt, s followed an Esc that stands for Alt (the
// meta prefix of rxvt and of xterm's metaSendsEscape), and only a known
// sequence counts: the result npos says there is none.
size_t KeyDecoder::DecideEscape(std::string_view s, bool expired, bool alt) {
    // The longest start of s that some sequence begins with, and the
    // longest sequence that s begins with.
    size_t prefixLen = 0, matchLen = 0;
    uint16_t matchKey = 0;
    bool longer = false;
    std::string p;
    for (size_t i = 1; i <= s.size(); ++i) {
        p.assign(s.substr(0, i));
        auto it = table_.lower_bound(p);
        if (it == table_.end() || !std::string_view(it->first).starts_with(p)) break;
        prefixLen = i;
        if (it->first == p) {
            matchLen = i;
            matchKey = it->second;
            auto next = std::next(it);
            longer = next != table_.end() && std::string_view(next->first).starts_with(p);
        } else {
            longer = true;
        }
    }
    if (prefixLen == s.size() && longer && !expired) return 0; // more may come
    if (matchLen > 0 && (matchLen == prefixLen || expired || prefixLen < s.size())) {
        Emit(matchKey, alt);
        return matchLen;
    }
    return DecideUnknown(s, expired, alt);
}

size_t KeyDecoder::DecideUnknown(std::string_view s, bool expired, bool alt) {
    if (alt) return std::string_view::npos;
    if (s.size() == 1) {
        if (!expired) return 0;
        Emit(CharKey(Esc), false); // a lone Esc
        return 1;
    }
    uint8_t c = static_cast<uint8_t>(s[1]);
    if (c == Esc) { // Esc as Alt in front of a sequence
        size_t n = DecideEscape(s.substr(1), expired, true);
        if (n == 0) return 0;
        if (n != std::string_view::npos) return n + 1;
        Emit(CharKey(Esc), false);
        return 1;
    }
    if (c == '[' || c == 'O') {
        // A control sequence the table does not know: parameters and
        // intermediates (20h-3Fh) up to a final byte (40h-7Eh). It is
        // dropped whole, so it cannot turn into typed characters.
        size_t j = 2;
        for (; j < s.size(); ++j) {
            uint8_t b = static_cast<uint8_t>(s[j]);
            if (b >= 0x40 && b <= 0x7E) return j + 1;
            if (b < 0x20 || b > 0x3F) break;
        }
        if (j == s.size() && !expired) return 0;
        if (j > 2) return j;        // broken off: dropped
        Emit(AltCharKey(c), false); // Alt-[ or Alt-O
        return 2;
    }
    if (c < 0x80) {
        uint16_t k = AltCharKey(c);
        if (k) {
            keys_.push_back(k);
            return 2;
        }
    }
    Emit(CharKey(Esc), false); // Esc, then the byte on its own
    return 1;
}

size_t KeyDecoder::DecideUtf8(std::string_view s, bool expired) {
    uint8_t b0 = static_cast<uint8_t>(s[0]);
    size_t need;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        cp = b0 & 0x07;
    } else {
        return 1; // not the start of a UTF-8 character: dropped
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= s.size()) return expired ? i : 0;
        uint8_t b = static_cast<uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return i; // broken off: dropped
        cp = cp << 6 | (b & 0x3F);
    }
    bool bad = (need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF);
    uint8_t ch;
    if (!bad && UnicodeToCp437(cp, ch)) keys_.push_back(ch); // scan code 0
    return need;
}

} // namespace pc
