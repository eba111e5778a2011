// The machine core shared by the backends: frame buffer, palettes, keyboard buffer, virtual
// clock, speaker events, and the script events that are due as the clock advances.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/script.h"

namespace platform {

struct SoundEvent {
  uint64_t at_us = 0;
  uint32_t hz = 0;  // 0: the tone stops
};

class Machine;

// What differs between a real window and a headless run: how virtual time passes.
class Backend {
 public:
  virtual ~Backend() = default;

  // Let virtual time pass from machine.now_us() to `until_us` (> now). A backend with real input
  // may push keystrokes meanwhile (Machine::PushKey); with `stop_on_key` it returns as soon as one
  // has been pushed. It also returns early once StopRequested() is true. Returns the virtual time
  // reached. The machine stamps input pushed during a wait between 1 µs after the wait began and
  // `until_us`, so that a recording replays it inside the same wait.
  virtual uint64_t Wait(Machine& machine, uint64_t until_us, bool stop_on_key) = 0;

  // The game waits for a keystroke, the buffer is empty and the script has nothing left.
  // A real backend blocks until the player presses a key (and pushes it) or StopRequested();
  // returns the virtual time reached. A headless backend ends the run (throws RunEnded).
  virtual uint64_t WaitForInput(Machine& machine) = 0;

  // The speaker changed at virtual time `at_us` (already logged by the machine).
  virtual void SpeakerChanged(uint64_t at_us, uint32_t hz) {}

  // The text beside the picture changed (UTF-8, empty for none): see platform::ShowStatus.
  virtual void StatusChanged(const std::string& text) {}

  // Whether the display mode could be set: a backend without a display refuses 0x13.
  virtual bool CanSetGraphicsMode() { return true; }
};

struct MachineOptions {
  uint32_t seed = 1;
  Date date{1, 1, 2000};
  uint16_t tick = 0;    // tick count at start
  uint64_t max_us = 0;  // end of the run in virtual time; 0: no limit
  bool record = false;  // keep the keystrokes for FormatRecording
  // Keep every speaker change for sound_log(). Only a sound log or a WAV file needs them; a game
  // without them runs in flat memory however long it is played.
  bool log_sound = true;
};

class Machine {
 public:
  Machine(std::unique_ptr<Backend> backend, const MachineOptions& options, Script script);

  // The game-facing operations of platform.h.
  void SetMode(uint8_t mode);
  uint8_t GetMode() const { return mode_; }
  void SetPalette(const uint8_t* rgb768);
  void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
  Keystroke ReadKey();
  bool KeyWaiting();
  void DiscardKeys();
  bool ScrollLock() const { return scroll_lock_; }
  uint16_t Ticks();
  void Delay(uint32_t ms);
  void ToneOn(uint32_t hz);
  void ToneOff();
  bool PointerWaiting();
  PointerEvent ReadPointer();
  void WaitForInput();
  void WaitForKey();
  void WaitForKeyOrTick();
  void ShowStatus(Status status);
  Date Today() const { return options_.date; }
  uint32_t RandomSeed() const { return options_.seed; }

  // For backends and tests.
  static constexpr int kKeyBufferSize = 15;
  // A keystroke enters the buffer at virtual time `at_us` (not before now): false when the buffer
  // is full and the key is dropped. Backends call these from Wait and WaitForInput.
  bool PushKey(Keystroke key) { return PushKey(key, now_us_); }
  bool PushKey(Keystroke key, uint64_t at_us);
  void ToggleScrollLock() { ToggleScrollLock(now_us_); }
  // A pointer event enters its queue at `at_us`; false when the queue is full and it is dropped.
  static constexpr size_t kPointerQueueSize = 256;
  bool PushPointer(PointerEvent event) { return PushPointer(event, now_us_); }
  bool PushPointer(PointerEvent event, uint64_t at_us);
  void ToggleScrollLock(uint64_t at_us);
  uint64_t now_us() const { return now_us_; }
  uint16_t TicksAt(uint64_t us) const;
  uint64_t NextTickUs();  // virtual time of the next tick after now
  const uint8_t* display_palette() const { return palette_; }
  uint32_t palette_version() const { return palette_version_; }
  // Every speaker change so far, when MachineOptions::log_sound asks for them; else empty.
  const std::vector<SoundEvent>& sound_log() const { return sound_log_; }
  uint32_t tone_hz() const { return tone_hz_; }
  size_t key_count() const { return key_count_; }
  // A script's screenshot could not be written (the run goes on; its status shows it).
  bool output_failed() const { return output_failed_; }
  bool script_done() const { return next_event_ >= script_.events.size(); }
  const MachineOptions& options() const { return options_; }
  Backend& backend() { return *backend_; }

