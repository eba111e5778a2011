// The speaker in the page: samples from the shared synthesiser, queued on the Web Audio clock.
#include "platform/web/web_audio.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>

// The audio clock in seconds, or a negative number while the page's sound is not running.
EM_JS(double, vx_audio_now, (), { return VX.audioNow(); });
// Plays `count` samples at 48 kHz from audio-clock time `at`.
EM_JS(void, vx_audio_play, (const float* samples, int count, double at),
      { VX.audioPlay(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), at); });

// No sound is playing: the page may put its audio to sleep until the next one.
EM_JS(void, vx_audio_idle, (), { VX.audioIdle(); });

namespace platform::web {
namespace {

constexpr uint64_t kSampleRate = SpeakerSynth::kSampleRate;
// After the tone stops, the filter's tail is played out for this long before the sound ends.
constexpr uint64_t kTailUs = 100'000;
// A chunk later than this on the audio clock would be cut: the sound takes a new place.
constexpr double kLateSeconds = 0.005;
// A chunk further ahead than this means the audio clock ran slow: it takes a new place too.
constexpr double kEarlySeconds = 4 * WebAudio::kLatencySeconds;
constexpr size_t kMaxChunk = kSampleRate / 2;

}  // namespace

void WebAudio::Changed(uint64_t at_us, uint32_t hz) {
  if (!synth_) {
    if (hz == 0) return;
    const double now = vx_audio_now();
    if (now < 0) return;  // no sound yet (before the first key) or none at all
    synth_.emplace(volume_, raw_);
    synth_->SetOrigin(at_us);
    origin_us_ = at_us;
    start_s_ = now + kLatencySeconds;
  }
  synth_->Schedule(at_us, hz);
  hz_ = hz;
  last_change_us_ = at_us;
}

void WebAudio::Fill(uint64_t now_us) {
  if (!synth_ || now_us <= origin_us_) return;
  const uint64_t due = (now_us - origin_us_) * kSampleRate / 1'000'000;
  // The synthesiser works the wave out kLeadSamples ahead: render no further than that behind
  // the present, so that every change still to come lies ahead of what is rendered.
  const uint64_t rendered = synth_->rendered_samples();
  if (due <= rendered + SpeakerSynth::kLeadSamples) return;
  const size_t count = std::min<size_t>(due - SpeakerSynth::kLeadSamples - rendered, kMaxChunk);
  pcm_.resize(count);
  samples_.resize(count);
  synth_->Render(pcm_.data(), count);
  for (size_t i = 0; i < count; ++i) samples_[i] = static_cast<float>(pcm_[i]) / 32768.0f;
  const double now = vx_audio_now();
  if (now < 0) {
    synth_.reset();  // the page's sound stopped
    return;
  }
  double at = start_s_ + static_cast<double>(rendered) / kSampleRate;
  if (at < now + kLateSeconds || at > now + kEarlySeconds) {
    start_s_ += now + kLatencySeconds - at;
    at = now + kLatencySeconds;
  }
  vx_audio_play(samples_.data(), static_cast<int>(count), at);
  if (hz_ == 0 && now_us > last_change_us_ + kTailUs) {
    synth_.reset();
    vx_audio_idle();
  }
}

}  // namespace platform::web
