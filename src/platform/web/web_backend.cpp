// The browser backend: virtual time paced by the page's clock, its keys, canvas and sound.
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/keys.h"
#include "platform/pacer.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_watch.h"

// Sleeps `ms` milliseconds (forever when negative) or until the page has input; a hidden page
// sleeps on until it is shown again. Returns how long the page was hidden meanwhile, or -1 when
// the page is closing (at once: the run must end before the page goes).
EM_ASYNC_JS(double, vx_sleep, (double ms), { return await VX.sleep(ms); });
// The next key the page took, into `code` (its KeyboardEvent.code) and `text` (the character it
// types, UTF-8, or empty); returns 0 when there is none, else 1 plus kFlag* bits.
EM_JS(int, vx_next_key, (char* code, int code_size, char* text, int text_size), {
  const key = VX.queue.shift();
  if (!key) return 0;
  stringToUTF8(key.code, code, code_size);
  stringToUTF8(key.text, text, text_size);
  return 1 | key.flags;
});
// Shows 320x200 RGBA pixels, drawn by virtual time `virtual_ms`.
EM_JS(void, vx_present, (const uint8_t* rgba, double virtual_ms),
      { VX.present(HEAPU8.subarray(rgba, rgba + 256000), virtual_ms); });
EM_JS(void, vx_fullscreen, (), { VX.toggleFullscreen(); });
// The status line beside the picture says `text` (UTF-8; empty hides it).
EM_JS(void, vx_show_status, (const char* text), { VX.showStatus(UTF8ToString(text)); });

namespace platform::web {
namespace {

// The bits vx_next_key returns beside 1 (page.js sets them).
constexpr int kFlagShift = 2;
constexpr int kFlagCtrl = 4;
constexpr int kFlagAlt = 8;
constexpr int kFlagRepeat = 16;

// How often a sound that is playing is topped up.
constexpr double kAudioStepMs = 20;
constexpr int64_t kNsPerMs = 1'000'000;

// The page's clock (milliseconds with a fraction) in the pacer's nanoseconds.
int64_t PageNs() {
  return static_cast<int64_t>(emscripten_get_now() * kNsPerMs);
}

double ToMs(int64_t ns) {
  return static_cast<double>(ns) / kNsPerMs;
}

class WebBackend final : public Backend {
 public:
  explicit WebBackend(const Options& options)
      : options_(options), audio_(options.volume, options.raw_speaker) {}

  uint64_t Wait(Machine& machine, uint64_t until_us, bool stop_on_key) override;
  uint64_t WaitForInput(Machine& machine) override;
  void SpeakerChanged(uint64_t at_us, uint32_t hz) override {
    if (!options_.watching || viewer_.Heard()) audio_.Changed(at_us, hz);
  }
  void StatusChanged(const std::string& text) override { vx_show_status(text.c_str()); }

 private:
  bool Pump(Machine& machine, uint64_t until_us);
  bool Deliver(Machine& machine, uint64_t at_us);
  void Present(const Machine& machine);
  void Sleep(double ms);
  void FollowViewer(Machine& machine, uint64_t until_us);

