// The emulated VGA's text-mode output, without any window: the 16 text
// colours, and a text picture of cells (character, attribute) turned into
// pixels through the character generator, 8 x 16 pixels a cell.
#pragma once
#include "vexad/psffont.h"

#include <cstdint>
#include <vector>

namespace vexad {

// The 16 standard VGA text colours as 0xRRGGBB (0 black ... 15 white).
extern const uint32_t kVgaPalette[16];

// The attribute's parts as mode 3 shows them: bit 7 is blink, so the
// background has only 8 colours.
constexpr int Foreground(uint8_t attr) {
    return attr & 0x0F;
}
constexpr int Background(uint8_t attr) {
    return (attr >> 4) & 0x07;
}
constexpr bool Blinks(uint8_t attr) {
    return (attr & 0x80) != 0;
}

// The VGA's blink: characters with bit 7 show for 16 frames and hide for 16.
constexpr bool BlinkVisible(uint32_t frame) {
    return (frame / 16) % 2 == 0;
}

// A text picture in video-memory layout: Rows rows of Width cells, each the
// CP437 character and then its attribute.
struct TextPicture {
    const uint8_t* cells = nullptr;
    int width = 0;
    int rows = 0;
    bool HasBlink() const;
};

// Pixels of the whole picture, (Width x 8) x (Rows x 16), 0xFFRRGGBB,
// row after row. BlinkOn: whether blinking characters are in their visible
// phase.
std::vector<uint32_t> RasterizePicture(const TextPicture& picture, const Font& font, bool blinkOn);

} // namespace vexad
