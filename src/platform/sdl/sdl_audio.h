// The speaker through the sound card: time-stamped tone changes rendered at their exact sample.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/speaker_synth.h"

namespace platform::sdl {

// Places speaker changes, stamped in virtual microseconds, on the sample stream of the device.
// Changes keep their exact spacing in virtual time, a fixed latency ahead of the sample the
// device is rendering; when virtual time and the device's clock have drifted apart by more than
// the slack (a stall, a rebased clock), the next change resynchronises.
class AudioClock {
 public:
  AudioClock(int64_t latency_samples, int64_t slack_samples)
      : latency_(latency_samples), slack_(slack_samples) {}

  // The stream sample at which a change at virtual `at_us` sounds, when the device is about to
  // render sample `playing`. Never before an earlier change.
  uint64_t Place(uint64_t at_us, uint64_t playing);

  static int64_t SamplesAt(uint64_t us) {
    return static_cast<int64_t>(us * SpeakerSynth::kSampleRate / 1'000'000);
  }
  // The start of sample `n` in microseconds, rounded up so that it converts back to `n`.
  static uint64_t UsAt(uint64_t n) {
    return (n * 1'000'000 + SpeakerSynth::kSampleRate - 1) / SpeakerSynth::kSampleRate;
  }

 private:
  int64_t latency_;
  int64_t slack_;
  bool synced_ = false;
  int64_t offset_ = 0;  // stream sample minus virtual sample
  uint64_t last_ = 0;
};

class Audio {
 public:
  static constexpr int kBufferSamples = 512;

  // Opens the default device at 48 kHz mono; nullptr with `why` filled when there is none.
  static std::unique_ptr<Audio> Open(int volume, bool raw_square, std::string* why);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void SpeakerChanged(uint64_t at_us, uint32_t hz);
  // Called from the game's waits: once the speaker has been silent for a while, the device's
  // thread is held asleep (SDL's own pause still wakes it for every buffer), so that a waiting
  // game costs nothing; the next speaker change lets it go on, placed as every change is.
  void IdleIfSilent();
  bool idle() const { return held_; }
  uint64_t rendered_samples() const { return synth_.rendered_samples(); }
  // While away the device is stopped, whatever sounds; back, a tone that sounded goes on from
  // where it was (virtual time stood still meanwhile, and so did the stream).
  void SetAway(bool away);

 private:
  Audio(int volume, bool raw_square);
  static void Callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  SpeakerSynth synth_;
  AudioClock clock_;
  // Written by the callback under the device lock: where and when the last buffer began.
  uint64_t callback_sample_ = 0;
  int64_t callback_ns_ = 0;
  bool away_ = false;
  // Buffers of silence in a row, counted by the callback; kIdleBuffers of them make it silent.
  static constexpr int kIdleBuffers = 20;
  int silent_buffers_ = 0;
  std::atomic<bool> silent_{false};
  // The game's thread holds the device lock, so the device's thread sleeps on it.
  bool held_ = false;
  void Release();
};

}  // namespace platform::sdl
