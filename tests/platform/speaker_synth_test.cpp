// The speaker synthesiser: beep length and pitch (raw and filtered), aliasing, clicks, volume,
// and rendering in pieces as an audio callback does.
#include "platform/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace platform {
namespace {

constexpr double kRate = SpeakerSynth::kSampleRate;

struct Tone {
  uint64_t on_us;
  uint64_t off_us;
  uint32_t hz;
};

std::vector<int16_t> Render(const std::vector<Tone>& tones, size_t samples, bool raw,
                            int volume = 100) {
  SpeakerSynth synth(volume, raw);
  for (const Tone& tone : tones) {
    synth.Schedule(tone.on_us, tone.hz);
    synth.Schedule(tone.off_us, 0);
  }
  std::vector<int16_t> out(samples);
  synth.Render(out.data(), out.size());
  return out;
}

// The sounding time of a beep: its energy over the power of a steady tone of the same pitch.
double SoundingMs(const std::vector<int16_t>& beep, const std::vector<int16_t>& steady) {
  const auto energy = [](auto from, auto to) {
    double sum = 0;
    for (auto it = from; it != to; ++it) sum += double(*it) * *it;
    return sum;
  };
  const double power = energy(steady.end() - 24'000, steady.end()) / 24'000;
  return energy(beep.begin(), beep.end()) / power * 1000.0 / kRate;
}

// The sample after each rising crossing through the middle, with hysteresis against ripple.
std::vector<size_t> Rises(const std::vector<int16_t>& wave, int threshold) {
  std::vector<size_t> rises;
  bool high = true;
  for (size_t i = 0; i < wave.size(); ++i) {
    if (!high && wave[i] > threshold) {
      high = true;
      rises.push_back(i);
    } else if (high && wave[i] < -threshold) {
      high = false;
    }
  }
  return rises;
}

// The pitch from the first and last rising edge of a wave.
double Pitch(const std::vector<int16_t>& wave, int threshold) {
  const std::vector<size_t> rises = Rises(wave, threshold);
  if (rises.size() < 2) return 0;
  return (rises.size() - 1) * kRate / double(rises.back() - rises.front());
}

// Magnitude of the wave at one frequency (a single DFT bin).
double Magnitude(const std::vector<int16_t>& wave, size_t from, size_t to, double hz) {
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    const double angle = 2 * std::numbers::pi * hz * i / kRate;
    re += wave[i] * std::cos(angle);
    im += wave[i] * std::sin(angle);
  }
  return std::hypot(re, im) / double(to - from);
}

TEST(SpeakerSynth, RawSquareWaveHasTheBeepsLengthAndPitch) {
  for (const uint32_t hz : {100u, 440u, 1000u, 3000u, 7000u}) {
    // 5 ms from 10 ms: 240 samples from sample 480.
    const std::vector<int16_t> beep = Render({{10'000, 15'000, hz}}, 2'400, /*raw=*/true);
    const auto first = std::find_if(beep.begin(), beep.end(), [](int16_t s) { return s != 0; });
    const auto last = std::find_if(beep.rbegin(), beep.rend(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, beep.end()) << hz;
    const double ms = (beep.rend() - last - (first - beep.begin())) * 1000.0 / kRate;
    EXPECT_NEAR(ms, 5.0, 0.1) << hz;
    EXPECT_EQ(first - beep.begin(), 480) << hz;

    EXPECT_NEAR(Pitch(Render({{0, 1'000'000, hz}}, 48'000, true), 100), hz, hz * 0.005) << hz;
  }
}

TEST(SpeakerSynth, FilteredBeepKeepsItsLengthAndPitch) {
  for (const uint32_t hz : {440u, 1000u, 2000u, 3000u, 5000u}) {
    const std::vector<int16_t> beep = Render({{10'000, 15'000, hz}}, 4'800, /*raw=*/false);
    const std::vector<int16_t> steady = Render({{0, 1'100'000, hz}}, 52'800, false);
    if (hz >= 1000) {
      EXPECT_NEAR(SoundingMs(beep, steady), 5.0, 0.1) << hz;
    }
    EXPECT_NEAR(Pitch(steady, 1000), hz, hz * 0.005) << hz;
  }
}

TEST(SpeakerSynth, BandLimitedEdgesDoNotAliasAt3100Hertz) {
  // The 13th, 15th and 17th harmonics of 3100 Hz fold back to 7700, 1500 and 4700 Hz.
  const std::vector<int16_t> filtered = Render({{0, 1'100'000, 3100}}, 52'800, false);
  const std::vector<int16_t> naive = Render({{0, 1'100'000, 3100}}, 52'800, true);
  const double fundamental = Magnitude(filtered, 4'800, 52'800, 3100);
  for (const double alias : {1500.0, 4700.0, 7700.0}) {
    const double db = 20 * std::log10(Magnitude(filtered, 4'800, 52'800, alias) / fundamental);
    EXPECT_LT(db, -60) << alias;
  }
  // The measure sees the folding of a naive square wave.
  EXPECT_GT(20 * std::log10(Magnitude(naive, 4'800, 52'800, 1500) /
                            Magnitude(naive, 4'800, 52'800, 3100)),
            -30);
}

TEST(SpeakerSynth, SwitchingMakesNoClick) {
  for (const uint32_t hz : {200u, 1000u, 3000u}) {
    const std::vector<int16_t> wave = Render({{10'000, 60'000, hz}}, 4'800, false);
    int steady = 0, at_switch = 0;
    for (size_t i = 0; i < wave.size(); ++i) {
      const int level = std::abs(int{wave[i]});
      const bool near_switch = (i >= 470 && i < 540) || (i >= 2'870 && i < 2'940);
      (near_switch ? at_switch : steady) = std::max(near_switch ? at_switch : steady, level);
    }
    EXPECT_LE(at_switch, steady * 1.02) << hz;
    EXPECT_TRUE(std::all_of(wave.begin(), wave.begin() + 440, [](int16_t s) { return s == 0; }))
        << hz;
    EXPECT_TRUE(
        std::all_of(wave.begin() + 3'400, wave.end(), [](int16_t s) { return std::abs(s) <= 1; }))
        << hz << ": the wave comes back to rest";
  }
}

TEST(SpeakerSynth, VolumeScalesTheWave) {
  const auto peak = [](const std::vector<int16_t>& wave) {
    int p = 0;
    for (const int16_t s : wave) p = std::max(p, std::abs(int{s}));
    return p;
  };
  for (const bool raw : {true, false}) {
    const int full = peak(Render({{0, 20'000, 1000}}, 960, raw, 100));
    EXPECT_GT(full, 10'000) << raw;
    EXPECT_NEAR(peak(Render({{0, 20'000, 1000}}, 960, raw, 50)), full / 2, 2) << raw;
    EXPECT_EQ(peak(Render({{0, 20'000, 1000}}, 960, raw, 0)), 0) << raw;
  }
}

TEST(SpeakerSynth, RenderingInPiecesGivesTheSameSound) {
  const std::vector<Tone> tones = {{1'000, 6'000, 1193}, {6'000, 9'000, 3000}, {9'500, 9'700, 440}};
  for (const bool raw : {true, false}) {
    const std::vector<int16_t> whole = Render(tones, 960, raw);
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{256}}) {
      // Each event is scheduled just ahead of the part that plays it, as an audio callback sees.
      SpeakerSynth synth(100, raw);
      std::vector<int16_t> out(whole.size());
      size_t next = 0;
      std::vector<std::pair<uint64_t, uint32_t>> events;
      for (const Tone& t : tones) {
        events.push_back({t.on_us, t.hz});
        events.push_back({t.off_us, 0});
      }
      for (size_t done = 0; done < out.size(); done += piece) {
        const double horizon_us = (done + piece + SpeakerSynth::kLeadSamples) * 1e6 / kRate;
        while (next < events.size() && events[next].first <= horizon_us) {
          synth.Schedule(events[next].first, events[next].second);
          ++next;
        }
        synth.Render(out.data() + done, std::min(piece, out.size() - done));
      }
      EXPECT_EQ(out, whole) << raw << " " << piece;
    }
  }
}

TEST(SpeakerSynth, OriginShiftsTheStreamAndLateEventsLoseNothing) {
  SpeakerSynth synth(100, /*raw_square=*/true);
  synth.SetOrigin(2'000'000);
  synth.Schedule(2'010'000, 1000);
  std::vector<int16_t> out(960);
  synth.Render(out.data(), out.size());
  EXPECT_EQ(std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; }) - out.begin(),
            480);
  EXPECT_EQ(synth.rendered_samples(), 960u);

  // A tone switched on after its time has already been played starts at once, and its end
  // brings the filtered wave back to rest: no part of a step is lost.
  SpeakerSynth late(100, /*raw_square=*/false);
  late.Render(out.data(), out.size());
  late.Schedule(0, 700);
  late.Schedule(40'000, 0);
  late.Render(out.data(), out.size());
  EXPECT_GT(*std::max_element(out.begin(), out.begin() + 100), 5'000);
  std::vector<int16_t> tail(2'400);
  late.Render(tail.data(), tail.size());
  EXPECT_LE(std::abs(int{tail.back()}), 1);
}

}  // namespace
}  // namespace platform
