// The window backend's clock: sleeping to a deadline, and tone changes on the sound stream.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_time.h"

namespace platform::sdl {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(SdlClock, SleepsToAnAbsoluteDeadline) {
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
