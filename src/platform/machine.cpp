// The machine core: virtual clock, keyboard buffer, palettes and speaker shared by the backends.
#include "platform/machine.h"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/outputs.h"

namespace platform {
namespace {

// The one frame buffer. It is a static array so that the game's VideoBase, taken once, stays
// valid across machines installed by tests.
uint8_t g_frame[kScreenBytes];

std::unique_ptr<Machine> g_machine;

// A loop that polls this often without waiting is spinning: the machine then lets virtual time
// pass to the next tick (or the next input) instead of burning the CPU. A frame of the game
// polls about twenty times between two waits.
constexpr int kSpinPolls = 64;

// PC timer: 1,193,182 Hz divided by 65,536 gives about 18.2 ticks per second.
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kTickDivisor = 65536;

}  // namespace

Machine::Machine(std::unique_ptr<Backend> backend, const MachineOptions& options, Script script)
    : backend_(std::move(backend)), options_(options), script_(std::move(script)) {}

void Machine::SetMode(uint8_t mode) {
  if (mode == kModeGraphics && !backend_->CanSetGraphicsMode()) return;
  mode_ = mode;
  std::memset(g_frame, 0, sizeof g_frame);
}

void Machine::SetPalette(const uint8_t* rgb768) {
  for (int i = 0; i < kPaletteBytes; ++i) palette_[i] = rgb768[i] & 0x3F;
  ++palette_version_;
}

void Machine::SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  palette_[index * 3 + 0] = r & 0x3F;
  palette_[index * 3 + 1] = g & 0x3F;
  palette_[index * 3 + 2] = b & 0x3F;
  ++palette_version_;
}

bool Machine::PushKey(Keystroke key, uint64_t at_us) {
  if (at_us > now_us_) now_us_ = at_us;
  if (key_count_ == kKeyBufferSize) return false;
  keys_[(key_head_ + key_count_) % kKeyBufferSize] = key;
  ++key_count_;
  if (options_.record) {
    ScriptEvent event;
    event.at_us = now_us_;
    event.kind = EventKind::kKey;
    event.key = key;
    recorded_.push_back(event);
  }
  return true;
}

void Machine::ToggleScrollLock(uint64_t at_us) {
  if (at_us > now_us_) now_us_ = at_us;
  scroll_lock_ = !scroll_lock_;
  if (options_.record) {
    ScriptEvent event;
    event.at_us = now_us_;
    event.kind = EventKind::kScroll;
    recorded_.push_back(event);
  }
}

Keystroke Machine::ReadKey() {
  polls_ = 0;
  clock_polls_ = 0;
  while (key_count_ == 0) {
    if (!script_done()) {
      Advance(script_.events[next_event_].at_us, /*stop_on_key=*/true);
    } else {
      if (options_.max_us != 0 && now_us_ >= options_.max_us) EndRun();
      now_us_ = backend_->WaitForInput(*this);
    }
  }
  const Keystroke key = keys_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  --key_count_;
  return key;
}

bool Machine::KeyWaiting() {
  if (key_count_ > 0) return true;
  NotePoll(/*clock_read=*/false);
  return key_count_ > 0;
}

void Machine::DiscardKeys() {
  key_head_ = 0;
  key_count_ = 0;
}

uint16_t Machine::TicksAt(uint64_t us) const {
  const uint64_t ticks = us * kTimerHz / (kTickDivisor * 1000000ULL);
  return static_cast<uint16_t>(options_.tick + ticks);
}

uint64_t Machine::NextTickUs() const {
  const uint64_t ticks = now_us_ * kTimerHz / (kTickDivisor * 1000000ULL) + 1;
  // The first microsecond at which the count reaches `ticks`.
  return (ticks * kTickDivisor * 1000000ULL + kTimerHz - 1) / kTimerHz;
}

uint16_t Machine::Ticks() {
  NotePoll(/*clock_read=*/true);
  return TicksAt(now_us_);
}

void Machine::Delay(uint32_t ms) {
  polls_ = 0;
  clock_polls_ = 0;
  if (ms == 0) return;
  Advance(now_us_ + uint64_t{ms} * 1000, /*stop_on_key=*/false);
}

void Machine::SetTone(uint32_t hz) {
  if (hz == tone_hz_) return;
  tone_hz_ = hz;
  sound_log_.push_back({now_us_, hz});
  backend_->SpeakerChanged(now_us_, hz);
}

