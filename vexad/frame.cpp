#include "vexad/frame.h"

#include <cstdlib>

namespace vexad {

void KeyPressed(PanState& s, PanKey key) {
    switch (key) {
    case PanKey::Esc:
        s.quit = true;
        s.user = true;
        break;
    case PanKey::Left:
        s.left = true;
        s.right = false;
        s.user = true;
        break;
    case PanKey::Right:
        s.right = true;
        s.left = false;
        s.user = true;
        break;
    }
}

void KeyReleased(PanState& s, PanKey key) {
    switch (key) {
    case PanKey::Esc: break; // the handler ignores the release of Esc
    case PanKey::Left: s.left = false; break;
    case PanKey::Right: s.right = false; break;
    }
}

int16_t DampedSpeed(int16_t speed) {
    const int size = std::abs(static_cast<int>(speed)) * 191 / 256 - 1;
    return static_cast<int16_t>(size > 0 ? size : 0);
}

void StepFrame(PanState& s, int16_t largest) {
    // 1. Count the frame; start the drift once.
    s.frames = static_cast<uint16_t>(s.frames + 1);
    if (s.frames >= kDriftFrame && s.speed == 0 && !s.user) s.speed = kDriftSpeed;

    // 2. Change the speed.
    const bool odd = (s.frames & 1) != 0;
    int speed = s.speed;
    if (s.left) {
        if (speed <= -kTopSpeed) {
        } else if (s.position == 0 && speed >= -1) {
            speed = 0;
        } else if (odd) {
            --speed;
        }
    } else if (s.right) {
        if (speed >= kTopSpeed) {
        } else if (s.position == largest && speed <= 1) {
            speed = 0;
        } else if (odd) {
            ++speed;
        }
    } else if (s.user) {
        if (odd) {
            if (speed > 0)
                --speed;
            else if (speed < 0)
                ++speed;
        }
    }

    // 3. Move, bouncing at the ends.
    int position = s.position + speed;
    if (position < 0) {
        if (s.user) {
            position = -position;
            speed = DampedSpeed(static_cast<int16_t>(speed));
        } else {
            speed = -speed;
            position = s.position;
        }
    } else if (position > largest) {
        if (s.user) {
            position = largest - (position - largest);
            speed = -DampedSpeed(static_cast<int16_t>(speed));
        } else {
            speed = -speed;
            position = s.position;
        }
    }
    s.position = static_cast<int16_t>(position);
    s.speed = static_cast<int16_t>(speed);
}

} // namespace vexad
