#include "vexad/raster.h"

#include <algorithm>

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

namespace vexad {

Viewport FitViewport(int outW, int outH) {
    Viewport v{0, 0, outW, outH};
    if (outW <= 0 || outH <= 0) return v;
    // Compare 640:400 with outW:outH in integers.
    const long lhs = 640L * outH, rhs = 400L * outW;
    if (lhs < rhs) { // the output is wider: bars left and right
        v.w = static_cast<int>(640L * outH / 400);
        v.x = (outW - v.w) / 2;
    } else if (lhs > rhs) { // taller: bars above and below
        v.h = static_cast<int>(400L * outW / 640);
        v.y = (outH - v.h) / 2;
    }
    return v;
}

void FrameScaler::Prepare(const uint32_t* raster, int rasterWidth, int rasterHeight, int outW,
                          int outH) {
    outW_ = outW;
    outH_ = outH;
    rasterWidth_ = rasterWidth;
    rasterHeight_ = rasterHeight;
    view_ = FitViewport(outW, outH);
    raster_.assign(raster, raster + static_cast<size_t>(rasterWidth) * rasterHeight);
    // The picture scaled across once: where the pan position lands on a
    // whole scaled pixel (every position at a whole-number scale), a frame
    // is a plain copy of it.
    scaledWidth_ = static_cast<int>((static_cast<long>(rasterWidth) * view_.w + 639) / 640);
    scaled_.assign(static_cast<size_t>(scaledWidth_) * rasterHeight, 0);
    for (int y = 0; y < rasterHeight; ++y) {
        const uint32_t* src = raster + static_cast<size_t>(y) * rasterWidth;
        uint32_t* dst = scaled_.data() + static_cast<size_t>(y) * scaledWidth_;
        for (int j = 0; j < scaledWidth_; ++j)
            dst[j] = src[std::min<long>(rasterWidth - 1, static_cast<long>(j) * 640 / view_.w)];
    }
    // Output column x of the screen shows screen pixel x * 640 / w, so the
    // picture's pixel position + that: the pan moves by whole picture
    // pixels at every scale, as the pel-panning register does.
    columns_.resize(static_cast<size_t>(std::max(0, view_.w)));
    for (int x = 0; x < view_.w; ++x)
        columns_[static_cast<size_t>(x)] = static_cast<int>(static_cast<long>(x) * 640 / view_.w);
}

void FrameScaler::Draw(int position, uint32_t* out, int outPitch, uint32_t black) const {
    constexpr int kH = 400;
    if (raster_.empty()) return;
    position = std::clamp(position, 0, std::max(0, rasterWidth_ - 640));
    const long scaledStart = static_cast<long>(position) * view_.w;
    const bool copyScaled =
        scaledStart % 640 == 0 && scaledStart / 640 + view_.w <= static_cast<long>(scaledWidth_);
    int lastSrcY = -1;
    const uint32_t* lastRow = nullptr;
    for (int y = 0; y < outH_; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * outPitch;
        if (y < view_.y || y >= view_.y + view_.h) {
            std::fill(row, row + outW_, black);
            continue;
        }
        const int srcY = std::min(rasterHeight_ - 1,
                                  static_cast<int>(static_cast<long>(y - view_.y) * kH / view_.h));
        std::fill(row, row + view_.x, black);
        std::fill(row + view_.x + view_.w, row + outW_, black);
        uint32_t* dst = row + view_.x;
        if (srcY == lastSrcY) { // a row scaled up: the same pixels as the one above
            std::copy(lastRow, lastRow + view_.w, dst);
            continue;
        }
        if (copyScaled) {
            const uint32_t* src =
                scaled_.data() + static_cast<size_t>(srcY) * scaledWidth_ + scaledStart / 640;
            std::copy(src, src + view_.w, dst);
        } else {
            const uint32_t* src =
                raster_.data() + static_cast<size_t>(srcY) * rasterWidth_ + position;
            for (int x = 0; x < view_.w; ++x) dst[x] = src[columns_[static_cast<size_t>(x)]];
        }
        lastSrcY = srcY;
        lastRow = dst;
    }
}

} // namespace vexad
