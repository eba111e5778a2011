// The SDL2 backend: virtual time paced by the wall clock, window events, keys, screenshots.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/outputs.h"
#include "platform/pacer.h"
#include "platform/program_name.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sdl_quiet.h"
#include "platform/sdl/sdl_time.h"
#include "platform/sdl/sdl_video.h"

namespace platform::sdl {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// SDL_WaitEventTimeout takes whole milliseconds: it sleeps to within this margin of a deadline,
// and clock_nanosleep does the rest.
constexpr int64_t kEventWaitMarginNs = 2 * kNsPerMs;
// How long one sleep lasts when nothing is due: events wake it at once, a signal's stop request
// is seen within this time.
constexpr int64_t kIdleSleepNs = 250 * kNsPerMs;
// With a gamepad plugged in SDL must poll it (its event wait would wake every millisecond): the
// backend looks at it this often instead.
constexpr int64_t kPadPollNs = 10 * kNsPerMs;
// Two presents lie at least this share of a display refresh apart.
constexpr int kPresentGapPercent = 90;
constexpr int kMaxScreenshots = 1000;
constexpr int64_t kTitleMessageNs = 2000 * kNsPerMs;
constexpr int64_t kStalePictureNs = 100 * kNsPerMs;

bool Blank(const uint8_t* frame, const uint8_t* palette6) {
  bool black[256];
  for (int i = 0; i < 256; ++i)
    black[i] = (palette6[i * 3] | palette6[i * 3 + 1] | palette6[i * 3 + 2]) == 0;
  for (int i = 0; i < kScreenBytes; ++i)
    if (!black[frame[i]]) return false;
  return true;
}

void Note(const std::string& message) {
  std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), message.c_str());
}

// Whether the window's title may be UTF-8 ("Пауза"): X11 takes it as such only under a UTF-8
// character type, which a program has once it takes the player's locale and that locale is one.
bool TakeUtf8CharacterType() {
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype != nullptr &&
      (std::strstr(ctype, "UTF-8") != nullptr || std::strstr(ctype, "utf8") != nullptr))
    return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

// The game's status in letters every locale has, for a title that cannot be UTF-8.
std::string InLatinLetters(const std::string& status) {
  if (status == "Пауза") return "Pause";
  if (status == "РУС") return "RUS";
  return status;
}

// Why there is no usable display, or an empty string when there is one. With no display at all
// SDL quietly picks its offscreen driver, which shows nothing; a driver the user named is taken.
std::string InitVideo() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = named != nullptr && *named != 0;
  if (!chosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    return "no display (DISPLAY is not set): the game needs a graphical desktop";
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* x_display = std::getenv("DISPLAY");
    if (x_display != nullptr)
      return std::string("no display: cannot open the X display ") + x_display;
    return "no display: cannot reach the Wayland display";
  }
  return {};
}

void (*g_lost_display)() = nullptr;

// Xlib calls this when the connection to the X server breaks. Its own handler would exit(),
// running the destructors that then wait on the dead connection: end here instead.
int OnLostXConnection(void* /*display*/) {
  Note("the connection to the display was lost");
  if (g_lost_display != nullptr) g_lost_display();
  _exit(1);
}

