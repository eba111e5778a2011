// The audio device: a 48 kHz mono stream rendered by the speaker synthesiser in its callback.
#include "platform/sdl/sdl_audio.h"

#include <algorithm>

#include "platform/sdl/sdl_quiet.h"
#include "platform/sdl/sdl_time.h"

namespace platform::sdl {

uint64_t AudioClock::Place(uint64_t at_us, uint64_t playing) {
  const int64_t now = static_cast<int64_t>(playing);
  int64_t sample = SamplesAt(at_us) + offset_;
  if (!synced_ || sample < now + slack_ / 2 || sample > now + latency_ + slack_) {
    offset_ = now + latency_ - SamplesAt(at_us);
    sample = now + latency_;
    synced_ = true;
  }
  last_ = std::max(last_, static_cast<uint64_t>(std::max<int64_t>(sample, 0)));
  return last_;
}

Audio::Audio(int volume, bool raw_square)
    : synth_(volume, raw_square), clock_(2 * kBufferSamples, kBufferSamples) {}

std::unique_ptr<Audio> Audio::Open(int volume, bool raw_square, std::string* why) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = std::string("no sound: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Audio> audio(new Audio(std::clamp(volume, 0, 100), raw_square));
  SDL_AudioSpec want{};
  want.freq = SpeakerSynth::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Audio::Callback;
  want.userdata = audio.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    *why = std::string("no sound: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  audio->callback_ns_ = MonotonicNs();
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

Audio::~Audio() {
  if (held_) SDL_UnlockAudioDevice(device_);  // closing waits for the device's thread
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Callback(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<Audio*>(self);
  audio->callback_sample_ = audio->synth_.rendered_samples();
  audio->callback_ns_ = MonotonicNs();
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const size_t count = static_cast<size_t>(len) / 2;
  audio->synth_.Render(samples, count);
  bool quiet = audio->synth_.Idle();
  for (size_t i = 0; quiet && i < count; ++i) quiet = samples[i] == 0;
  audio->silent_buffers_ = quiet ? audio->silent_buffers_ + 1 : 0;
  audio->silent_.store(audio->silent_buffers_ >= kIdleBuffers, std::memory_order_relaxed);
}

void Audio::IdleIfSilent() {
  if (held_ || !silent_.load(std::memory_order_relaxed)) return;
  SDL_LockAudioDevice(device_);
  held_ = true;
}

// Lets the device's thread go on; the stream resumes from the sample it stopped at. Called
// with the device locked once more.
void Audio::Release() {
  if (!held_) return;
  held_ = false;
  callback_sample_ = synth_.rendered_samples();
  callback_ns_ = MonotonicNs();
  silent_buffers_ = 0;
  silent_.store(false, std::memory_order_relaxed);
  SDL_UnlockAudioDevice(device_);
}

void Audio::SetAway(bool away) {
  if (away == away_) return;
  away_ = away;
  if (away) {
    SDL_PauseAudioDevice(device_, 1);
    return;
  }
  // The stream goes on from the sample it stopped at, as if no time had passed.
  SDL_LockAudioDevice(device_);
  callback_sample_ = synth_.rendered_samples();
  callback_ns_ = MonotonicNs();
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

void Audio::SpeakerChanged(uint64_t at_us, uint32_t hz) {
  const int64_t now_ns = MonotonicNs();
  SDL_LockAudioDevice(device_);
  if (held_) {
    // The device's thread slept: it goes on with the sample after the last it rendered.
    callback_sample_ = synth_.rendered_samples();
    callback_ns_ = now_ns;
  }
  // The next sample to render: the end of the last buffer, or later if the device is overdue.
  const int64_t since = std::max<int64_t>(now_ns - callback_ns_, 0);
  const uint64_t playing = std::max(
      synth_.rendered_samples(),
      callback_sample_ + static_cast<uint64_t>(since * SpeakerSynth::kSampleRate / 1'000'000'000));
  const uint64_t sample = clock_.Place(at_us, playing);
  synth_.Schedule(AudioClock::UsAt(sample), hz);
  silent_buffers_ = 0;
  silent_.store(false, std::memory_order_relaxed);
  Release();
  SDL_UnlockAudioDevice(device_);
}

}  // namespace platform::sdl
