// Short beeps in the --wav rendering: each 5 ms tone's length and pitch measured in the samples.
//   bench_sound
// A beep's length runs from its switch-on step to its switch-off step; its pitch comes from the
// spacing of the square wave's edges between them (in the raw square, whose steps fall on whole
// samples, that spacing is only known to a sample: at 440 Hz about ±0.6% over a 5 ms beep). Both
// are found as peaks of the sample-to- sample difference, placed between samples by a parabola
// through the peak and its neighbours.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/outputs.h"
#include "platform/platform.h"

namespace {

constexpr double kRate = 48000;
constexpr int kWavHeader = 44;

std::vector<double> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> samples;
  for (size_t i = kWavHeader; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  return samples;
}

// Sample times (fractional) of the edges within [from, to).
std::vector<double> Edges(const std::vector<double>& x, size_t from, size_t to) {
  std::vector<double> d(to - from, 0.0);
  double peak = 0;
  for (size_t n = from + 1; n < to; ++n) {
    d[n - from] = std::abs(x[n] - x[n - 1]);
    peak = std::max(peak, d[n - from]);
  }
  std::vector<double> edges;
  for (size_t i = 1; i + 1 < d.size(); ++i) {
    if (d[i] < 0.25 * peak || d[i] < d[i - 1] || d[i] <= d[i + 1]) continue;
    const double a = d[i - 1], b = d[i], c = d[i + 1];
    const double denom = a - 2 * b + c;
    const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
    // d[i] is the step between samples i-1 and i: its time is i - 0.5.
    edges.push_back(static_cast<double>(from + i) - 0.5 + shift);
  }
  return edges;
}

struct Beep {
  double length_ms = 0, hz = 0;
};

Beep Measure(const std::vector<double>& x, uint64_t on_us, uint64_t off_us) {
  const size_t from = static_cast<size_t>(on_us * kRate / 1e6) - 48;
  const size_t to = static_cast<size_t>(off_us * kRate / 1e6) + 48;
  const std::vector<double> e = Edges(x, from, std::min(to, x.size()));
  Beep beep;
  if (e.size() < 4) return beep;
  beep.length_ms = (e.back() - e.front()) / kRate * 1000;
  // Between the switching steps: the wave's own edges, half a period apart.
  const double half = (e[e.size() - 2] - e[1]) / static_cast<double>(e.size() - 3);
  beep.hz = kRate / (2 * half);
  return beep;
}

}  // namespace

int main() {
  const uint32_t pitches[] = {440, 1000, 3000};
  constexpr int kBeeps = 8;
  const std::string wav = "/tmp/bench_sound_" + std::to_string(getpid()) + ".wav";
  for (const bool raw : {false, true}) {
    platform::headless::Start();
    std::vector<std::pair<uint64_t, uint64_t>> beeps;
    for (uint32_t hz : pitches) {
      for (int k = 0; k < kBeeps; ++k) {
        platform::Delay(37 + k);  // beeps at many phases of the sample clock
        beeps.push_back({platform::TheMachine().now_us(), 0});
        platform::ToneOn(hz);
        platform::Delay(5);
        platform::ToneOff();
        beeps.back().second = platform::TheMachine().now_us();
      }
    }
    platform::Delay(100);
    const uint64_t end = platform::TheMachine().now_us();
    if (!platform::WriteWav(wav, platform::TheMachine().sound_log(), end, raw, 100)) {
      std::fprintf(stderr, "bench_sound: cannot write %s\n", wav.c_str());
      return 1;
    }
    const std::vector<double> samples = ReadWav(wav);
    std::remove(wav.c_str());
    size_t at = 0;
    for (uint32_t hz : pitches) {
      double worst_length = 5, worst_pitch = 0;
      for (int k = 0; k < kBeeps; ++k, ++at) {
        const Beep b = Measure(samples, beeps[at].first, beeps[at].second);
        if (std::abs(b.length_ms - 5) > std::abs(worst_length - 5)) worst_length = b.length_ms;
        const double error = (b.hz - hz) / hz * 100;
        if (std::abs(error) > std::abs(worst_pitch)) worst_pitch = error;
      }
      const std::string what = "5 ms beep at " + std::to_string(hz) + " Hz in --wav (" +
                               (raw ? "raw square" : "filtered") + "), worst of " +
                               std::to_string(kBeeps);
      bench::Figure(what + ": length", bench::Fixed(worst_length, 3) + " ms", "5 ± 0.1 ms", "");
      bench::Figure(what + ": pitch error", bench::Fixed(worst_pitch, 3) + "%", "within 0.5%", "");
    }
  }
  return 0;
}
