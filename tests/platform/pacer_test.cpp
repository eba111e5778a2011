// Virtual time against a real clock: frame deadlines, catching up, input times, hidden time.
#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kStart = 5'000 * kMs;

// A frame loop that works a varying time (up to 7 ms) and then waits 18 ms of virtual time.
TEST(Pacer, FramesKeepTheirPeriodWhateverTheWorkBetweenThem) {
  Pacer pacer;
  pacer.Start(0, kStart);
  uint64_t now_us = 0;
  int64_t real = kStart;
  for (int frame = 1; frame <= 2000; ++frame) {
    real += (frame * 7919 % 8) * kMs;  // drawing and presenting
    const int64_t deadline = pacer.Deadline(now_us, now_us + 18'000, real);
    ASSERT_EQ(deadline, kStart + frame * 18 * kMs) << "frame " << frame;
    real = std::max(real, deadline) + 150'000;  // the sleep overshoots a little
    now_us += 18'000;
  }
}

TEST(Pacer, CatchesUpAShortDelayButNotAStall) {
  Pacer pacer;
  pacer.Start(0, kStart);
  // 60 ms late: the next frames are due at once, so the game gets back on time.
  EXPECT_EQ(pacer.Deadline(0, 18'000, kStart + 60 * kMs), kStart + 18 * kMs);
  // Seconds late (a stall): the clock starts again from the present, a full frame ahead.
  const int64_t late = kStart + 3'000 * kMs;
  EXPECT_EQ(pacer.Deadline(18'000, 36'000, late), late + 18 * kMs);
  EXPECT_EQ(pacer.Deadline(36'000, 54'000, late + 20 * kMs), late + 36 * kMs);
}

// The backends call StartOnce before every wait: only the first one anchors the clock, so a
// later wait that starts late is caught up, not taken for a new start.
TEST(Pacer, OnlyTheFirstStartOnceAnchorsTheClock) {
  Pacer pacer;
  pacer.StartOnce(0, kStart);
  pacer.StartOnce(18'000, kStart + 40 * kMs);
  EXPECT_EQ(pacer.RealAt(18'000), kStart + 18 * kMs);
  EXPECT_EQ(pacer.Deadline(18'000, 36'000, kStart + 40 * kMs), kStart + 36 * kMs);
}

TEST(Pacer, InputTimesFollowTheRealClockWithinTheWait) {
  Pacer pacer;
  pacer.Start(1'000'000, kStart);
  EXPECT_EQ(pacer.VirtualAt(kStart + 7 * kMs + 999, 1'000'000, 1'018'000), 1'007'000u);
  EXPECT_EQ(pacer.VirtualAt(kStart - 50 * kMs, 1'000'000, 1'018'000), 1'000'000u);
  EXPECT_EQ(pacer.VirtualAt(kStart + 50 * kMs, 1'000'000, 1'018'000), 1'018'000u);
  EXPECT_EQ(pacer.RealAt(1'018'000), kStart + 18 * kMs);
}

// A page hidden for three seconds in the middle of a frame: the frame ends as late as it was
// hidden, and no virtual time passed meanwhile (nor did the pacer take it for a stall).
TEST(Pacer, HiddenTimeIsTakenOut) {
  Pacer pacer;
  pacer.Start(0, kStart);
  EXPECT_EQ(pacer.Deadline(0, 18'000, kStart), kStart + 18 * kMs);
  pacer.Shift(3'000 * kMs);
  const int64_t back = kStart + 3'005 * kMs;
  EXPECT_EQ(pacer.VirtualAt(back, 0, 18'000), 5'000u);
  EXPECT_EQ(pacer.Deadline(5'000, 18'000, back), kStart + 3'018 * kMs);
}

}  // namespace
}  // namespace platform