  Options options_;
  Viewer viewer_;
  Pacer pacer_;
  KeyTranslator keys_;
  std::vector<KeyOutput> outputs_;
  WebAudio audio_;
  bool presented_ = false;
  uint32_t palette_version_ = 0;
  uint8_t shown_[kScreenBytes] = {};
  uint32_t rgba_[kScreenBytes] = {};
};

uint64_t WebBackend::Wait(Machine& machine, uint64_t until_us, bool stop_on_key) {
  if (options_.watching && viewer_.Unseen(until_us, options_.unseen_until_us)) return until_us;
  pacer_.StartOnce(machine.now_us(), PageNs());
  pacer_.Deadline(machine.now_us(), until_us, PageNs());
  for (;;) {
    if (Pump(machine, until_us) && stop_on_key) return machine.now_us();
    if (StopRequested()) return machine.now_us();
    FollowViewer(machine, until_us);
    Present(machine);
    const int64_t now = PageNs();
    audio_.Fill(pacer_.VirtualAt(now, machine.now_us(), until_us));
    const int64_t deadline = pacer_.RealAt(until_us);
    if (now >= deadline) return until_us;
    const double left_ms = ToMs(deadline - now);
    Sleep(audio_.active() ? std::min(left_ms, kAudioStepMs) : left_ms);
  }
}

uint64_t WebBackend::WaitForInput(Machine& machine) {
  pacer_.StartOnce(machine.now_us(), PageNs());
  for (;;) {
    if (Pump(machine, std::numeric_limits<uint64_t>::max()) || StopRequested())
      return machine.now_us();
    Present(machine);
    audio_.Fill(pacer_.VirtualAt(PageNs(), machine.now_us(), std::numeric_limits<uint64_t>::max()));
    Sleep(audio_.active() ? kAudioStepMs : -1);
  }
}

void WebBackend::Sleep(double ms) {
  const double hidden_ms = vx_sleep(ms);
  // A closing page ends the run as a closed window does, keeping a name being typed.
  if (hidden_ms < 0) RequestStop();
  // No virtual time passes while the page is hidden: the machine goes on where it was.
  if (hidden_ms > 0) pacer_.Shift(static_cast<int64_t>(hidden_ms * kNsPerMs));
}

// Watching: the viewer's pause holds the machine where it is (as a hidden page does), a new
// speed paces it from now on, the end stops the run. A tone playing ends at every change.
void WebBackend::FollowViewer(Machine& machine, uint64_t until_us) {
  if (!options_.watching || !viewer_.Changed()) return;
  audio_.Changed(machine.now_us(), 0);
  const uint64_t at_us = pacer_.VirtualAt(PageNs(), machine.now_us(), until_us);
  while (viewer_.Paused() && !StopRequested()) {
    Present(machine);
    Sleep(kViewerPollMs);
    viewer_.Changed();
  }
  pacer_.Start(at_us, PageNs());
  pacer_.SetSpeed(viewer_.speed(), PageNs());
  if (viewer_.Ended()) RequestStop();
}

// Takes every key the page has; true when a keystroke entered the buffer.
bool WebBackend::Pump(Machine& machine, uint64_t until_us) {
  outputs_.clear();
  char code[32];
  char text[16];
  for (int flags; (flags = vx_next_key(code, sizeof code, text, sizeof text)) != 0;) {
    const uint8_t mods = static_cast<uint8_t>(((flags & kFlagShift) ? kModShift : 0) |
                                              ((flags & kFlagCtrl) ? kModCtrl : 0) |
                                              ((flags & kFlagAlt) ? kModAlt : 0));
    const uint16_t usage = UsageOfCode(code);
    if (usage != 0) keys_.KeyDown(usage, mods, (flags & kFlagRepeat) != 0, outputs_);
    if (text[0] != 0) keys_.Text(text, outputs_);
    keys_.Flush(outputs_);
  }
  if (outputs_.empty()) return false;
  return Deliver(machine, pacer_.VirtualAt(PageNs(), machine.now_us(), until_us));
}

// F12 is left to the browser (its developer tools).
bool WebBackend::Deliver(Machine& machine, uint64_t at_us) {
  if (options_.watching) return false;  // the viewer's keys are the page's (web_watch.h)
  return DeliverKeys(outputs_, at_us, machine, [](KeyAction command) {
           if (command == KeyAction::kFullscreen) vx_fullscreen();
         }) > 0;
}

// Draws the screen through the palette when either changed since it was last drawn.
void WebBackend::Present(const Machine& machine) {
  const uint8_t* frame = FrameBuffer();
  if (presented_ && machine.palette_version() == palette_version_ &&
      std::memcmp(frame, shown_, kScreenBytes) == 0)
    return;
  presented_ = true;
  palette_version_ = machine.palette_version();
  std::memcpy(shown_, frame, kScreenBytes);
  const uint8_t* palette = machine.display_palette();
  uint32_t lut[256];
  PaletteToPixels(palette, kRgbaBytes, lut);
  for (int i = 0; i < kScreenBytes; ++i) rgba_[i] = lut[frame[i]];
  vx_present(reinterpret_cast<const uint8_t*>(rgba_), static_cast<double>(machine.now_us()) / 1000);
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& options) {
  return std::make_unique<WebBackend>(options);
}

}  // namespace platform::web
