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

namespace vexad {

// Where the 640 x 400 screen sits in an output of OutW x OutH pixels when
// scaled keeping its aspect, centred, black bars around (as SDL's logical
// size puts it).
struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
};
Viewport FitViewport(int outW, int outH);

// The emulated adapter's frames scaled to an output of OutW x OutH pixels:
// the 640 x 400 pixels whose left edge is pixel Position of a rasterised
// picture, nearest-neighbour scaled into the viewport, black around it.
// Prepare scales the whole picture horizontally once, so that a frame is
// only a copy of rows. With a whole-number horizontal scale k the frame at
// Position shows exactly the picture's pixels Position + x / k; otherwise
// the dots of a frame may sit up to one output pixel off that (the phase of
// the scaling follows the pan).
class FrameScaler {
  public:
    void Prepare(const uint32_t* raster, int rasterWidth, int rasterHeight, int outW, int outH);
    bool PreparedFor(int outW, int outH) const {
        return outW_ == outW && outH_ == outH && !raster_.empty();
    }
    // Out: OutH rows of OutPitch pixels (at least OutW).
    void Draw(int position, uint32_t* out, int outPitch, uint32_t black) const;
    const Viewport& View() const { return view_; }

  private:
    Viewport view_;
    int outW_ = 0, outH_ = 0, rasterWidth_ = 0, rasterHeight_ = 0, scaledWidth_ = 0;
    std::vector<uint32_t> raster_; // the whole picture, RasterHeight rows of RasterWidth pixels
    std::vector<uint32_t> scaled_; // the same, scaled across: RasterHeight rows of ScaledWidth
    std::vector<int> columns_;     // screen pixel shown by each output column of the view
};

} // namespace vexad
