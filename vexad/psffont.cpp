#include "vexad/psffont.h"

#include "platform/pc/cp437.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <zlib.h>

namespace vexad {

namespace {

struct RawFont {
    int count = 0;  // glyphs in the font
    int height = 0; // rows per glyph
    int bytesPerRow = 1;
    int width = 8;
    std::string_view bitmaps;             // count x height x bytesPerRow
    std::multimap<char32_t, int> unicode; // code point -> glyph
    bool hasTable = false;
};

uint32_t Le32(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

bool ParsePsf1(std::string_view b, RawFont& f, std::string& error) {
    if (b.size() < 4) {
        error = "truncated PSF1 header";
        return false;
    }
    const uint8_t mode = static_cast<uint8_t>(b[2]);
    f.height = static_cast<uint8_t>(b[3]);
    f.count = (mode & 0x01) ? 512 : 256;
    f.width = 8;
    f.bytesPerRow = 1;
    const size_t size = static_cast<size_t>(f.count) * f.height;
    if (f.height == 0 || b.size() < 4 + size) {
        error = "truncated PSF1 glyph data";
        return false;
    }
    f.bitmaps = b.substr(4, size);
    if (!(mode & 0x02)) return true; // no Unicode table
    f.hasTable = true;
    size_t at = 4 + size;
    int g = 0;
    bool inSequence = false;
    while (g < f.count && at + 1 < b.size()) {
        const uint16_t v = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
        at += 2;
        if (v == 0xFFFF) {
            ++g;
            inSequence = false;
        } else if (v == 0xFFFE) {
            inSequence = true; // combining sequences follow: not single characters
        } else if (!inSequence) {
            f.unicode.emplace(v, g);
        }
    }
    return true;
}

bool ParsePsf2(std::string_view b, RawFont& f, std::string& error) {
    if (b.size() < 32) {
        error = "truncated PSF2 header";
        return false;
    }
    const uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16),
                   charSize = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    if (width == 0 || width > 8) {
        error = "glyphs are " + std::to_string(width) + " pixels wide, 8 are needed";
        return false;
    }
    if (height == 0 || height > 64 || count == 0 || count > 65536 || charSize != height ||
        headerSize < 32) {
        error = "unsupported PSF2 geometry";
        return false;
    }
    f.count = static_cast<int>(count);
    f.height = static_cast<int>(height);
    f.width = static_cast<int>(width);
    f.bytesPerRow = 1;
    const size_t size = static_cast<size_t>(count) * charSize;
    if (b.size() < headerSize + size) {
        error = "truncated PSF2 glyph data";
        return false;
    }
    f.bitmaps = b.substr(headerSize, size);
    if (!(flags & 0x01)) return true;
    f.hasTable = true;
    size_t at = headerSize + size;
    int g = 0;
    bool inSequence = false;
    while (g < f.count && at < b.size()) {
        const uint8_t c = static_cast<uint8_t>(b[at]);
        if (c == 0xFF) {
            ++g;
            ++at;
            inSequence = false;
        } else if (c == 0xFE) {
            inSequence = true;
            ++at;
        } else {
            char32_t cp;
            if (pc::NextUtf8(b, at, cp) && !inSequence) f.unicode.emplace(cp, g);
        }
    }
    return true;
}

void CopyGlyph(const RawFont& f, int g, std::array<uint8_t, kGlyphHeight>& out) {
    for (int row = 0; row < kGlyphHeight; ++row) {
        // Scale to 16 rows by taking the nearest source row.
        const int src = row * f.height / kGlyphHeight;
        out[row] = static_cast<uint8_t>(f.bitmaps[static_cast<size_t>(g) * f.height + src]);
    }
}

} // namespace

bool ParsePsfFont(std::string_view bytes, Font& font, std::string& error) {
    RawFont f;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x36 &&
        static_cast<uint8_t>(bytes[1]) == 0x04) {
        if (!ParsePsf1(bytes, f, error)) return false;
    } else if (bytes.size() >= 4 && Le32(bytes, 0) == 0x864AB572u) {
        if (!ParsePsf2(bytes, f, error)) return false;
    } else {
        error = "not a PSF font (no PSF1 or PSF2 magic number)";
        return false;
    }

    font = Font{};
    auto find = [&](char32_t cp) -> int {
        auto it = f.unicode.find(cp);
        return it == f.unicode.end() ? -1 : it->second;
    };
    int replacement = -1;
    if (f.hasTable) {
        replacement = find(0xFFFD);
        if (replacement < 0) replacement = find(U'?');
    }
    for (int c = 0; c < 256; ++c) {
        int g;
        if (!f.hasTable) {
            g = c < f.count ? c : -1;
        } else {
            g = find(pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
            if (g < 0 && (c == 0 || c == 0xFF)) g = find(U' '); // blanks of CP437
            if (g < 0) {
                ++font.unmapped;
                g = replacement;
            }
        }
        if (g >= 0)
            CopyGlyph(f, g, font.glyph[c]);
        else
            font.glyph[c].fill(0);
    }
    return true;
}

bool LoadPsfFont(const std::string& path, Font& font, std::string& error) {
    // gzread reads plain files unchanged, so one path serves both forms.
    errno = 0;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) {
        error = path + ": " + (errno ? std::strerror(errno) : "cannot open");
        return false;
    }
    std::string bytes;
    char buffer[16384];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > (16u << 20)) break; // no console font is this large
    }
    int code = 0;
    const char* message = gzerror(in, &code);
    if (n < 0 || code < 0) {
        // zlib's message may already begin with the file's name.
        std::string why = code == Z_ERRNO ? std::strerror(errno) : message;
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
        error = path + ": " + why;
        gzclose(in);
        return false;
    }
    gzclose(in);
    if (!ParsePsfFont(bytes, font, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string FontPath() {
    const char* env = std::getenv(kFontVariable);
    return env && *env ? std::string(env) : std::string(kDefaultFontPath);
}

} // namespace vexad
