// The frame algorithm of the advert screen, free of any clock,
// window or keyboard: the pan position, the speed, the frame counter and the
// four keyboard flags, and one step of the loop per frame.
#pragma once
#include <cstdint>

namespace vexad {

// Columns of the screen; the picture is wider.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
// Frames after the start at which the automatic drift begins.
inline constexpr uint16_t kDriftFrame = 700;
// The drift's speed and the largest speed a held arrow key reaches.
inline constexpr int16_t kDriftSpeed = 3;
inline constexpr int16_t kTopSpeed = 20;

// The state the frame loop and the keyboard handler share.
struct PanState {
    int16_t position = 0; // pixel at the left edge of the screen
    int16_t speed = 0;    // pixels per frame, negative to the left
    uint16_t frames = 0;  // frames shown
    bool left = false;    // Left held
    bool right = false;   // Right held
    bool quit = false;    // Esc was pressed
    bool user = false;    // a key was pressed at least once
};

// The keys the handler knows; every other key is ignored.
enum class PanKey { Esc, Left, Right };

// The largest pan position for a picture of Width columns:
// (Width - 80) x 8 - 1 (2559 for 400 columns).
constexpr int16_t LargestPosition(int width) {
    return static_cast<int16_t>((width - kScreenColumns) * 8 - 1);
}

// The keyboard handler: a press or a release of one of its keys.
void KeyPressed(PanState& s, PanKey key);
void KeyReleased(PanState& s, PanKey key);

// The size of the speed after a bounce with the user in control:
// floor(|Speed| x 191 / 256) - 1, or 0 when that is not positive.
int16_t DampedSpeed(int16_t speed);

// One frame of the loop (steps 1 to 3 of "Each frame"): count the frame,
// start the drift, change the speed, move and bounce. Largest is the
// largest position.
void StepFrame(PanState& s, int16_t largest);

} // namespace vexad
