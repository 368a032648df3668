#include "vexad/raster.h"

namespace vexad {

const uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool TextPicture::HasBlink() const {
    for (int i = 0; i < width * rows; ++i)
        if (Blinks(cells[i * 2 + 1])) return true;
    return false;
}

std::vector<uint32_t> RasterizePicture(const TextPicture& picture, const Font& font, bool blinkOn) {
    const int pitch = picture.width * kGlyphWidth;
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * picture.rows * kGlyphHeight);
    for (int row = 0; row < picture.rows; ++row) {
        for (int col = 0; col < picture.width; ++col) {
            const uint8_t* cell =
                picture.cells + (static_cast<size_t>(row) * picture.width + col) * 2;
            const uint8_t attr = cell[1];
            const uint32_t bg = 0xFF000000u | kVgaPalette[Background(attr)];
            const uint32_t fg =
                (Blinks(attr) && !blinkOn) ? bg : 0xFF000000u | kVgaPalette[Foreground(attr)];
            const auto& glyph = font.glyph[cell[0]];
            for (int y = 0; y < kGlyphHeight; ++y) {
                uint32_t* out = pixels.data() +
                                static_cast<size_t>(row * kGlyphHeight + y) * pitch +
                                col * kGlyphWidth;
                const uint8_t bits = glyph[y];
                for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    return pixels;
}

} // namespace vexad
