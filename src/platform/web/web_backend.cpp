// The browser backend: virtual time paced by the page's clock, its keys, canvas and sound.
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/keys.h"
#include "platform/pacer.h"
#include "platform/pad_map.h"
#include "platform/scaler.h"
#include "platform/script.h"
#include "platform/speaker_synth.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_watch.h"

// Sleeps `ms` milliseconds (forever when negative) or until the page has input; a hidden page
// sleeps on until it is shown again. Returns how long the page was hidden meanwhile, or -1 when
// the page is closing (at once: the run must end before the page goes).
EM_ASYNC_JS(double, vx_sleep, (double ms), { return await VX.sleep(ms); });
// Tells the page the numbers it shares with this file: the sound's sample rate, the bits of a
// key's flags and the kinds of input, and where the 320x200 RGBA copy of the shown screen lies.
// clang-format off
EM_JS(void, vx_setup, (const int* numbers, const uint8_t* screen_rgba), {
  const n = HEAP32.subarray(numbers >> 2, (numbers >> 2) + 8);
  VX.setup({
    sampleRate: n[0],
    flags: { shift: n[1], ctrl: n[2], alt: n[3], repeat: n[4] },
    kinds: { key: n[5], text: n[6], pad: n[7] },
    screenRgba: screen_rgba,
  });
});
// clang-format on
// The next input the page took: a key into `code` (its KeyboardEvent.code), `text` (the
// character it types, UTF-8, or empty) and fields[0] (its flags); typed text into `text`; or a
// gamepad's state into fields (its number, the bits of its pressed buttons by the standard
// mapping's numbers or -1 when it went away, and the left stick's x and y from -32767 to 32767).
// Returns the kind, 0 when there is none.
EM_JS(int, vx_next_input, (char* code, int code_size, char* text, int text_size, int* fields),
      { return VX.nextInput(code, code_size, text, text_size, fields); });
// The version of the picture's place on the page (it changes with every new size or setting),
// with `view` filled: its width and height in the device's pixels, 1 for square screen pixels
// (else 4:3), 1 for the nearest filter (else sharp).
// clang-format off
EM_JS(int, vx_view, (int* view), {
  const v = VX.view;
  HEAP32.set([v.width, v.height, v.aspect === '1:1' ? 1 : 0, v.filter === 'nearest' ? 1 : 0],
             view >> 2);
  return v.version;
});
// clang-format on
// Shows the `rects` (x, y, w, h each) of the picture's `width` x `height` RGBA pixels, drawn by
// virtual time `virtual_ms`.
EM_JS(void, vx_present,
      (const uint8_t* pixels, int width, int height, const int* rects, int count,
       double virtual_ms),
      {
        VX.present(pixels, width, height, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count),
                   virtual_ms);
      });
EM_JS(void, vx_fullscreen, (), { VX.toggleFullscreen(); });
// The status line beside the picture says `text` (UTF-8; empty hides it).
EM_JS(void, vx_show_status, (const char* text), { VX.showStatus(UTF8ToString(text)); });
// The game reads a name (1) or no longer does (0): a touch screen shows its text field.
EM_JS(void, vx_name_field, (int shown), { VX.nameField(!!shown); });

namespace platform::web {
namespace {

// The bits beside a key's kind that say which modifiers were held (page.js sets them).
constexpr int kFlagShift = 2;
constexpr int kFlagCtrl = 4;
constexpr int kFlagAlt = 8;
constexpr int kFlagRepeat = 16;
// The kinds of input vx_next_input returns.
constexpr int kInputKey = 1;
constexpr int kInputText = 2;
constexpr int kInputPad = 3;

// How often a sound that is playing is topped up.
constexpr double kAudioStepMs = 20;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr uint32_t kBlack = 0xFF000000u;

// The page's clock (milliseconds with a fraction) in the pacer's nanoseconds.
int64_t PageNs() {
  return static_cast<int64_t>(emscripten_get_now() * kNsPerMs);
}

double ToMs(int64_t ns) {
  return static_cast<double>(ns) / kNsPerMs;
}

class WebBackend final : public Backend {
 public:
  explicit WebBackend(const Options& options);

