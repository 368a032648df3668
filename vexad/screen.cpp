#include "vexad/screen.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexad {

ScreenOptions OptionsFromEnvironment() {
    ScreenOptions o;
    if (const char* w = std::getenv("VEXAD_WINDOW"); w && *w) {
        int width = 0, height = 0;
        if (std::sscanf(w, "%dx%d", &width, &height) == 2 && width >= 80 && height >= 50) {
            o.fullscreen = false;
            o.width = width;
            o.height = height;
        }
    }
    if (const char* r = std::getenv("VEXAD_RENDER"); r && *r) {
        if (!SDL_strcasecmp(r, "gpu")) o.backend = Backend::Gpu;
        if (!SDL_strcasecmp(r, "software")) o.backend = Backend::Software;
    }
    return o;
}

Screen::~Screen() {
    Close();
}

bool WaylandReachable(const char* socket, const char* display, const char* runtimeDir) {
    if (socket && *socket) return true;            // a connection handed over
    if (display && display[0] == '/') return true; // a socket named by its path
    return runtimeDir && runtimeDir[0] == '/';     // where the socket would be
}

bool Screen::StartVideo(std::string& why) {
    // Without a runtime directory Wayland cannot be reached, and the Wayland
    // library says so on standard error when SDL tries it, before vexad's
    // own message. SDL then tries its other drivers only.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((!asked || !*asked) && !SDL_GetHint(SDL_HINT_VIDEODRIVER) &&
        !WaylandReachable(std::getenv("WAYLAND_SOCKET"), std::getenv("WAYLAND_DISPLAY"),
                          std::getenv("XDG_RUNTIME_DIR"))) {
        std::string others;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* name = SDL_GetVideoDriver(i);
            if (!name || !SDL_strcasecmp(name, "wayland")) continue;
            if (!others.empty()) others += ',';
            others += name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
    }
    // Sharp pixels when scaling, as a monitor shows the adapter's dots.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Keep the picture when the window loses the focus in full screen.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        why = "no video display";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // When nothing real can be opened, SDL falls back on drivers that show
    // nothing; they count only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!asked || !*asked)) {
        for (const char* invisible : {"offscreen", "dummy", "evdev"})
            if (SDL_strcasecmp(driver, invisible) == 0) {
                why = std::string("no X11, Wayland or KMS display (only SDL's ") + driver +
                      " driver)";
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return false;
            }
    }
    return true;
}

namespace {
// OpenGL that a CPU rasterises: a GPU renderer would only cost more CPU.
bool IsSoftwareGl(const std::string& name) {
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (name.find(s) != std::string::npos) return true;
    return false;
}
} // namespace

bool Screen::OpenGpu(std::string& why, bool requireHardware) {
    renderer_ = SDL_CreateRenderer(window_, -1, requireHardware ? SDL_RENDERER_ACCELERATED : 0);
    if (!renderer_) {
        why = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    glRenderer_.clear();
    if (!std::strncmp(info.name, "opengl", 6)) {
        // The renderer's context is current: ask OpenGL who draws.
        using GetString = const GLubyte*(APIENTRY*)(GLenum);
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const GLubyte* name = get(GL_RENDERER))
                glRenderer_ = reinterpret_cast<const char*>(name);
    }
    if (requireHardware &&
        (!(info.flags & SDL_RENDERER_ACCELERATED) || IsSoftwareGl(glRenderer_))) {
        why = "no hardware renderer";
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        return false;
    }
    // 640 x 400 scaled to the window, aspect kept, black bars around.
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    return true;
}

bool Screen::Open(const ScreenOptions& options, std::string& why) {
    // A window surface is X11's own shared-memory image, not a texture
    // through OpenGL (which a CPU would rasterise where no GPU is).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_SHOWN;
    flags |= options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    // Full screen: the window starts where the display is, at its size. An X
    // server without a window manager leaves a window where it was created
    // and only resizes it, so a window centred for another size would stand
    // partly off the screen.
    SDL_Rect at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    if (options.fullscreen) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) at = bounds;
    }
    window_ = SDL_CreateWindow(options.title, at.x, at.y, at.w, at.h, flags);
    if (!window_) {
        why = SDL_GetError();
        return false;
    }
    if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    backend_ = options.backend;
    if (backend_ == Backend::Auto)
        backend_ = OpenGpu(why, true) ? Backend::Gpu : Backend::Software;
    else if (backend_ == Backend::Gpu && !OpenGpu(why, false)) {
        Close();
        return false;
    }
    if (backend_ == Backend::Software) {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) {
            why = SDL_GetError();
            Close();
            return false;
        }
        surfaceFormat_ =
            s->format->BytesPerPixel == 4 ? s->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
    }
    return true;
}

