// The character generator of the emulated VGA: 256 glyphs of 8 x 16 pixels
// in CP437 order, read at run time from a Linux console font (PSF1 or PSF2,
// plain or gzip-compressed). Glyphs are found through the font's Unicode
// table, so any PSF font with a Unicode table works; a font without one is
// taken to be in CP437 order.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexad {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The default font (Debian's console-data) and the variable that overrides it.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* kFontVariable = "VEXAD_FONT";

struct Font {
    // glyph[c][row]: bit 7 is the leftmost pixel.
    std::array<std::array<uint8_t, kGlyphHeight>, 256> glyph{};
    // How many CP437 codes found no glyph in the font's Unicode table
    // (they show the font's replacement glyph or a blank).
    int unmapped = 0;
};

// Parses the bytes of a PSF1 or PSF2 font (already decompressed). Glyphs
// must be 8 pixels wide (PSF2 fonts up to 8 wide are accepted); a height
// other than 16 is scaled to 16 rows. Returns false with a reason in Error.
bool ParsePsfFont(std::string_view bytes, Font& font, std::string& error);

// Reads a font file, gzip-compressed or not, and parses it.
bool LoadPsfFont(const std::string& path, Font& font, std::string& error);

// The font path to use: $VEXAD_FONT when set and not empty, else the default.
std::string FontPath();

} // namespace vexad
