// The machine core: virtual clock, keyboard buffer, palettes and speaker shared by the backends.
#include "platform/machine.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/outputs.h"
#include "platform/program_name.h"

namespace platform {
namespace {

// The one frame buffer. It is a static array so that the game's VideoBase, taken once, stays
// valid across machines installed by tests.
uint8_t g_frame[kScreenBytes];

std::unique_ptr<Machine> g_machine;

std::atomic<bool> g_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the stop request is set from a signal handler");

// Microseconds for kTimerHz ticks: ticks = us * kTimerHz / kTickUs.
constexpr uint64_t kTickUs = kTickDivisor * 1000000ULL;

// The product us * kTimerHz leaves 64 bits after about 179 days; split off whole periods first so
// that the count is exact for any virtual time.
uint64_t TicksSinceStart(uint64_t us) {
  return us / kTickUs * kTimerHz + us % kTickUs * kTimerHz / kTickUs;
}

// The first microsecond at which the count reaches `ticks`: ceil(ticks * kTickUs / kTimerHz).
uint64_t TickStartUs(uint64_t ticks) {
  return ticks / kTimerHz * kTickUs + (ticks % kTimerHz * kTickUs + kTimerHz - 1) / kTimerHz;
}

}  // namespace

Machine::Machine(std::unique_ptr<Backend> backend, const MachineOptions& options, Script script)
    : backend_(std::move(backend)), options_(options), script_(std::move(script)) {
  NoteNextEvent();
}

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

// Input never enters before the present, and input that arrives during a wait lies after the
// wait's start: a replay then delivers it inside the same wait, not to a poll just before it.
uint64_t Machine::InputTime(uint64_t at_us) {
  uint64_t at = std::max(at_us, now_us_);
  if (waiting_) at = std::clamp(at, wait_from_us_ + 1, wait_until_us_);
  if (at != now_us_) clock_seen_ = false;
  now_us_ = at;
  return at;
}

void Machine::Record(EventKind kind, Keystroke key) {
  if (!options_.record) return;
  ScriptEvent event;
  event.at_us = now_us_;
  event.kind = kind;
  event.key = key;
  recorded_.push_back(event);
}

bool Machine::PushKey(Keystroke key, uint64_t at_us) {
  InputTime(at_us);
  // The BIOS buffer holds 15 keystrokes; the PC beeps and drops the rest.
  if (key_count_ == kKeyBufferSize) return false;
  keys_[(key_head_ + key_count_) % kKeyBufferSize] = key;
  ++key_count_;
  ++keys_pushed_;
  Record(EventKind::kKey, key);
  return true;
}

void Machine::ToggleScrollLock(uint64_t at_us) {
  InputTime(at_us);
  scroll_lock_ = !scroll_lock_;
  Record(EventKind::kScroll, {});
  UpdateStatusText();  // the layout shown while a name is typed
}

void Machine::ShowStatus(Status status) {
  status_ = status;
  UpdateStatusText();
}

void Machine::UpdateStatusText() {
  std::string text;
  if (status_ == Status::kPaused) text = "Пауза";
  if (status_ == Status::kTypingName) text = scroll_lock_ ? "РУС" : "LAT";
  if (text == status_text_) return;
  status_text_ = text;
  // Enough for any test; a game paused all day long stays in flat memory.
  constexpr size_t kMaxStatusLog = 4096;
  if (status_log_.size() < kMaxStatusLog) status_log_.push_back(text);
  backend_->StatusChanged(text);
}

Keystroke Machine::ReadKey() {
  ResetPolls();
  DeliverDue();
  while (key_count_ == 0) AwaitInput();
  const Keystroke key = keys_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  --key_count_;
  return key;
}

bool Machine::KeyWaiting() {
  DeliverDue();
  if (key_count_ > 0) return true;
  ++polls_;
  ++key_polls_;
  if (Spinning()) {
    // A loop that tests only for keys waits for input; one that also reads the clock moves on
    // one tick for each time it has seen the present tick.
    if (key_polls_ > kSpinPolls) {
      AwaitInput();
    } else if (clock_seen_) {
      Advance(NextTickUs(), /*stop_on_key=*/true);
    }
  }
  return key_count_ > 0;
}

void Machine::DiscardKeys() {
  DeliverDue();
  key_head_ = 0;
  key_count_ = 0;
}

uint16_t Machine::TicksAt(uint64_t us) const {
  return static_cast<uint16_t>(options_.tick + TicksSinceStart(us));
}

// The game reads the clock several times a frame: the tick of the present moment is worked out
// once and kept until virtual time leaves it.
uint64_t Machine::TicksNow() {
  if (now_us_ < tick_from_us_ || now_us_ >= tick_until_us_) {
    tick_now_ = TicksSinceStart(now_us_);
    tick_from_us_ = TickStartUs(tick_now_);
    tick_until_us_ = TickStartUs(tick_now_ + 1);
  }
  return tick_now_;
}

uint64_t Machine::NextTickUs() {
  TicksNow();
  return tick_until_us_;
}

// A read within the tick of the last one, by far the most frequent, ends in the first return;
// the other cases are calls at the end, so that path needs no frame of its own.
uint16_t Machine::Ticks() {
  ++polls_;
  key_polls_ = 0;
  if (Spinning() && clock_seen_) return TicksAfterSpinning();
  clock_seen_ = true;
  if (now_us_ >= tick_from_us_ && now_us_ < tick_until_us_) {
    return static_cast<uint16_t>(options_.tick + tick_now_);
  }
  return CountTicks();
}

uint16_t Machine::TicksAfterSpinning() {
  Advance(NextTickUs(), /*stop_on_key=*/true);
  clock_seen_ = true;
  return static_cast<uint16_t>(options_.tick + TicksNow());
}

uint16_t Machine::CountTicks() {
  TicksNow();
  return static_cast<uint16_t>(options_.tick + tick_now_);
}

void Machine::Delay(uint32_t ms) {
  // No time passes in a delay of 0: it is not a wait, and a loop of them still spins.
  if (ms == 0) return;
  ResetPolls();
  Advance(now_us_ + uint64_t{ms} * 1000, /*stop_on_key=*/false);
}

void Machine::ResetPolls() {
  polls_ = 0;
  key_polls_ = 0;
}

void Machine::SetTone(uint32_t hz) {
  if (hz == tone_hz_) return;
  tone_hz_ = hz;
  if (options_.log_sound) sound_log_.push_back({now_us_, hz});
  backend_->SpeakerChanged(now_us_, hz);
}

void Machine::ToneOn(uint32_t hz) {
  if (hz <= 18) return;
  SetTone(hz);
}

void Machine::ToneOff() {
  SetTone(0);
}

// The game waits for input with none in the buffer: up to the next script event (a real backend
// may deliver a key before), or, with the script done, as long as the backend takes.
void Machine::AwaitInput() {
  if (!script_done()) {
    Advance(script_.events[next_event_].at_us, /*stop_on_key=*/true);
    return;
  }
  if (StopRequested() || (options_.max_us != 0 && now_us_ >= options_.max_us)) EndRun();
  const uint64_t reached = BackendWait(UINT64_MAX, [&] { return backend_->WaitForInput(*this); });
  if (reached > now_us_) now_us_ = reached;
  clock_seen_ = false;
  if (StopRequested()) EndRun();
}

void Machine::Advance(uint64_t until_us, bool stop_on_key) {
  if (options_.max_us != 0) until_us = std::min(until_us, options_.max_us);
  const uint64_t keys_before = keys_pushed_;
  const uint64_t from_us = now_us_;
  for (;;) {
    if (StopRequested()) EndRun();
    DeliverDue();
    if ((stop_on_key && keys_pushed_ != keys_before) || now_us_ >= until_us) break;
    const uint64_t target = std::min(until_us, next_event_us_);
    const uint64_t reached =
        BackendWait(target, [&] { return backend_->Wait(*this, target, stop_on_key); });
    now_us_ = std::clamp(reached, now_us_, target);
  }
  if (now_us_ != from_us) clock_seen_ = false;
  if (options_.max_us != 0 && now_us_ >= options_.max_us) EndRun();
}

// Runs a backend wait from the present to at most `until_us`, with the bounds that input pushed
// meanwhile is stamped within. The flag is cleared without a destructor: a cleanup here would make
// every wait of the browser build a call through JavaScript that catches exceptions (7% of its
// frame rate, bench/web.sh). A wait that throws ends the run (RunEnded, or an error the run
// reports), and backends push input only inside their waits, which set the bounds afresh.
template <typename WaitFn>
uint64_t Machine::BackendWait(uint64_t until_us, WaitFn wait) {
  waiting_ = true;
  wait_from_us_ = now_us_;
  wait_until_us_ = until_us;
  const uint64_t reached = wait();
  waiting_ = false;
  return reached;
}

// Script events whose time has come enter now, in script order. Every poll asks, and nearly
// always none is due: that is one comparison, the delivery is out of line.
void Machine::DeliverDue() {
  if (now_us_ >= next_event_us_) DeliverDueEvents();
}

void Machine::DeliverDueEvents() {
  while (!script_done() && script_.events[next_event_].at_us <= now_us_) {
    const ScriptEvent& event = script_.events[next_event_++];
    NoteNextEvent();
    Deliver(event);
  }
}

void Machine::NoteNextEvent() {
  next_event_us_ = script_done() ? UINT64_MAX : script_.events[next_event_].at_us;
}

void Machine::Deliver(const ScriptEvent& event) {
  switch (event.kind) {
    case EventKind::kKey:
      PushKey(event.key);
      break;
    case EventKind::kScroll:
      ToggleScrollLock();
      break;
    case EventKind::kPointer:
      PushPointer(event.pointer);
      break;
    case EventKind::kShot:
      Shoot(event);
      break;
    case EventKind::kEnd:
      EndRun();
    case EventKind::kCrash:
      std::raise(SIGKILL);
      break;
  }
}

// A script's shot never replaces a file: a script from elsewhere (a link to the page, a bug
// report) must not be able to overwrite the score table or a saved game.
void Machine::Shoot(const ScriptEvent& event) {
  std::string written;
  if (!WriteScreenshotToFreeName(event.file, g_frame, palette_, &written)) {
    output_failed_ = true;
    std::fprintf(stderr, "%scannot write the screenshot %s (script line %d)\n",
                 MessagePrefix().c_str(), event.file.c_str(), event.line);
  } else if (written != event.file) {
    std::fprintf(stderr, "%s%s is there already: the screenshot went to %s (script line %d)\n",
                 MessagePrefix().c_str(), event.file.c_str(), written.c_str(), event.line);
  }
}

void Machine::EndRun() {
  throw RunEnded{0};
}

std::string Machine::FormatRecording() const {
  Script out;
  out.seed = options_.seed;
  out.date = options_.date;
  out.tick = options_.tick;
  out.events = recorded_;
  // The end comes just after the last thing the run did at the present time, not before it.
  ScriptEvent end;
  end.at_us = now_us_ + 1;
  end.kind = EventKind::kEnd;
  out.events.push_back(end);
  return FormatScript(out);
}

// The pointer's queue. Its events end waits for input as keystrokes do.
bool Machine::PushPointer(PointerEvent event, uint64_t at_us) {
  InputTime(at_us);
  if (pointer_.size() == kPointerQueueSize) return false;
  pointer_.push_back(event);
  ++keys_pushed_;
  if (options_.record) {
    ScriptEvent recorded;
    recorded.at_us = now_us_;
    recorded.kind = EventKind::kPointer;
    recorded.pointer = event;
    recorded_.push_back(recorded);
  }
  return true;
}

bool Machine::PointerWaiting() {
  DeliverDue();
  return !pointer_.empty();
}

PointerEvent Machine::ReadPointer() {
  DeliverDue();
  if (pointer_.empty()) return {0, 0, 0};
  const PointerEvent event = pointer_.front();
  pointer_.pop_front();
  return event;
}

void Machine::WaitForInput() {
  ResetPolls();
  DeliverDue();
  while (key_count_ == 0 && pointer_.empty()) AwaitInput();
}

void Machine::WaitForKey() {
  ResetPolls();
  DeliverDue();
  while (key_count_ == 0) AwaitInput();
}

void Machine::WaitForKeyOrTick() {
  ResetPolls();
  DeliverDue();
  if (key_count_ == 0) Advance(NextTickUs(), /*stop_on_key=*/true);
}

Machine& TheMachine() {
  if (!g_machine) throw std::logic_error("no machine installed");
  return *g_machine;
}

void InstallMachine(std::unique_ptr<Machine> machine) {
  g_machine = std::move(machine);
  std::memset(g_frame, 0, sizeof g_frame);
}

void RequestStop() {
  g_stop_requested.store(true, std::memory_order_relaxed);
}
bool StopRequested() {
  return g_stop_requested.load(std::memory_order_relaxed);
}
void ClearStopRequest() {
  g_stop_requested.store(false, std::memory_order_relaxed);
}

// The game-facing functions of platform.h.
void ShowStatus(Status status) {
  TheMachine().ShowStatus(status);
}
void SetMode(uint8_t mode) {
  TheMachine().SetMode(mode);
}
uint8_t GetMode() {
  return TheMachine().GetMode();
}
uint8_t* FrameBuffer() {
  return g_frame;
}
void SetPalette(const uint8_t* rgb768) {
  TheMachine().SetPalette(rgb768);
}
void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  TheMachine().SetPaletteEntry(index, r, g, b);
}
Keystroke ReadKey() {
  return TheMachine().ReadKey();
}
bool KeyWaiting() {
  return TheMachine().KeyWaiting();
}
void DiscardKeys() {
  TheMachine().DiscardKeys();
}
bool ScrollLock() {
  return TheMachine().ScrollLock();
}
bool PointerWaiting() {
  return TheMachine().PointerWaiting();
}
PointerEvent ReadPointer() {
  return TheMachine().ReadPointer();
}
void WaitForInput() {
  TheMachine().WaitForInput();
}
void WaitForKey() {
  TheMachine().WaitForKey();
}
void WaitForKeyOrTick() {
  TheMachine().WaitForKeyOrTick();
}
uint16_t Ticks() {
  return TheMachine().Ticks();
}
void Delay(uint32_t ms) {
  TheMachine().Delay(ms);
}
void ToneOn(uint32_t hz) {
  TheMachine().ToneOn(hz);
}
void ToneOff() {
  TheMachine().ToneOff();
}
Date Today() {
  return TheMachine().Today();
}
uint32_t RandomSeed() {
  return TheMachine().RandomSeed();
}

}  // namespace platform
