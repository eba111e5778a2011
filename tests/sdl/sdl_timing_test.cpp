// Virtual time against real time: frame deadlines, catching up, and tone changes on the stream.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_time.h"

namespace platform::sdl {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kStart = 5'000 * kMs;

// A frame loop that works a varying time (up to 7 ms) and then waits 18 ms of virtual time.
TEST(SdlPacer, FramesKeepTheirPeriodWhateverTheWorkBetweenThem) {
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

TEST(SdlPacer, CatchesUpAShortDelayButNotAStall) {
  Pacer pacer;
  pacer.Start(0, kStart);
  // 60 ms late: the next frames are due at once, so the game gets back on time.
  EXPECT_EQ(pacer.Deadline(0, 18'000, kStart + 60 * kMs), kStart + 18 * kMs);
  // Seconds late (a stall): the clock starts again from the present, a full frame ahead.
  const int64_t late = kStart + 3'000 * kMs;
  EXPECT_EQ(pacer.Deadline(18'000, 36'000, late), late + 18 * kMs);
  EXPECT_EQ(pacer.Deadline(36'000, 54'000, late + 20 * kMs), late + 36 * kMs);
}

TEST(SdlPacer, InputTimesFollowTheWallClockWithinTheWait) {
  Pacer pacer;
  pacer.Start(1'000'000, kStart);
  EXPECT_EQ(pacer.VirtualAt(kStart + 7 * kMs + 999, 1'000'000, 1'018'000), 1'007'000u);
  EXPECT_EQ(pacer.VirtualAt(kStart - 50 * kMs, 1'000'000, 1'018'000), 1'000'000u);
  EXPECT_EQ(pacer.VirtualAt(kStart + 50 * kMs, 1'000'000, 1'018'000), 1'018'000u);
  EXPECT_EQ(pacer.RealAt(1'018'000), kStart + 18 * kMs);
}

TEST(SdlPacer, SleepsToAnAbsoluteDeadline) {
  const int64_t deadline = MonotonicNs() + 20 * kMs;
  SleepUntilNs(deadline);
  const int64_t woke = MonotonicNs();
  EXPECT_GE(woke, deadline);
  EXPECT_LT(woke, deadline + 200 * kMs);  // generous: a loaded machine wakes late
}

constexpr int64_t kBuffer = 512;

TEST(SdlAudioClock, ChangesKeepTheirExactSpacing) {
  AudioClock clock(2 * kBuffer, kBuffer);
  // A 5 ms beep and a 1 ms blip, with the device moving on between the calls.
  const uint64_t on = clock.Place(1'000'000, 10'000);
  EXPECT_EQ(on, 10'000u + 2 * kBuffer);
  EXPECT_EQ(clock.Place(1'005'000, 10'100), on + 240);
  EXPECT_EQ(clock.Place(1'010'000, 10'300), on + 480);
  EXPECT_EQ(clock.Place(1'011'000, 10'300), on + 528);
}

TEST(SdlAudioClock, ResynchronisesWhenVirtualTimeAndTheDeviceDriftApart) {
  AudioClock clock(2 * kBuffer, kBuffer);
  const uint64_t first = clock.Place(0, 0);
  // The game stalled for a second while the device played on: the change would be in the past.
  EXPECT_EQ(clock.Place(20'000, 48'000), 48'000u + 2 * kBuffer);
  // Virtual time raced ahead of the device (a rebased clock): no change is put seconds ahead.
  EXPECT_EQ(clock.Place(5'000'000, 48'100), 48'100u + 2 * kBuffer);
  EXPECT_GT(clock.Place(5'000'000, 48'100), first);
}

TEST(SdlAudioClock, NeverPlacesAChangeBeforeAnEarlierOne) {
  AudioClock clock(2 * kBuffer, kBuffer);
  const uint64_t a = clock.Place(100'000, 1'000);
  const uint64_t b = clock.Place(100'000, 1'000);
  const uint64_t c = clock.Place(99'000, 1'000);  // stamped earlier than the last: kept in order
  EXPECT_EQ(a, b);
  EXPECT_GE(c, b);
}

TEST(SdlAudioClock, SampleTimesConvertBothWays) {
  for (uint64_t n : {0ull, 1ull, 47ull, 48'000ull, 123'456'789ull}) {
    EXPECT_EQ(AudioClock::SamplesAt(AudioClock::UsAt(n)), static_cast<int64_t>(n)) << n;
  }
}

}  // namespace
}  // namespace platform::sdl
