// vexad_xshot: a screenshot of an X display for vexad's end-to-end test.
//
//   vexad_xshot OUT.png [--match]
//   vexad_xshot --picture OUT.png      the whole built-in picture, 3200 x 400
//
// Grabs the root window of $DISPLAY into a PNG file. With --match it also
// finds where the 640 x 400 picture sits in the screen (scaled keeping its
// aspect, as SDL's logical size does), samples every picture pixel and looks
// for the pan position whose frame of the built-in picture (drawn with the
// same console font) equals it: prints "position N" and exits 0, or "no
// match" with the closest position and exits 1.
#include "vexad/frame.h"
#include "vexad/picture.h"
#include "vexad/psffont.h"
#include "vexad/raster.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Chunk(FILE* f, const char* type, const std::vector<unsigned char>& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    const unsigned char len[4] = {
        static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
        static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    std::fwrite(len, 1, 4, f);
    std::fwrite(type, 1, 4, f);
    if (n) std::fwrite(data.data(), 1, n, f);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (n) crc = crc32(crc, data.data(), n);
    const unsigned char c[4] = {
        static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
        static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    std::fwrite(c, 1, 4, f);
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = rgb[static_cast<size_t>(y) * w + x];
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
        }
    }
    uLongf size = compressBound(raw.size());
    std::vector<unsigned char> z(size);
    if (compress2(z.data(), &size, raw.data(), raw.size(), 6) != Z_OK) return false;
    z.resize(size);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::vector<unsigned char> ihdr = {static_cast<unsigned char>(w >> 24),
                                       static_cast<unsigned char>(w >> 16),
                                       static_cast<unsigned char>(w >> 8),
                                       static_cast<unsigned char>(w),
                                       static_cast<unsigned char>(h >> 24),
                                       static_cast<unsigned char>(h >> 16),
                                       static_cast<unsigned char>(h >> 8),
                                       static_cast<unsigned char>(h),
                                       8,
                                       2,
                                       0,
                                       0,
                                       0};
    Chunk(f, "IHDR", ihdr);
    Chunk(f, "IDAT", z);
    Chunk(f, "IEND", {});
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexad_xshot OUT.png [--match]\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--picture") == 0 && argc > 2) {
        vexad::Font font;
        std::string why;
        if (!vexad::LoadPsfFont(vexad::FontPath(), font, why)) {
            std::fprintf(stderr, "vexad_xshot: %s\n", why.c_str());
            return 2;
        }
        const vexad::TextPicture pic = vexad::BuiltInPicture();
        std::vector<uint32_t> all = vexad::RasterizePicture(pic, font, true);
        return WritePng(argv[2], pic.width * 8, pic.rows * 16, all) ? 0 : 2;
    }
    const bool match = argc > 2 && std::strcmp(argv[2], "--match") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "vexad_xshot: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XWindowAttributes wa;
    XGetWindowAttributes(d, root, &wa);
    XImage* img = XGetImage(d, root, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "vexad_xshot: XGetImage failed\n");
        return 2;
    }
    const int W = wa.width, H = wa.height;
    std::vector<uint32_t> rgb(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            // TrueColor visuals with 8 bits a channel (Xvfb -screen 0 WxHx24).
            rgb[static_cast<size_t>(y) * W + x] = static_cast<uint32_t>(p & 0xFFFFFF);
        }
    XDestroyImage(img);
    XCloseDisplay(d);
    if (!WritePng(argv[1], W, H, rgb)) {
        std::fprintf(stderr, "vexad_xshot: cannot write %s\n", argv[1]);
        return 2;
    }
    std::printf("screenshot %dx%d %s\n", W, H, argv[1]);
    if (!match) return 0;

    using namespace vexad;
    vexad::Font font;
    std::string why;
    if (!LoadPsfFont(FontPath(), font, why)) {
        std::fprintf(stderr, "vexad_xshot: %s\n", why.c_str());
        return 2;
    }
    const TextPicture pic = BuiltInPicture();
    const std::vector<uint32_t> all = RasterizePicture(pic, font, true);
    const int pitch = pic.width * kGlyphWidth;

    // The viewport of a 640 x 400 logical size (SDL_RenderSetLogicalSize).
    double scale;
    int vx = 0, vy = 0;
    const double want = 640.0 / 400.0, real = static_cast<double>(W) / H;
    if (std::fabs(want - real) < 0.0001) {
        scale = W / 640.0;
    } else if (want > real) {
        scale = W / 640.0;
        vy = (H - static_cast<int>(std::floor(400 * scale))) / 2;
    } else {
        scale = H / 400.0;
        vx = (W - static_cast<int>(std::floor(640 * scale))) / 2;
    }
    std::vector<uint32_t> shown(640 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const int sx = vx + static_cast<int>((x + 0.5) * scale);
            const int sy = vy + static_cast<int>((y + 0.5) * scale);
            shown[static_cast<size_t>(y) * 640 + x] = rgb[static_cast<size_t>(sy) * W + sx];
        }
    const int largest = LargestPosition(pic.width);
    auto differing = [&](int pos, long limit) {
        long diff = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                if ((all[static_cast<size_t>(y) * pitch + pos + x] & 0xFFFFFF) !=
                        shown[static_cast<size_t>(y) * 640 + x] &&
                    ++diff >= limit)
                    return diff;
        return diff;
    };
    // An exact match first (each position given up at its first difference),
    // then, only when there is none, the closest position for the report.
    for (int pos = 0; pos <= largest; ++pos)
        if (differing(pos, 1) == 0) {
            std::printf("position %d\n", pos);
            return 0;
        }
    int best = -1;
    long bestDiff = -1;
    for (int pos = 0; pos <= largest; ++pos) {
        const long diff = differing(pos, bestDiff < 0 ? 640L * 400 + 1 : bestDiff);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = pos;
        }
    }
    if (bestDiff == 0) {
        std::printf("position %d\n", best);
        return 0;
    }
    std::printf("no match (closest position %d, %ld pixels differ)\n", best, bestDiff);
    return 1;
}