bool Screen::LoadGpu(const TextPicture& picture, const Font& font, std::string& why) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // Textures no wider than the renderer allows: the picture in strips.
    int maxWidth = info.max_texture_width > 0 ? info.max_texture_width : 4096;
    maxWidth = std::min(maxWidth, 4096);
    if (info.max_texture_height > 0 && info.max_texture_height < pictureHeight_) {
        why = "the renderer's textures are too small";
        return false;
    }
    for (int x = 0; x < pictureWidth_; x += maxWidth) {
        Strip s;
        s.x = x;
        s.width = std::min(maxWidth, pictureWidth_ - x);
        strips_.push_back(s);
    }
    for (int phase = 0; phase < (blinks_ ? 2 : 1); ++phase) {
        const std::vector<uint32_t> pixels = RasterizePicture(picture, font, phase == 0);
        for (Strip& s : strips_) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, s.width, pictureHeight_);
            if (!t) {
                why = SDL_GetError();
                return false;
            }
            SDL_UpdateTexture(t, nullptr, pixels.data() + s.x,
                              pictureWidth_ * static_cast<int>(sizeof(uint32_t)));
            s.texture[phase] = t;
        }
    }
    return true;
}

bool Screen::Load(const TextPicture& picture, const Font& font, std::string& why) {
    pictureWidth_ = picture.width * kGlyphWidth;
    pictureHeight_ = picture.rows * kGlyphHeight;
    blinks_ = picture.HasBlink();
    if (backend_ == Backend::Gpu) return LoadGpu(picture, font, why);
    for (int phase = 0; phase < (blinks_ ? 2 : 1); ++phase) {
        raster_[phase] = RasterizePicture(picture, font, phase == 0);
        if (surfaceFormat_ != SDL_PIXELFORMAT_ARGB8888) {
            const int pitch = pictureWidth_ * 4;
            SDL_ConvertPixels(pictureWidth_, pictureHeight_, SDL_PIXELFORMAT_ARGB8888,
                              raster_[phase].data(), pitch, surfaceFormat_, raster_[phase].data(),
                              pitch);
        }
    }
    drawn_ = {};
    return true;
}

void Screen::DrawGpu(int position, int phase) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The 640 pixels from Position on; past the picture's end the adapter
    // would show the next row, which no position up to the largest reaches.
    for (const Strip& s : strips_) {
        const int from = std::max(position, s.x);
        const int to = std::min(position + kScreenWidth, s.x + s.width);
        if (from >= to) continue;
        const SDL_Rect src{from - s.x, 0, to - from, pictureHeight_};
        const SDL_Rect dst{from - position, 0, to - from, kScreenHeight};
        SDL_RenderCopy(renderer_, s.texture[phase], &src, &dst);
    }
}

