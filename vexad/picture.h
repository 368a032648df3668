// The built-in picture: a width in columns and then
// width x 25 cells of two bytes, the CP437 character and its attribute,
// row after row. The cells are made at build time by vexad_picgen from the
// readable description vexad/picture.txt.
#pragma once
#include "vexad/frame.h"
#include "vexad/raster.h"

#include <cstdint>

namespace vexad {

extern const uint16_t kPictureWidth; // 400
inline constexpr int kPictureRows = 25;
extern const uint8_t kPictureCells[];    // kPictureWidth x 25 x 2 bytes (20000)
extern const unsigned kPictureCellBytes; // sizeof kPictureCells

inline TextPicture BuiltInPicture() {
    return TextPicture{kPictureCells, kPictureWidth, kPictureRows};
}

} // namespace vexad
