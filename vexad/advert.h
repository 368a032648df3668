// The frame loop of vexad on the emulated adapter: 70 frames a second paced
// by the clock, one step of the frame algorithm a frame, keys from SDL.
#pragma once
#include "vexad/frame.h"
#include "vexad/screen.h"

#include <SDL.h>

#include <cstdint>
#include <functional>

namespace vexad {

inline constexpr int kFramesPerSecond = 70; // VGA text mode's refresh
inline constexpr int64_t kSecondNs = 1000000000;

// Nanoseconds on the monotonic clock.
int64_t MonotonicNs();
// The deadline of frame N after a start at StartNs: N / 70 s later, exact.
constexpr int64_t FrameDeadline(int64_t startNs, int64_t n) {
    return startNs + n * kSecondNs / kFramesPerSecond;
}

// The beat of the frames: frame N after Start is due at its deadline N / 70 s
// later, reached by a timed sleep (never a spin), so the rate does not drift.
class FrameClock {
  public:
    void Start() { Start(MonotonicNs()); }
    void Start(int64_t nowNs) {
        start_ = nowNs;
        n_ = 0;
    }
    // Sleeps until the next frame's deadline and returns it.
    int64_t WaitForNext();
    // The frame was shown at NowNs. More than a frame after its deadline
    // (stopped or starved), the beat is taken up from now instead of rushing
    // through the missed frames: then true.
    bool Shown(int64_t nowNs);

  private:
    int64_t start_ = 0, n_ = 0;
};

// One SDL event for the keyboard handler: presses (not auto-repeats) and
// releases of Left, Right (also keypad 4 and 6, as the PC's scan codes) and
// Esc; closing the window (or Ctrl-C) counts as Esc; losing the keyboard
// focus releases the arrows. Everything else is ignored.
void HandleEvent(const SDL_Event& event, PanState& state);

// The times of one frame on the monotonic clock.
struct FrameTimes {
    int64_t deadline = 0; // when it was due
    int64_t woke = 0;     // when the sleep to the deadline ended and the present began
    int64_t shown = 0;    // when the present returned: the display has the frame
};

struct LoopHooks {
    // Stop after this many frames (0: run until Quit).
    uint32_t maxFrames = 0;
    // Called right after each frame is presented, with its number (1 up).
    std::function<void(uint32_t frame, const FrameTimes&, PanState&)> onPresent;
};

struct LoopResult {
    uint32_t frames = 0; // frames presented
    uint32_t late = 0;   // deadlines missed by more than a frame (re-timed)
};

// Runs the frames until Quit (or Hooks.maxFrames): shows the picture at
// State's position, then each frame steps the algorithm, draws, waits for
// the frame's deadline (a timed sleep, never a spin) and presents.
LoopResult RunAdvert(Screen& screen, PanState& state, int16_t largest, const LoopHooks& hooks = {});

} // namespace vexad