// On X11, a lost connection ends the process at once with status 1 after `lost` ran. SDL loads
// Xlib itself; its handler is set through the library SDL loaded.
void WatchTheDisplay(void (*lost)()) {
  g_lost_display = lost;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
    set(&OnLostXConnection);
  dlclose(xlib);  // SDL keeps it loaded
}

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const Options& options);
  ~SdlBackend() override;

  uint64_t Wait(Machine& machine, uint64_t until_us, bool stop_on_key) override;
  uint64_t WaitForInput(Machine& machine) override;
  void SpeakerChanged(uint64_t at_us, uint32_t hz) override;
  bool CanSetGraphicsMode() override { return video_ != nullptr; }
  void StatusChanged(const std::string& text) override;

 private:
  // What waits until the first picture is up: the sound device and the thread's priority.
  void OpenAudio();
  uint64_t WaitRelative(Machine& machine, uint64_t until_us, bool stop_on_key);
  void TraceWait(const Machine& machine, uint64_t until_us, int64_t now_ns);
  bool Pump(Machine& machine, uint64_t until_us);
  void Handle(const SDL_Event& event);
  void WindowEvent(const SDL_WindowEvent& event);
  bool Away() const;
  void HoldWhileAway(Machine& machine, uint64_t until_us);
  void OpenGamepads();
  void Gamepad(const SDL_Event& event);
  void Mouse(const SDL_Event& event);
  bool Deliver(Machine& machine, uint64_t at_us);
  void ViewerKey(Keystroke key);
  bool Unseen(Machine& machine, uint64_t until_us);
  void PresentIfDue(const Machine& machine, int64_t now_ns);
  int64_t NextPresentNs() const;
  void SleepUntil(int64_t wake_ns);
  void WriteScreenshotFile(const Machine& machine);
  void ShowInTitle(const std::string& message);
  void RestoreTitleIfDue(int64_t now_ns);
  int64_t NextTitleNs() const;
  std::string Title() const;

  Options options_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<Audio> audio_;
  bool audio_pending_ = false;
  Pacer pacer_;
  KeyTranslator keys_;
  std::vector<KeyOutput> outputs_;
  GamepadTranslator pad_keys_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::vector<PointerEvent> pointer_;  // mouse events of this pump, in screen pixels
  uint8_t buttons_ = 0;
  int64_t present_gap_ns_ = 0;
  int64_t last_present_ns_ = std::numeric_limits<int64_t>::min() / 2;
  bool present_pending_ = false;
  SDL_Event woken_event_{};  // the event that ended a sleep, handled by the next Pump
  bool woken_ = false;
  std::FILE* trace_ = nullptr;  // Measuring::trace_file, open
  uint64_t keys_pushed_ = 0;    // keys from the window that entered the buffer
  int64_t title_until_ns_ = 0;  // when the title's message goes, 0 for none
  std::string status_;          // "Пауза", the keyboard layout, or empty
  bool utf8_title_ = false;     // the title may hold Cyrillic letters
  int speed_ = 1;               // watching: 1, 2, 4 or 8 times real time
  bool paused_ = false;         // watching: the viewer's pause
  bool seen_ = false;           // watching: the part before unseen_until_us is over
  bool focus_lost_ = false;     // the window lost the focus and has not had it back
};

SdlBackend::SdlBackend(const Options& options) : options_(options) {
  keys_.repeat_cursor_keys = options.pointer;
  if (!options.measuring.trace_file.empty())
    trace_ = std::fopen(options.measuring.trace_file.c_str(), "w");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // presents are paced here, a frame never blocks
  if (SDL_Init(SDL_INIT_EVENTS) != 0) Note(std::string("SDL: ") + SDL_GetError());
  utf8_title_ = TakeUtf8CharacterType();
  std::string why = InitVideo();
  if (why.empty()) video_ = Video::Open(options, &why);
  if (video_ == nullptr) {
    Note(why);
    return;  // the game ends at once: no sound to play
  }
  WatchTheDisplay(options.lost_display);
  present_gap_ns_ = video_->RefreshPeriodNs() * kPresentGapPercent / 100;
  OpenGamepads();
  // The sound device opens after the first picture is up: finding it (or finding that there
  // is none) can take a tenth of a second.
  audio_pending_ = true;
}