void Screen::DrawSoftware(int position, int phase) {
    SDL_Surface* s = SDL_GetWindowSurface(window_); // anew after a resize
    if (!s) return;
    const bool fresh = drawn_.w != s->w || drawn_.h != s->h || drawn_.pixels != s->pixels;
    // An unchanged frame is already in the surface.
    if (!fresh && drawn_.position == position && drawn_.phase == phase) return;
    SDL_Surface* target = s;
    if (s->format->BytesPerPixel != 4) {
        if (!staging_ || staging_->w != s->w || staging_->h != s->h) {
            if (staging_) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!staging_) return;
        }
        target = staging_;
    }
    if (!scaler_[0].PreparedFor(target->w, target->h))
        for (int p = 0; p < (blinks_ ? 2 : 1); ++p)
            scaler_[p].Prepare(raster_[p].data(), pictureWidth_, pictureHeight_, target->w,
                               target->h);
    const FrameScaler& scaler = scaler_[phase];
    const Viewport& v = scaler.View();
    const size_t from = pending_.size();
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    if (fresh) {
        const uint32_t black = target->format->format == SDL_PIXELFORMAT_ARGB8888
                                   ? 0xFF000000u
                                   : SDL_MapRGB(target->format, 0, 0, 0);
        scaler.Draw(position, pixels, pitch, black);
        pendingWhole_ = true;
    } else if (drawn_.phase != phase) { // the blink: anywhere in the view
        scaler.DrawView(position, pixels, pitch);
        pending_.push_back(v);
    } else { // the pan: the bars stay, and in the view what differs
        scaler.DrawChanges(drawn_.position, position, pixels, pitch, pending_);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (target != s) {
        if (fresh) SDL_BlitSurface(target, nullptr, s, nullptr);
        for (size_t i = from; !fresh && i < pending_.size(); ++i) {
            SDL_Rect r{pending_[i].x, pending_[i].y, pending_[i].w, pending_[i].h};
            SDL_Rect to = r;
            SDL_BlitSurface(target, &r, s, &to);
        }
    }
    drawn_.position = position;
    drawn_.phase = phase;
    drawn_.w = s->w;
    drawn_.h = s->h;
    drawn_.pixels = s->pixels;
}

void Screen::Draw(int position, uint32_t frame) {
    const int phase = blinks_ && !BlinkVisible(frame) ? 1 : 0;
    if (backend_ == Backend::Gpu)
        DrawGpu(position, phase);
    else
        DrawSoftware(position, phase);
}

void Screen::Present() {
    if (backend_ == Backend::Gpu) {
        SDL_RenderPresent(renderer_);
        return;
    }
    // Only what changed goes to the display: nothing while the picture
    // stands still.
    if (pendingWhole_) {
        SDL_UpdateWindowSurface(window_);
        pixelsShown_ += static_cast<uint64_t>(drawn_.w) * drawn_.h;
    } else if (!pending_.empty()) {
        // Whole rows: an X server takes rows of the full width of the window
        // image straight, and a part of a row through a slower copy, so the
        // bars' pixels are cheaper to send along than to leave out.
        rects_.clear();
        std::sort(pending_.begin(), pending_.end(),
                  [](const Rect& a, const Rect& b) { return a.y < b.y; });
        for (const Rect& r : pending_) {
            if (!rects_.empty() && rects_.back().y + rects_.back().h >= r.y)
                rects_.back().h = std::max(rects_.back().h, r.y + r.h - rects_.back().y);
            else
                rects_.push_back(SDL_Rect{0, r.y, drawn_.w, r.h});
        }
        for (const SDL_Rect& r : rects_) pixelsShown_ += static_cast<uint64_t>(r.w) * r.h;
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
    pendingWhole_ = false;
    pending_.clear();
}

void Screen::Expose() {
    drawn_ = {}; // the next Draw draws the whole window and Present shows it
}

bool Screen::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (backend_ == Backend::Software) {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        width = s->w;
        height = s->h;
        pixels.assign(static_cast<size_t>(width) * height, 0);
        return SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    }
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    // Read in output coordinates, not the logical 640 x 400 ones.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    SDL_RenderSetViewport(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                        width * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    return rc == 0;
}

std::string Screen::Describe() const {
    if (backend_ == Backend::Software) return "software (window surface)";
    SDL_RendererInfo info{};
    std::string d = "gpu (";
    d += renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
    if (!glRenderer_.empty()) d += ", " + glRenderer_;
    return d + ")";
}

void Screen::Close() {
    for (Strip& s : strips_)
        for (SDL_Texture*& t : s.texture)
            if (t) {
                SDL_DestroyTexture(t);
                t = nullptr;
            }
    strips_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    raster_[0].clear();
    raster_[1].clear();
    scaler_[0] = FrameScaler{};
    scaler_[1] = FrameScaler{};
    drawn_ = {};
    pendingWhole_ = false;
    pending_.clear();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

} // namespace vexad
