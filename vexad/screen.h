// The emulated adapter: an SDL2 window that shows 80 x 25 cells of the
// picture, 640 x 400 pixels, scaled to the window keeping its aspect. The
// whole picture is put into "video memory" once; a frame only chooses the
// pixel at the left edge, as the start-address and pel-panning registers do.
//
// Two ways to the screen:
// - "gpu": an accelerated SDL renderer, the picture in textures, one copy of
//   a 640 x 400 source rectangle a frame; used when a real GPU renders.
// - "software": vexad draws the frame itself into SDL's window surface from
//   the picture scaled once (FrameScaler: a frame is a copy of the parts of
//   rows that changed) and hands over only those with
//   SDL_UpdateWindowSurfaceRects; used
//   when OpenGL is only a CPU rasteriser (llvmpipe under Xvfb, a VM) or no
//   accelerated renderer exists, since it costs far less CPU there.
// VEXAD_RENDER=gpu|software overrides the choice.
#pragma once
#include "vexad/psffont.h"
#include "vexad/raster.h"
#include "vexad/scaler.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexad {

inline constexpr int kScreenWidth = 640;  // 80 cells of 8 pixels
inline constexpr int kScreenHeight = 400; // 25 cells of 16 pixels

enum class Backend { Auto, Gpu, Software };

struct ScreenOptions {
    bool fullscreen = true;
    int width = 1280, height = 800; // of the window when not full screen
    Backend backend = Backend::Auto;
    const char* title = "vexad";
};

// The options the environment asks for: VEXAD_WINDOW=WIDTHxHEIGHT, a window
// of that size instead of the full screen; VEXAD_RENDER=gpu|software.
ScreenOptions OptionsFromEnvironment();

// Whether a Wayland compositor could be reached at all with these values of
// WAYLAND_SOCKET, WAYLAND_DISPLAY and XDG_RUNTIME_DIR (null when unset).
bool WaylandReachable(const char* socket, const char* display, const char* runtimeDir);

class Screen {
  public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();

    // Starts SDL's video: false (with the reason) when there is no display
    // to open, no X11, Wayland or KMS device. SDL's offscreen and dummy
    // drivers, which show nothing, count only when SDL_VIDEODRIVER names them.
    static bool StartVideo(std::string& why);

    // Opens the window and its way to the screen; false when that is not possible.
    bool Open(const ScreenOptions& options, std::string& why);
    // Puts the picture into video memory (both blink phases when needed).
    bool Load(const TextPicture& picture, const Font& font, std::string& why);

    // Draws the frame whose left edge is pixel Position of the picture; Frame
    // counts frames for the blink. Shown by the next Present.
    void Draw(int position, uint32_t frame);
    void Present();
    // The window was uncovered or resized: the next Draw draws the whole
    // window again and the next Present shows all of it.
    void Expose();

    // The pixels drawn so far (before Present), 0xFFRRGGBB, of the whole
    // output; false when they cannot be read back.
    bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

    void Close();
    Backend Using() const { return backend_; }
    // Pixels handed to the display so far by the software way (for the
    // benchmark).
    uint64_t PixelsShown() const { return pixelsShown_; }
    SDL_Window* Window() const { return window_; }
    // "gpu (opengl)", "software (surface)" and the like.
    std::string Describe() const;

  private:
    bool OpenGpu(std::string& why, bool requireHardware);
    bool LoadGpu(const TextPicture& picture, const Font& font, std::string& why);
    void DrawGpu(int position, int phase);
    void DrawSoftware(int position, int phase);

    struct Strip {
        int x = 0, width = 0;
        SDL_Texture* texture[2] = {nullptr, nullptr}; // blink visible, hidden
    };
    SDL_Window* window_ = nullptr;
    Backend backend_ = Backend::Auto;
    // gpu
    SDL_Renderer* renderer_ = nullptr;
    std::vector<Strip> strips_;
    std::string glRenderer_;
    // software: the rasterised picture in the window surface's pixel format
    std::vector<uint32_t> raster_[2];
    FrameScaler scaler_[2];
    uint32_t surfaceFormat_ = 0;
    SDL_Surface* staging_ = nullptr; // for window surfaces not of 32 bits
    struct {
        int position = -1, phase = -1, w = 0, h = 0;
        void* pixels = nullptr;
    } drawn_;
    // What the next Present hands to the display: the whole window, or the
    // rectangles that changed.
    bool pendingWhole_ = false;
    std::vector<Rect> pending_;
    std::vector<SDL_Rect> rects_;
    uint64_t pixelsShown_ = 0;
    // both
    int pictureWidth_ = 0, pictureHeight_ = 0;
    bool blinks_ = false;
};

} // namespace vexad