SdlBackend::~SdlBackend() {
  if (trace_ != nullptr) std::fclose(trace_);
  for (const auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  audio_.reset();
  video_.reset();
  SDL_Quit();
}

void SdlBackend::OpenAudio() {
  if (!audio_pending_) return;
  audio_pending_ = false;
  // The game's thread sleeps nearly all the time: a higher priority lets it wake on its deadline
  // while other programs keep the processors busy, and costs them next to nothing. Without the
  // permission (or a desktop's RealtimeKit to ask) the game runs as it is.
  if (!options_.measuring.normal_priority) SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
  std::string no_sound;
  audio_ = Audio::Open(options_.volume, options_.raw_speaker, &no_sound);
  if (audio_ == nullptr) Note(no_sound);
}

void SdlBackend::WindowEvent(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_CLOSE) RequestStop();
  if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost_ = true;
  if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_lost_ = false;
  if (video_ != nullptr) video_->WindowChanged();
}

// Away: the window lost the focus to another, or is minimised or hidden. A window that never had
// the focus (a desktop without a window manager) is not away.
bool SdlBackend::Away() const {
  if (paused_) return true;
  if (!options_.pause_when_away || video_ == nullptr) return false;
  return focus_lost_ || !video_->Visible();
}

// While the window is away the machine stands still where it is: virtual time does not pass
// (the rest of the wait is kept for when the window is back), the speaker is silent, and only
// window events are handled. The game sees nothing of it.
void SdlBackend::HoldWhileAway(Machine& machine, uint64_t until_us) {
  const uint64_t at_us = pacer_.VirtualAt(MonotonicNs(), machine.now_us(), until_us);
  if (audio_ != nullptr) audio_->SetAway(true);
  while (Away() && !StopRequested()) {
    PresentIfDue(machine, MonotonicNs());  // a window in the background may still be exposed
    SleepUntil(MonotonicNs() + kIdleSleepNs);
    pacer_.Start(at_us, MonotonicNs());  // whatever arrives now arrives at the standing time
    Pump(machine, until_us);
  }
  pacer_.Start(at_us, MonotonicNs());
  if (audio_ != nullptr) audio_->SetAway(false);
}

// Gamepads present now and plugged in later arrive as SDL_CONTROLLERDEVICEADDED events.
void SdlBackend::OpenGamepads() {
  if (!options_.gamepad) return;
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Note(std::string("no gamepads: ") + SDL_GetError());
}

void SdlBackend::Gamepad(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id) == 0) {
          pads_[id] = pad;
        } else {
          SDL_GameControllerClose(pad);  // opened twice: SDL counts the references
        }
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(event.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      pad_keys_.Removed(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      pad_keys_.Button(event.cbutton.which, event.cbutton.button, outputs_);
      break;
    case SDL_CONTROLLERAXISMOTION:
      pad_keys_.Axis(event.caxis.which, event.caxis.axis, event.caxis.value, outputs_);
      break;
    default:
      break;
  }
}

// Watching, the run before the kept game goes at full speed with nothing shown: only the window
// is kept alive (and Esc heard). At its end the clock starts from there.
bool SdlBackend::Unseen(Machine& machine, uint64_t until_us) {
  if (!options_.watching || seen_) return false;
  if (until_us <= options_.unseen_until_us) {
    Pump(machine, until_us);
    return true;
  }
  seen_ = true;
  pacer_.StartAgain();
  return false;
}

uint64_t SdlBackend::Wait(Machine& machine, uint64_t until_us, bool stop_on_key) {
  if (Unseen(machine, until_us)) return StopRequested() ? machine.now_us() : until_us;
  pacer_.StartOnce(machine.now_us(), MonotonicNs());
  if (options_.measuring.relative_pacing) return WaitRelative(machine, until_us, stop_on_key);
  int64_t deadline = pacer_.Deadline(machine.now_us(), until_us, MonotonicNs());
  for (;;) {
    if (Pump(machine, until_us) && stop_on_key) return machine.now_us();
    if (StopRequested()) return machine.now_us();  // the machine ends the run
    if (Away()) {
      HoldWhileAway(machine, until_us);
      deadline = pacer_.RealAt(until_us);
      continue;
    }
    if (audio_ != nullptr && !options_.measuring.audio_awake) audio_->IdleIfSilent();
    const int64_t now = MonotonicNs();
    // A frame that is already late catches up first, and shows at the next wait, unless the
    // window has gone without a new picture for a while.
    if (now < deadline || now - last_present_ns_ >= kStalePictureNs) PresentIfDue(machine, now);
    if (now >= deadline) {
      TraceWait(machine, until_us, now);
      return until_us;
    }
    SleepUntil(std::min(deadline, NextPresentNs()));
  }
}