  uint64_t Wait(Machine& machine, uint64_t until_us, bool stop_on_key) override;
  uint64_t WaitForInput(Machine& machine) override;
  void SpeakerChanged(uint64_t at_us, uint32_t hz) override {
    if (!options_.watching || viewer_.Heard()) audio_.Changed(at_us, hz);
  }
  void StatusChanged(const std::string& text) override { vx_show_status(text.c_str()); }

 private:
  bool Pump(Machine& machine, uint64_t until_us);
  void Pad(const int* fields);
  bool Deliver(Machine& machine, uint64_t at_us);
  bool ViewChanged();
  void Present(const Machine& machine);
  void DrawBand(const uint8_t* frame, const PictureRect& band, bool whole);
  void Sleep(double ms);
  void FollowViewer(Machine& machine, uint64_t until_us);

  Options options_;
  Viewer viewer_;
  Pacer pacer_;
  KeyTranslator keys_;
  PadTranslator pads_;
  std::map<int, uint32_t> pad_buttons_;  // each pad's buttons held, by the standard numbers
  std::vector<KeyOutput> outputs_;
  WebAudio audio_;
  bool name_field_ = false;
  int view_version_ = -1;
  Scaler scaler_;
  std::vector<uint32_t> pixels_;  // the picture in the device's pixels, RGBA
  std::vector<PictureRect> bands_;
  std::vector<int> rects_;  // the picture's rectangles drawn by this present
  bool presented_ = false;
  uint32_t palette_version_ = 0;
  uint32_t lut_[256] = {};
  uint8_t shown_[kScreenBytes] = {};
  uint32_t screen_rgba_[kScreenBytes] = {};  // the shown screen, 320x200, for the page's tests
};

WebBackend::WebBackend(const Options& options)
    : options_(options), audio_(options.volume, options.raw_speaker) {
  const int numbers[] = {SpeakerSynth::kSampleRate,
                         kFlagShift,
                         kFlagCtrl,
                         kFlagAlt,
                         kFlagRepeat,
                         kInputKey,
                         kInputText,
                         kInputPad};
  vx_setup(numbers, reinterpret_cast<const uint8_t*>(screen_rgba_));
}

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

// Takes every input the page has; true when a keystroke entered the buffer.
bool WebBackend::Pump(Machine& machine, uint64_t until_us) {
  outputs_.clear();
  char code[32];
  char text[16];
  int fields[4];
  for (int kind; (kind = vx_next_input(code, sizeof code, text, sizeof text, fields)) != 0;) {
    if (kind == kInputPad) {
      Pad(fields);
    } else if (kind == kInputText) {
      // Typed on the page's text field: the keystrokes a keyboard gives for each character, and
      // nothing for one that no key types.
      if (const auto typed = KeysFromText(text))
        for (const Keystroke& key : *typed) outputs_.push_back({KeyAction::kKey, key});
    } else {
      const int flags = fields[0];
      const uint8_t mods = static_cast<uint8_t>(((flags & kFlagShift) ? kModShift : 0) |
                                                ((flags & kFlagCtrl) ? kModCtrl : 0) |
                                                ((flags & kFlagAlt) ? kModAlt : 0));
      const uint16_t usage = UsageOfCode(code);
      if (usage != 0) keys_.KeyDown(usage, mods, (flags & kFlagRepeat) != 0, outputs_);
      if (text[0] != 0) keys_.Text(text, outputs_);
      keys_.Flush(outputs_);
    }
  }
  if (outputs_.empty()) return false;
  return Deliver(machine, pacer_.VirtualAt(PageNs(), machine.now_us(), until_us));
}

// A gamepad's new state: a keystroke for each button pressed since the last, and the stick.
void WebBackend::Pad(const int* fields) {
  const int pad = fields[0];
  if (fields[1] < 0) {
    pad_buttons_.erase(pad);
    pads_.Removed(pad);
    return;
  }
  const auto held = static_cast<uint32_t>(fields[1]);
  const uint32_t pressed = held & ~pad_buttons_[pad];
  pad_buttons_[pad] = held;
  for (int index = 0; index < 32; ++index) {
    if ((pressed >> index & 1) == 0) continue;
    if (const auto button = PadButtonOfStandard(index)) pads_.Button(*button, outputs_);
  }
  pads_.Axis(pad, PadAxis::kLeftX, fields[2], outputs_);
  pads_.Axis(pad, PadAxis::kLeftY, fields[3], outputs_);
}

// F12 is left to the browser (its developer tools).
bool WebBackend::Deliver(Machine& machine, uint64_t at_us) {
  if (options_.watching) return false;  // the viewer's keys are the page's (web_watch.h)
  return DeliverKeys(outputs_, at_us, machine, [](KeyAction command) {
           if (command == KeyAction::kFullscreen) vx_fullscreen();
         }) > 0;
}

// The picture's place on the page, taken again when the page changed it: true then, and the
// whole picture is to be drawn.
bool WebBackend::ViewChanged() {
  int view[4];
  const int version = vx_view(view);
  if (version == view_version_) return false;
  view_version_ = version;
  scaler_.Configure(view[0], view[1], view[2] == 1 ? Aspect::k1x1 : Aspect::k4x3,
                    view[3] == 1 ? Filter::kNearest : Filter::kSharp);
  pixels_.assign(static_cast<size_t>(scaler_.out_w()) * scaler_.out_h(), kBlack);
  return true;
}

// Draws what changed since the last present, through the window's own scaler at the device's
// pixels, and hands the page only those rectangles; nothing when nothing changed.
void WebBackend::Present(const Machine& machine) {
  const bool reading_name = machine.status() == Status::kTypingName;
  if (reading_name != name_field_) vx_name_field(reading_name ? 1 : 0);
  name_field_ = reading_name;

  bool whole = ViewChanged();
  const uint8_t* frame = FrameBuffer();
  if (!presented_ || machine.palette_version() != palette_version_) {
    PaletteToPixels(machine.display_palette(), kRgbaBytes, lut_);
    palette_version_ = machine.palette_version();
    whole = true;
  }
  bands_.clear();
  if (whole) {
    bands_.push_back({0, 0, kScreenWidth, kScreenHeight});
  } else {
    ChangedBands(frame, shown_, &bands_);
    if (bands_.empty()) return;
  }
  presented_ = true;
  std::memcpy(shown_, frame, kScreenBytes);
  rects_.clear();
  for (const PictureRect& band : bands_) DrawBand(frame, band, whole);
  vx_present(reinterpret_cast<const uint8_t*>(pixels_.data()), scaler_.out_w(), scaler_.out_h(),
             rects_.data(), static_cast<int>(rects_.size() / 4),
             static_cast<double>(machine.now_us()) / 1000);
}

void WebBackend::DrawBand(const uint8_t* frame, const PictureRect& band, bool whole) {
  for (int y = band.y; y < band.y + band.h; ++y) {
    for (int x = band.x; x < band.x + band.w; ++x)
      screen_rgba_[y * kScreenWidth + x] = lut_[frame[y * kScreenWidth + x]];
  }
  const PixelTarget target{pixels_.data(), scaler_.out_w(), 0, 0};
  PictureRect area = scaler_.Affected(band);
  if (whole) {
    scaler_.DrawBorders(kBlack, target);
    area = {0, 0, scaler_.out_w(), scaler_.out_h()};
  }
  scaler_.Draw(frame, lut_, area, target);
  rects_.insert(rects_.end(), {area.x, area.y, area.w, area.h});
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& options) {
  return std::make_unique<WebBackend>(options);
}

}  // namespace platform::web
