#include "vexad/advert.h"

#include <cerrno>
#include <ctime>

namespace vexad {

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kSecondNs + ts.tv_nsec;
}

int64_t FrameClock::WaitForNext() {
    const int64_t deadline = FrameDeadline(start_, ++n_);
    timespec ts{static_cast<time_t>(deadline / kSecondNs), static_cast<long>(deadline % kSecondNs)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    return deadline;
}

bool FrameClock::Shown(int64_t nowNs) {
    if (nowNs - FrameDeadline(start_, n_) <= kSecondNs / kFramesPerSecond) return false;
    Start(nowNs);
    return true;
}

namespace {

bool KeyOf(SDL_Scancode code, PanKey& key) {
    switch (code) {
    case SDL_SCANCODE_ESCAPE: key = PanKey::Esc; return true;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: key = PanKey::Left; return true;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: key = PanKey::Right; return true;
    default: return false;
    }
}

} // namespace

void HandleEvent(const SDL_Event& event, PanState& state) {
    PanKey key;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (!event.key.repeat && KeyOf(event.key.keysym.scancode, key)) KeyPressed(state, key);
        break;
    case SDL_KEYUP:
        if (KeyOf(event.key.keysym.scancode, key)) KeyReleased(state, key);
        break;
    case SDL_QUIT: KeyPressed(state, PanKey::Esc); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            KeyReleased(state, PanKey::Left);
            KeyReleased(state, PanKey::Right);
        }
        break;
    default: break;
    }
}

LoopResult RunAdvert(Screen& screen, PanState& state, int16_t largest, const LoopHooks& hooks) {
    LoopResult result;
    uint32_t blinkFrame = 0;
    screen.Draw(state.position, blinkFrame);
    FrameClock clock;
    clock.Start();
    while (true) {
        FrameTimes times;
        times.deadline = clock.WaitForNext();
        times.woke = MonotonicNs();
        screen.Present();
        times.shown = MonotonicNs();
        ++result.frames;
        if (hooks.onPresent) hooks.onPresent(result.frames, times, state);
        if (clock.Shown(times.shown)) ++result.late;
        if (hooks.maxFrames && result.frames >= hooks.maxFrames) break;

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HandleEvent(event, state);
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                screen.Expose();
        }
        if (state.quit) break;
        StepFrame(state, largest);
        screen.Draw(state.position, ++blinkFrame);
    }
    return result;
}

} // namespace vexad
