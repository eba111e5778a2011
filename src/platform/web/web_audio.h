// The speaker in the page: the synthesiser's samples played by Web Audio, a little ahead.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/speaker_synth.h"

namespace platform::web {

// The samples of virtual time [t, t + n) are rendered once the page's clock has passed t + n
// and are queued to play at their place on the audio clock, kLatencySeconds after the first
// tone of a sound. Between sounds nothing is rendered: a new sound takes a fresh place.
class WebAudio {
 public:
  static constexpr double kLatencySeconds = 0.08;

  WebAudio(int volume, bool raw_square) : volume_(volume), raw_(raw_square) {}

  // The speaker changed at virtual `at_us`.
  void Changed(uint64_t at_us, uint32_t hz);
  // Renders and queues what lies before virtual `now_us` (the present, on the page's clock).
  void Fill(uint64_t now_us);
  // A sound is playing: the caller calls Fill at least every few tens of milliseconds.
  bool active() const { return synth_.has_value(); }

 private:
  int volume_;
  bool raw_;
  std::optional<SpeakerSynth> synth_;
  uint64_t origin_us_ = 0;  // virtual time of the synthesiser's sample 0
  double start_s_ = 0;      // audio-clock time at which sample 0 plays
  uint32_t hz_ = 0;
  uint64_t last_change_us_ = 0;
  std::vector<int16_t> pcm_;
  std::vector<float> samples_;
};

}  // namespace platform::web
