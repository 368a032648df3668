// The frame algorithm, frame by frame, against its edge cases.
#include "vexad/advert.h"
#include "vexad/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vexad;

namespace {

constexpr int16_t kLargest = LargestPosition(400);
// The largest position of the 400-column picture; a picture no wider than
// the screen has none.
static_assert(kLargest == 2559);
static_assert(LargestPosition(80) == -1);

void Frames(PanState& s, int frames) {
    for (int i = 0; i < frames; ++i) StepFrame(s, kLargest);
}

} // namespace

TEST(VexadFrame, DampedSpeedTable) {
    struct Row {
        int16_t in, out;
    } rows[] = {{20, 13}, {-20, 13}, {19, 13}, {15, 10}, {10, 6}, {6, 3}, {4, 1},
                {3, 1},   {2, 0},    {1, 0},   {0, 0},   {-1, 0}, {-3, 1}};
    for (const Row& r : rows) EXPECT_EQ(DampedSpeed(r.in), r.out) << "speed " << r.in;
}

TEST(VexadFrame, StillFor700FramesThenDriftsRightAt3) {
    PanState s;
    for (int f = 1; f < 700; ++f) {
        StepFrame(s, kLargest);
        ASSERT_EQ(s.position, 0) << "frame " << f;
        ASSERT_EQ(s.speed, 0) << "frame " << f;
    }
    StepFrame(s, kLargest); // frame 700
    EXPECT_EQ(s.frames, 700);
    EXPECT_EQ(s.speed, 3);
    EXPECT_EQ(s.position, 3);
    StepFrame(s, kLargest);
    EXPECT_EQ(s.position, 6);
}

TEST(VexadFrame, DriftBouncesAtBothEndsWithoutLosingSpeed) {
    PanState s;
    Frames(s, 700);
    // 3 px a frame from 3 reaches 2559 (= 3 x 853) exactly; the next step
    // would pass it, so the speed turns and the position stays.
    struct Row {
        int frames;
        int16_t position, speed;
    } table[] = {
        {852, 2559, 3},                 // frame 1552: at the right end
        {1, 2559, -3},                  // turned, stayed
        {1, 2556, -3},                  // and away
        {852, 0, -3},                   // at the left end
        {1, 0, 3},                      // turned, stayed
        {1, 3, 3},      {852, 2559, 3}, // the same again, with no loss
        {1, 2559, -3},
    };
    for (const Row& r : table) {
        Frames(s, r.frames);
        EXPECT_EQ(s.position, r.position) << "frame " << s.frames;
        EXPECT_EQ(s.speed, r.speed) << "frame " << s.frames;
    }
    // A long run never leaves the picture and keeps speed 3.
    for (int i = 0; i < 20000; ++i) {
        StepFrame(s, kLargest);
        ASSERT_GE(s.position, 0);
        ASSERT_LE(s.position, kLargest);
        ASSERT_EQ(std::abs(s.speed), 3);
    }
}

TEST(VexadFrame, HoldingRightReaches20AfterAbout40Frames) {
    PanState s;
    KeyPressed(s, PanKey::Right);
    int frames = 0;
    while (s.speed < 20) {
        StepFrame(s, kLargest);
        ++frames;
        ASSERT_LT(frames, 100);
    }
    EXPECT_GE(frames, 39);
    EXPECT_LE(frames, 40);
    // It stays at 20 while the key is held.
    Frames(s, 20);
    EXPECT_EQ(s.speed, 20);
    EXPECT_FALSE(s.quit);
    EXPECT_TRUE(s.user);
}

TEST(VexadFrame, ReleasingSlowsToAStopAndTheDriftNeverStarts) {
    PanState s;
    KeyPressed(s, PanKey::Right);
    Frames(s, 45);
    ASSERT_EQ(s.speed, 20);
    KeyReleased(s, PanKey::Right);
    int16_t last = s.speed;
    int frames = 0;
    while (s.speed != 0) {
        StepFrame(s, kLargest);
        ++frames;
        ASSERT_LE(s.speed, last);
        ASSERT_GE(last - s.speed, 0);
        ASSERT_LE(last - s.speed, 1);
        last = s.speed;
    }
    EXPECT_GE(frames, 39);
    EXPECT_LE(frames, 40);
    const int16_t stopped = s.position;
    Frames(s, 2000); // past frame 700: a user was here, no drift
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.position, stopped);
}

TEST(VexadFrame, HittingTheRightEndAt20BouncesBackAt13) {
    PanState s;
    s.position = 2500;
    s.speed = 20;
    s.frames = 1000;
    s.user = true;
    s.right = true;
    StepFrame(s, kLargest); // 2520
    StepFrame(s, kLargest); // 2540
    ASSERT_EQ(s.position, 2540);
    StepFrame(s, kLargest); // 2560: mirrored to 2558
    EXPECT_EQ(s.position, 2558);
    EXPECT_EQ(s.speed, -13);
}

