// The PC speaker as sound: a square wave from time-stamped on/off events, rendered at 48 kHz
// with band-limited edges and a small-speaker tone (or the plain square wave).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class SpeakerSynth {
 public:
  static constexpr int kSampleRate = 48000;

  // volume 0..100; raw_square: the plain square wave without band limiting or filtering.
  SpeakerSynth(int volume, bool raw_square);

  // A speaker change at virtual time `at_us` (0 Hz: off). Events come in time order.
  void Schedule(uint64_t at_us, uint32_t hz);

  // Renders the next `count` samples. Sample k of the stream lies at k / 48000 seconds of
  // virtual time after `origin_us` (0 unless set). Events are applied at their exact sample.
  void Render(int16_t* out, size_t count);
  void SetOrigin(uint64_t origin_us) { origin_us_ = origin_us; }
  uint64_t rendered_samples() const { return position_; }

 private:
  struct Change {
    uint64_t at_us;
    uint32_t hz;
  };
  std::deque<Change> pending_;
  uint64_t origin_us_ = 0;
  uint64_t position_ = 0;  // samples rendered so far
  int volume_;
  bool raw_;
  // The oscillator and filter state belong to the implementation.
  double phase_ = 0.0;
  uint32_t hz_ = 0;
  double level_ = 0.0;
  double hp_state_ = 0.0, hp_prev_ = 0.0, lp_state_ = 0.0;
};

}  // namespace platform
