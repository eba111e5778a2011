// The sound device while the speaker is silent: its thread sleeps, and the next tone comes out
// whole, at its exact length, rendered through SDL's disk driver into a file.
#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace platform::sdl {
namespace {

namespace fs = std::filesystem;

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(SdlAudio, SilentDeviceSleepsAndTheNextBeepKeepsItsLength) {
  const fs::path file =
      fs::temp_directory_path() / ("vorbalix-audio-test-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::string why;
  std::unique_ptr<Audio> audio = Audio::Open(100, /*raw_square=*/true, &why);
  ASSERT_NE(audio, nullptr) << why;

  // Silence at start: after a while the device's thread is held asleep and renders nothing.
  for (int i = 0; i < 50 && !audio->idle(); ++i) {
    SleepMs(10);
    audio->IdleIfSilent();
  }
  ASSERT_TRUE(audio->idle()) << "the silent device never went to sleep";
  const uint64_t asleep = audio->rendered_samples();
  SleepMs(150);
  EXPECT_EQ(audio->rendered_samples(), asleep) << "the sleeping device went on rendering";

  // A 5 ms beep long after the last change: it wakes the device and sounds whole.
  const uint64_t at_us = 60'000'000;
  audio->SpeakerChanged(at_us, 1000);
  audio->SpeakerChanged(at_us + 5000, 0);
  EXPECT_FALSE(audio->idle());
  SleepMs(200);
  EXPECT_GT(audio->rendered_samples(), asleep + 4800);
  audio.reset();
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");

  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove(file);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    first = std::min(first, i);
    last = i;
  }
  ASSERT_LT(first, samples.size()) << "the beep never sounded";
  EXPECT_GE(first, asleep) << "the beep sounded before the device slept";
  EXPECT_NEAR(static_cast<double>(last + 1 - first), 240.0, 1.0) << "5 ms at 48 kHz";
}

}  // namespace
}  // namespace platform::sdl