// The baseline pacing: the wait's length slept from now, so the work between waits adds up.
uint64_t SdlBackend::WaitRelative(Machine& machine, uint64_t until_us, bool stop_on_key) {
  if (Pump(machine, until_us) && stop_on_key) return machine.now_us();
  PresentIfDue(machine, MonotonicNs());
  SDL_Delay(static_cast<Uint32>((until_us - machine.now_us()) / 1000));
  pacer_.Start(until_us, MonotonicNs());
  TraceWait(machine, until_us, MonotonicNs());
  return until_us;
}

void SdlBackend::TraceWait(const Machine& machine, uint64_t until_us, int64_t now_ns) {
  if (trace_ == nullptr) return;
  std::fprintf(trace_, "wait %lld %llu %llu %u\n", static_cast<long long>(now_ns),
               static_cast<unsigned long long>(machine.now_us()),
               static_cast<unsigned long long>(until_us), machine.tone_hz());
  std::fflush(trace_);
}

uint64_t SdlBackend::WaitForInput(Machine& machine) {
  // Without a window no key can ever come.
  if (video_ == nullptr) throw RunEnded{0};
  pacer_.StartOnce(machine.now_us(), MonotonicNs());
  for (;;) {
    if (Pump(machine, std::numeric_limits<uint64_t>::max()) || StopRequested())
      return machine.now_us();
    if (Away()) {
      HoldWhileAway(machine, std::numeric_limits<uint64_t>::max());
      continue;
    }
    if (audio_ != nullptr && !options_.measuring.audio_awake) audio_->IdleIfSilent();
    const int64_t now = MonotonicNs();
    PresentIfDue(machine, now);
    if (!options_.measuring.busy_wait)
      SleepUntil(std::min({now + kIdleSleepNs, NextPresentNs(), NextTitleNs()}));
  }
}

void SdlBackend::SpeakerChanged(uint64_t at_us, uint32_t hz) {
  if (options_.watching && !seen_) return;
  OpenAudio();
  // Watched faster than real time, the changes keep their spacing on the wall clock.
  const uint64_t stamp_us =
      options_.watching ? static_cast<uint64_t>(std::max<int64_t>(pacer_.RealAt(at_us), 0) / 1000)
                        : at_us;
  if (audio_ != nullptr) audio_->SpeakerChanged(stamp_us, hz);
}

void SdlBackend::ViewerKey(Keystroke key) {
  const int64_t now = MonotonicNs();
  if (key.chr == ' ') {
    paused_ = !paused_;
    ShowInTitle(paused_ ? "пауза" : "повтор x" + std::to_string(speed_));
  } else if (key.chr == 0x1B) {
    RequestStop();
  } else if ((key.scan == 0x4D && key.chr == 0) || key.chr == '+' || key.chr == '=') {
    speed_ = std::min(speed_ * 2, 8);
  } else if ((key.scan == 0x4B && key.chr == 0) || key.chr == '-') {
    speed_ = std::max(speed_ / 2, 1);
  } else {
    return;
  }
  pacer_.SetSpeed(speed_, now);
  if (!paused_) ShowInTitle("повтор x" + std::to_string(speed_));
}

