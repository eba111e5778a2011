// The PC speaker as sound: a square wave from time-stamped on/off events, rendered at 48 kHz
// with band-limited edges and a small-speaker tone (or the plain square wave).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class SpeakerSynth {
 public:
  static constexpr int kSampleRate = 48000;

  // volume 0..100; raw_square: the plain square wave without band limiting or filtering.
  SpeakerSynth(int volume, bool raw_square);

  // A speaker change at virtual time `at_us` (0 Hz: off). Events come in time order. The wave
  // is worked out a little ahead of the output (kLeadSamples): an event should be scheduled at
  // least that long before its time is rendered, or it sounds that much late.
  void Schedule(uint64_t at_us, uint32_t hz);

  // Renders the next `count` samples. Sample k of the stream lies at k / 48000 seconds of
  // virtual time after `origin_us` (0 unless set). Events are applied at their exact sample.
  // Render allocates nothing. Schedule and Render must not run at the same time: a caller on two
  // threads holds one lock around each.
  void Render(int16_t* out, size_t count);
  void SetOrigin(uint64_t origin_us) { origin_us_ = origin_us; }
  uint64_t rendered_samples() const { return position_; }
  // No tone sounds and none is scheduled (the last samples of one may still be ringing out).
  bool Idle() const { return hz_ == 0 && next_change_ == pending_.size(); }

  // Half the width of a band-limited edge, in samples: how far the wave runs ahead of the output.
  static constexpr int kHalfWidth = 24;
  static constexpr int kLeadSamples = kHalfWidth + 1;

 private:
  struct Change {
    uint64_t at_us;
    uint32_t hz;
  };
  void RunOscillator(double until);
  void RunWave(double until);
  void Apply(double at, uint32_t hz);
  void Step(double at, double size);
  double SampleTime(uint64_t at_us) const;

  std::vector<Change> pending_;
  size_t next_change_ = 0;  // pending_[next_change_...] are still to come
  uint64_t origin_us_ = 0;
  uint64_t position_ = 0;  // samples rendered so far
  double amplitude_;
  bool raw_;
  // The naive square wave, in sample time, ahead of the output.
  double wave_time_ = 0.0;
  double phase_ = 0.0;  // 0 to 1: high in the first half, low in the second
  uint32_t hz_ = 0;     // 0 while off
  double level_ = 0.0;
  // The output rises by ring_[n % size] at sample n: the band-limited edges not yet played.
  std::array<double, 128> ring_{};
  double output_ = 0.0;
  // The small-speaker filter: a high-pass, then a low-pass.
  double hp_in_ = 0.0, hp_out_ = 0.0, lp_out_ = 0.0;
};

}  // namespace platform