void Machine::ToneOn(uint32_t hz) {
  if (hz <= 18) return;
  SetTone(hz);
}

void Machine::ToneOff() { SetTone(0); }

void Machine::NotePoll(bool clock_read) {
  ++polls_;
  if (clock_read) ++clock_polls_;
  if (polls_ > kSpinPolls) Spin();
}

void Machine::Spin() {
  // A loop that only polls for keys, with no input left to come, waits for ever: that is the
  // end of a headless run, and a real backend sleeps until the player presses a key.
  const bool keys_only = clock_polls_ == 0;
  clock_polls_ = 0;
  polls_ = kSpinPolls;
  if (keys_only && script_done()) {
    if (options_.max_us != 0 && now_us_ >= options_.max_us) EndRun();
    now_us_ = backend_->WaitForInput(*this);
    return;
  }
  Advance(NextTickUs(), /*stop_on_key=*/true);
}

void Machine::Advance(uint64_t until_us, bool stop_on_key) {
  if (options_.max_us != 0 && until_us > options_.max_us) {
    if (now_us_ >= options_.max_us) EndRun();
    until_us = options_.max_us;
  }
  while (now_us_ < until_us || (!script_done() && script_.events[next_event_].at_us <= now_us_)) {
    if (!script_done() && script_.events[next_event_].at_us <= until_us) {
      const ScriptEvent& event = script_.events[next_event_];
      if (event.at_us > now_us_) {
        const size_t keys_before = key_count_;
        now_us_ = backend_->Wait(*this, event.at_us, stop_on_key);
        if (stop_on_key && key_count_ > keys_before) return;
        if (now_us_ < event.at_us) continue;
      }
      ++next_event_;
      const size_t keys_before = key_count_;
      Deliver(event);
      if (stop_on_key && key_count_ > keys_before) return;
      continue;
    }
    const size_t keys_before = key_count_;
    now_us_ = backend_->Wait(*this, until_us, stop_on_key);
    if (stop_on_key && key_count_ > keys_before) return;
  }
  if (options_.max_us != 0 && now_us_ >= options_.max_us) EndRun();
}

void Machine::Deliver(const ScriptEvent& event) {
  switch (event.kind) {
    case EventKind::kKey:
      PushKey(event.key);
      break;
    case EventKind::kScroll:
      ToggleScrollLock();
      break;
    case EventKind::kShot:
      WriteScreenshot(event.file, g_frame, palette_);
      break;
    case EventKind::kEnd:
      EndRun();
    case EventKind::kCrash:
      std::raise(SIGKILL);
      break;
  }
}

void Machine::EndRun() { throw RunEnded{0}; }

std::string Machine::FormatRecording() const {
  Script out;
  out.seed = options_.seed;
  out.date = options_.date;
  out.tick = options_.tick;
  out.events = recorded_;
  ScriptEvent end;
  end.at_us = now_us_;
  end.kind = EventKind::kEnd;
  out.events.push_back(end);
  return FormatScript(out);
}

Machine& TheMachine() {
  if (!g_machine) throw std::logic_error("no machine installed");
  return *g_machine;
}

void InstallMachine(std::unique_ptr<Machine> machine) {
  g_machine = std::move(machine);
  std::memset(g_frame, 0, sizeof g_frame);
}

// The game-facing functions of platform.h.
void SetMode(uint8_t mode) { TheMachine().SetMode(mode); }
uint8_t GetMode() { return TheMachine().GetMode(); }
uint8_t* FrameBuffer() { return g_frame; }
void SetPalette(const uint8_t* rgb768) { TheMachine().SetPalette(rgb768); }
void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  TheMachine().SetPaletteEntry(index, r, g, b);
}
Keystroke ReadKey() { return TheMachine().ReadKey(); }
bool KeyWaiting() { return TheMachine().KeyWaiting(); }
void DiscardKeys() { TheMachine().DiscardKeys(); }
bool ScrollLock() { return TheMachine().ScrollLock(); }
uint16_t Ticks() { return TheMachine().Ticks(); }
void Delay(uint32_t ms) { TheMachine().Delay(ms); }
void ToneOn(uint32_t hz) { TheMachine().ToneOn(hz); }
void ToneOff() { TheMachine().ToneOff(); }
Date Today() { return TheMachine().Today(); }
uint32_t RandomSeed() { return TheMachine().RandomSeed(); }

}  // namespace platform