// Handles every event waiting; true when a keystroke entered the buffer.
bool SdlBackend::Pump(Machine& machine, uint64_t until_us) {
  SDL_Event event;
  outputs_.clear();
  RestoreTitleIfDue(MonotonicNs());
  if (woken_) {
    woken_ = false;
    Handle(woken_event_);
  }
  while (SDL_PollEvent(&event)) Handle(event);
  keys_.Flush(outputs_);
  if (outputs_.empty() && pointer_.empty()) return false;
  const uint64_t at_us = pacer_.VirtualAt(MonotonicNs(), machine.now_us(), until_us);
  bool pushed = false;
  if (options_.watching) pointer_.clear();  // the game watched was played without a mouse
  for (const PointerEvent& p : pointer_) pushed = machine.PushPointer(p, at_us) || pushed;
  pointer_.clear();
  return Deliver(machine, at_us) || pushed;
}

// A move, press or release of the mouse over the window, as screen pixels and held buttons.
void SdlBackend::Mouse(const SDL_Event& event) {
  if (video_ == nullptr) return;
  int wx = event.motion.x, wy = event.motion.y;
  if (event.type != SDL_MOUSEMOTION) {
    wx = event.button.x;
    wy = event.button.y;
    const uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? kPointerLeft
                        : event.button.button == SDL_BUTTON_RIGHT ? kPointerRight
                                                                  : 0;
    if (bit == 0) return;
    buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
  }
  int sx = 0, sy = 0;
  video_->ScreenPoint(wx, wy, &sx, &sy);
  const PointerEvent p{static_cast<int16_t>(sx), static_cast<int16_t>(sy), buttons_};
  // Moves within one screen pixel add nothing.
  if (event.type == SDL_MOUSEMOTION && !pointer_.empty() && pointer_.back().x == p.x &&
      pointer_.back().y == p.y) {
    return;
  }
  pointer_.push_back(p);
}

void SdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // also what SDL makes of SIGINT and SIGTERM
      RequestStop();
      break;
    case SDL_WINDOWEVENT:
      WindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      KeyDown(keys_, event.key.keysym, event.key.repeat != 0, outputs_);
      break;
    case SDL_TEXTINPUT:
      keys_.Text(event.text.text, outputs_);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      Mouse(event);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
      Gamepad(event);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (video_ != nullptr) video_->ResetTextures();
      break;
    default:
      break;
  }
}

bool SdlBackend::Deliver(Machine& machine, uint64_t at_us) {
  if (options_.watching) {
    // The viewer's keys steer the showing; none reaches the game, nor does Scroll Lock.
    for (const KeyOutput& out : outputs_) {
      if (out.action == KeyAction::kKey) ViewerKey(out.key);
      if (out.action == KeyAction::kScreenshot) WriteScreenshotFile(machine);
      if (out.action == KeyAction::kFullscreen && video_ != nullptr) video_->ToggleFullscreen();
    }
    return false;
  }
  const int pushed = DeliverKeys(outputs_, at_us, machine, [&](KeyAction command) {
    if (command == KeyAction::kScreenshot) WriteScreenshotFile(machine);
    if (command == KeyAction::kFullscreen && video_ != nullptr) video_->ToggleFullscreen();
  });
  keys_pushed_ += static_cast<uint64_t>(pushed);
  for (int k = 0; k < pushed && trace_ != nullptr; ++k) {
    std::fprintf(trace_, "key %lld\n", static_cast<long long>(MonotonicNs()));
    std::fflush(trace_);
  }
  return pushed > 0;
}

void SdlBackend::PresentIfDue(const Machine& machine, int64_t now_ns) {
  present_pending_ = false;
  if (video_ == nullptr || !video_->Visible()) return;
  if (!video_->Changed(FrameBuffer(), machine.display_palette())) return;
  if (now_ns - last_present_ns_ < present_gap_ns_) {
    present_pending_ = true;
    return;
  }
  video_->Present(FrameBuffer(), machine.display_palette());
  last_present_ns_ = now_ns;
  if (trace_ != nullptr) {
    const uint64_t read = keys_pushed_ - std::min<uint64_t>(keys_pushed_, machine.key_count());
    std::fprintf(trace_, "present %lld %llu %d %llu\n", static_cast<long long>(MonotonicNs()),
                 static_cast<unsigned long long>(read),
                 Blank(FrameBuffer(), machine.display_palette()) ? 1 : 0,
                 static_cast<unsigned long long>(video_->pixels_drawn()));
    std::fflush(trace_);
  }
  OpenAudio();
}