TEST(VexadFrame, HittingTheLeftEndAt20BouncesBackAt13) {
    PanState s;
    s.position = 50;
    s.speed = -20;
    s.frames = 1000;
    s.user = true;
    s.left = true;
    Frames(s, 2); // 30, 10
    ASSERT_EQ(s.position, 10);
    StepFrame(s, kLargest); // -10: mirrored to 10
    EXPECT_EQ(s.position, 10);
    EXPECT_EQ(s.speed, 13);
}

TEST(VexadFrame, SmallBouncesStopDead) {
    PanState s;
    s.position = 1;
    s.speed = -2;
    s.frames = 1001; // the next frame is even: no change of speed
    s.user = true;
    StepFrame(s, kLargest);
    EXPECT_EQ(s.position, 1);
    EXPECT_EQ(s.speed, 0);
}

TEST(VexadFrame, HoldingRightSettlesExactlyOnTheLargestPosition) {
    PanState s;
    KeyPressed(s, PanKey::Right);
    int16_t highest = 0;
    for (int i = 0; i < 3000; ++i) {
        StepFrame(s, kLargest);
        ASSERT_GE(s.position, 0);
        ASSERT_LE(s.position, kLargest);
        if (s.position > highest) highest = s.position;
    }
    EXPECT_EQ(highest, 2559);
    EXPECT_EQ(s.position, 2559);
    EXPECT_EQ(s.speed, 0);
}

TEST(VexadFrame, HoldingLeftAtTheLeftEndStaysThere) {
    PanState s;
    KeyPressed(s, PanKey::Left);
    Frames(s, 1000);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.speed, 0);
}

TEST(VexadFrame, SpeedChangesOnlyOnOddFrames) {
    PanState s;
    s.position = 1000;
    KeyPressed(s, PanKey::Left);
    StepFrame(s, kLargest); // frame 1, odd
    EXPECT_EQ(s.speed, -1);
    StepFrame(s, kLargest); // frame 2, even
    EXPECT_EQ(s.speed, -1);
    StepFrame(s, kLargest); // frame 3
    EXPECT_EQ(s.speed, -2);
    EXPECT_EQ(s.position, 1000 - 1 - 1 - 2);
}

TEST(VexadFrame, KeyboardHandlerFlags) {
    PanState s;
    KeyPressed(s, PanKey::Left);
    EXPECT_TRUE(s.left);
    EXPECT_TRUE(s.user);
    KeyPressed(s, PanKey::Right); // clears Left
    EXPECT_TRUE(s.right);
    EXPECT_FALSE(s.left);
    KeyReleased(s, PanKey::Left); // no effect on Right
    EXPECT_TRUE(s.right);
    KeyReleased(s, PanKey::Right);
    EXPECT_FALSE(s.right);
    EXPECT_FALSE(s.quit);
    KeyPressed(s, PanKey::Esc);
    EXPECT_TRUE(s.quit);
}

TEST(VexadFrame, EscBeforeTheDriftEndsAutomaticModeForGood) {
    PanState s;
    KeyPressed(s, PanKey::Esc);
    Frames(s, 1000);
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.position, 0);
}

namespace {
SDL_Event Key(Uint32 type, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
} // namespace

TEST(VexadFrame, SdlKeyEventsFeedTheHandler) {
    PanState s;
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A), s);
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_UP), s);
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), s);
    EXPECT_FALSE(s.user) << "other keys are ignored";
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), s);
    EXPECT_TRUE(s.right);
    HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_RIGHT), s);
    EXPECT_FALSE(s.right);
    // An auto-repeat is no new press.
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, true), s);
    EXPECT_FALSE(s.right);
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_KP_4), s);
    EXPECT_TRUE(s.left);
    HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_KP_4), s);
    EXPECT_FALSE(s.left);
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT), s);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    HandleEvent(focus, s);
    EXPECT_FALSE(s.left) << "losing the focus releases the arrows";
    EXPECT_FALSE(s.quit);
    HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), s);
    EXPECT_TRUE(s.quit);
    PanState closed;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    HandleEvent(quit, closed);
    EXPECT_TRUE(closed.quit);
}

TEST(VexadFrame, FrameDeadlinesAreExactly70PerSecond) {
    EXPECT_EQ(FrameDeadline(0, 70), kSecondNs);
    EXPECT_EQ(FrameDeadline(0, 700), 10 * kSecondNs);
    EXPECT_EQ(FrameDeadline(5, 1), 5 + 14285714);
    for (int n = 1; n <= 1000; ++n) {
        const int64_t step = FrameDeadline(0, n) - FrameDeadline(0, n - 1);
        ASSERT_TRUE(step == 14285714 || step == 14285715) << n;
    }
}