  // The text beside the picture now, and every text it showed in turn ("" for none).
  Status status() const { return status_; }
  const std::string& status_text() const { return status_text_; }
  const std::vector<std::string>& status_log() const { return status_log_; }

  // The input recorded so far (MachineOptions::record), in time order.
  const std::vector<ScriptEvent>& recorded() const { return recorded_; }
  const Script& script() const { return script_; }

  // The script that replays this run exactly, ending at the present virtual time.
  std::string FormatRecording() const;

 private:
  uint64_t TicksNow();  // the ticks since the start at now_us_
  // The slow cases of Ticks, out of line: a loop that spins on the clock, a new tick.
  [[gnu::noinline]] uint16_t TicksAfterSpinning();
  [[gnu::noinline]] uint16_t CountTicks();
  void Advance(uint64_t until_us, bool stop_on_key);
  void AwaitInput();
  template <typename WaitFn>
  uint64_t BackendWait(uint64_t until_us, WaitFn wait);
  void DeliverDue();
  [[gnu::noinline]] void DeliverDueEvents();
  void NoteNextEvent();
  void Deliver(const ScriptEvent& event);
  void Shoot(const ScriptEvent& event);
  void ResetPolls();
  bool Spinning() const { return polls_ > kSpinPolls; }
  uint64_t InputTime(uint64_t at_us);
  void Record(EventKind kind, Keystroke key);
  void SetTone(uint32_t hz);
  [[noreturn]] void EndRun();
  void UpdateStatusText();

  // A loop that polls this often without waiting is spinning.
  static constexpr int kSpinPolls = 64;

  std::unique_ptr<Backend> backend_;
  MachineOptions options_;
  Script script_;
  size_t next_event_ = 0;
  uint64_t next_event_us_ = UINT64_MAX;  // the time of the next script event; none: UINT64_MAX

  uint8_t mode_ = kModeText;
  uint8_t palette_[kPaletteBytes] = {};
  uint32_t palette_version_ = 0;

  Keystroke keys_[kKeyBufferSize] = {};
  size_t key_head_ = 0;
  size_t key_count_ = 0;
  uint64_t keys_pushed_ = 0;  // keystrokes and pointer events accepted, ever
  bool scroll_lock_ = false;
  std::deque<PointerEvent> pointer_;

  uint64_t now_us_ = 0;
  bool waiting_ = false;  // inside a backend wait from wait_from_us_ to wait_until_us_
  uint64_t wait_from_us_ = 0;
  uint64_t wait_until_us_ = 0;
  int polls_ = 0;            // polls (key tests, clock reads) since the last wait
  int key_polls_ = 0;        // key tests since the last clock read or wait
  bool clock_seen_ = false;  // the clock was read since virtual time last moved

  // The tick of now_us_, valid while now_us_ lies in [tick_from_us_, tick_until_us_).
  uint64_t tick_now_ = 0;
  uint64_t tick_from_us_ = 1;
  uint64_t tick_until_us_ = 0;

  bool output_failed_ = false;

  Status status_ = Status::kNone;
  std::string status_text_;
  std::vector<std::string> status_log_;

  uint32_t tone_hz_ = 0;
  std::vector<SoundEvent> sound_log_;
  std::vector<ScriptEvent> recorded_;
};

// The machine the platform functions act on. Install replaces it (a fresh machine each time).
Machine& TheMachine();
void InstallMachine(std::unique_ptr<Machine> machine);

// A process-wide request to end the run (Ctrl+C, SIGTERM, a closed window): the machine's waits
// turn it into RunEnded. RequestStop is async-signal-safe.
void RequestStop();
bool StopRequested();
void ClearStopRequest();

}  // namespace platform