int64_t SdlBackend::NextPresentNs() const {
  return present_pending_ ? last_present_ns_ + present_gap_ns_
                          : std::numeric_limits<int64_t>::max();
}

// Sleeps until `wake_ns` or until an event arrives, whichever comes first.
void SdlBackend::SleepUntil(int64_t wake_ns) {
  const int64_t now = MonotonicNs();
  if (wake_ns <= now) return;
  if (options_.gamepad && SDL_NumJoysticks() > 0) {
    SleepUntilNs(std::min(wake_ns, now + kPadPollNs));
    return;
  }
  if (video_ != nullptr && wake_ns - now > kEventWaitMarginNs) {
    const int64_t ms = (wake_ns - now - kEventWaitMarginNs / 2) / kNsPerMs;
    woken_ = SDL_WaitEventTimeout(&woken_event_, static_cast<int>(std::max<int64_t>(ms, 1))) == 1;
    return;
  }
  // Without a window, sleep in short steps so that a stop request (SIGINT) is seen.
  SleepUntilNs(std::min(wake_ns, now + 100 * kNsPerMs));
}

// F12: the screen into the first free vorbalixNNN.png of the screenshot directory, made there
// exclusively (a name that is taken, by a link too, is passed over). Where it went shows in the
// window's title for a while, and on stderr with the whole path.
void SdlBackend::WriteScreenshotFile(const Machine& machine) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path dir = fs::absolute(options_.screenshot_dir, error);
  if (error) dir = options_.screenshot_dir;
  for (int n = 0; n < kMaxScreenshots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vorbalix%03d.png", n);
    const fs::path path = (dir / name).lexically_normal();
    bool taken = false;
    if (WriteNewScreenshot(path.string(), FrameBuffer(), machine.display_palette(), &taken)) {
      Note("screenshot " + path.string());
      ShowInTitle(std::string("screenshot ") + name);
      return;
    }
    if (taken) continue;
    Note("cannot write the screenshot " + path.string());
    ShowInTitle("cannot write a screenshot");
    return;
  }
  Note("no free screenshot name left in " + dir.string());
  ShowInTitle("no free screenshot name left");
}

void SdlBackend::ShowInTitle(const std::string& message) {
  if (video_ == nullptr) return;
  SDL_SetWindowTitle(video_->window(), (options_.title + ": " + message).c_str());
  title_until_ns_ = MonotonicNs() + kTitleMessageNs;
}

void SdlBackend::RestoreTitleIfDue(int64_t now_ns) {
  if (title_until_ns_ == 0 || now_ns < title_until_ns_) return;
  title_until_ns_ = 0;
  if (video_ != nullptr) SDL_SetWindowTitle(video_->window(), Title().c_str());
}

// The window's own title, with the game's status after it ("Vorbalix — Пауза").
std::string SdlBackend::Title() const {
  if (status_.empty()) return options_.title;
  return options_.title + (utf8_title_ ? " — " : " - ") + status_;
}

// A screenshot's message keeps the title until it goes; the status shows from then on.
void SdlBackend::StatusChanged(const std::string& text) {
  status_ = utf8_title_ ? text : InLatinLetters(text);
  if (video_ != nullptr && title_until_ns_ == 0)
    SDL_SetWindowTitle(video_->window(), Title().c_str());
}

int64_t SdlBackend::NextTitleNs() const {
  return title_until_ns_ != 0 ? title_until_ns_ : std::numeric_limits<int64_t>::max();
}

}  // namespace

bool DisplayReady(std::string* why) {
  *why = InitVideo();
  return why->empty();
}

std::unique_ptr<Backend> MakeBackend(const Options& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform::sdl
