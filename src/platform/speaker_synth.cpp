// The PC speaker as sound: a square wave with band-limited edges through a small-speaker filter.
#include "platform/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kSamplesPerUs = SpeakerSynth::kSampleRate / 1e6;
constexpr int kHalf = SpeakerSynth::kHalfWidth;
constexpr int kPhases = 512;                  // table points per sample
constexpr double kCutoff = 0.40;              // of the sample rate: 19.2 kHz
constexpr double kMaxHz = 20000;              // nothing higher is heard; it only costs edges
constexpr double kFullScale = 0.4 * 32767.0;  // leaves room for the filter's overshoot
constexpr double kHighPassHz = 150;           // a small cone gives no bass
constexpr double kLowPassHz = 6500;           // nor much treble

// The band-limited unit step: the running integral of a Blackman-windowed sinc, from 0 at
// -kHalf samples to 1 at +kHalf, tabulated kPhases times per sample.
class StepTable {
 public:
  StepTable() {
    constexpr int kPoints = 2 * kHalf * kPhases + 1;
    std::vector<double> impulse(kPoints);
    for (int j = 0; j < kPoints; ++j) {
      const double x = -kHalf + static_cast<double>(j) / kPhases;
      const double arg = 2 * kCutoff * x;
      const double sinc =
          x == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
      const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * x / kHalf) +
                       0.08 * std::cos(2 * std::numbers::pi * x / kHalf);
      impulse[j] = sinc * w;
    }
    table_.assign(kPoints, 0.0);
    for (int j = 1; j < kPoints; ++j) table_[j] = table_[j - 1] + (impulse[j - 1] + impulse[j]) / 2;
    const double total = table_.back();
    for (double& v : table_) v /= total;
  }

  double At(double x) const {
    if (x <= -kHalf) return 0.0;
    if (x >= kHalf) return 1.0;
    const double pos = (x + kHalf) * kPhases;
    const auto j = static_cast<size_t>(pos);
    const double frac = pos - static_cast<double>(j);
    return table_[j] + (table_[j + 1] - table_[j]) * frac;
  }

 private:
  std::vector<double> table_;
};

const StepTable& Steps() {
  static const StepTable table;
  return table;
}

// One-pole filter coefficients (RC sections) for a cut-off frequency.
double HighPassCoefficient(double hz) {
  const double rc = 1.0 / (2 * std::numbers::pi * hz), dt = 1.0 / SpeakerSynth::kSampleRate;
  return rc / (rc + dt);
}
double LowPassCoefficient(double hz) {
  const double rc = 1.0 / (2 * std::numbers::pi * hz), dt = 1.0 / SpeakerSynth::kSampleRate;
  return dt / (rc + dt);
}

}  // namespace

SpeakerSynth::SpeakerSynth(int volume, bool raw_square)
    : amplitude_(kFullScale * std::clamp(volume, 0, 100) / 100.0), raw_(raw_square) {
  Steps();  // built here, never in the audio callback
}

void SpeakerSynth::Schedule(uint64_t at_us, uint32_t hz) {
  // Reclaim the played part without giving memory back, so that Render never frees.
  if (next_change_ == pending_.size()) {
    pending_.clear();
    next_change_ = 0;
  } else if (next_change_ > 1024 && next_change_ * 2 > pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(next_change_));
    next_change_ = 0;
  }
  pending_.push_back({at_us, hz});
}

double SpeakerSynth::SampleTime(uint64_t at_us) const {
  return (static_cast<double>(at_us) - static_cast<double>(origin_us_)) * kSamplesPerUs;
}

void SpeakerSynth::Render(int16_t* out, size_t count) {
  static const double kHighPass = HighPassCoefficient(kHighPassHz);
  static const double kLowPass = LowPassCoefficient(kLowPassHz);
  for (size_t i = 0; i < count; ++i) {
    RunOscillator(static_cast<double>(position_ + kLeadSamples));
    double& increment = ring_[position_ % ring_.size()];
    output_ += increment;
    increment = 0.0;
    double y = output_;
    if (!raw_) {
      hp_out_ = kHighPass * (hp_out_ + y - hp_in_);
      hp_in_ = y;
      lp_out_ += kLowPass * (hp_out_ - lp_out_);
      y = lp_out_;
    }
    out[i] = static_cast<int16_t>(std::clamp(std::lround(y), -32768L, 32767L));
    ++position_;
  }
}

// Runs the naive wave up to sample time `until`, applying the changes that fall before it.
void SpeakerSynth::RunOscillator(double until) {
  while (wave_time_ < until) {
    if (next_change_ < pending_.size()) {
      const double at = std::max(SampleTime(pending_[next_change_].at_us), wave_time_);
      if (at < until) {
        RunWave(at);
        Apply(at, pending_[next_change_++].hz);
        continue;
      }
    }
    RunWave(until);
  }
}

void SpeakerSynth::RunWave(double until) {
  if (hz_ == 0) {
    wave_time_ = until;
    return;
  }
  const double per_sample = std::min<double>(hz_, kMaxHz) / kSampleRate;
  for (;;) {
    // The level says which edge comes next, so rounding in the phase cannot skip one.
    const double edge = level_ > 0 ? 0.5 : 1.0;
    const double at = std::max(wave_time_, wave_time_ + (edge - phase_) / per_sample);
    if (at >= until) {
      phase_ += (until - wave_time_) * per_sample;
      wave_time_ = until;
      return;
    }
    wave_time_ = at;
    const double next = level_ > 0 ? -amplitude_ : amplitude_;
    Step(at, next - level_);
    level_ = next;
    phase_ = edge == 1.0 ? 0.0 : 0.5;
  }
}

// The tone starts on a rising edge and stops with a step back to rest, each band-limited like
// the wave's own edges, so that switching makes no click of its own.
void SpeakerSynth::Apply(double at, uint32_t hz) {
  if (hz == 0) {
    if (hz_ != 0) Step(at, -level_);
    level_ = 0.0;
    hz_ = 0;
    return;
  }
  if (hz_ == 0) {
    phase_ = 0.25;
    Step(at, amplitude_ - level_);
    level_ = amplitude_;
  }
  hz_ = hz;
}

// Adds a step of `size` at sample time `at` to the samples still to come. Parts of it that fall
// on samples already played (an event scheduled late) are added at once, so no step is lost.
void SpeakerSynth::Step(double at, double size) {
  if (size == 0.0) return;
  if (raw_) {
    const auto k = std::max(static_cast<uint64_t>(std::ceil(at)), position_);
    ring_[k % ring_.size()] += size;
    return;
  }
  const StepTable& steps = Steps();
  const auto first = static_cast<int64_t>(std::floor(at)) - kHalf + 1;
  const auto last = static_cast<int64_t>(std::ceil(at)) + kHalf;
  double before = steps.At(static_cast<double>(first - 1) - at);
  for (int64_t k = first; k <= last; ++k) {
    const double here = steps.At(static_cast<double>(k) - at);
    const auto index = static_cast<uint64_t>(std::max<int64_t>(k, static_cast<int64_t>(position_)));
    ring_[index % ring_.size()] += size * (here - before);
    before = here;
  }
}

}  // namespace platform
