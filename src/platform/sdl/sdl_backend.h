// The SDL2 backend: a real window, real keys and the speaker through the sound card.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/scaler.h"
#include "platform/sdl/sdl_measuring.h"

namespace platform::sdl {

struct Options {
  bool fullscreen = false;
  int scale = 0;              // window size as a multiple of 320x200 (0: the largest that fits)
  int width = 0, height = 0;  // window size in points, used instead of scale when set
  Aspect aspect = Aspect::k4x3;
  Filter filter = Filter::kSharp;
  int volume = 100;                  // 0..100
  bool raw_speaker = false;          // the plain square wave
  std::string screenshot_dir = ".";  // where F12 writes vorbalix000.png ...
  bool replay = false;               // a script plays into the window: real keys still count
  bool pointer = false;              // the program reads the mouse: its pointer stays visible
  std::string title = "Vorbalix";    // the window's title (UTF-8)
  Measuring measuring;
  bool pause_when_away = true;  // the machine stops while the window is minimised or unfocused
  bool gamepad = true;          // game controllers give keystrokes
  // A replay is watched: the keys are the viewer's (Space pauses, Right or + doubles the speed up
  // to 8x, Left or - halves it, Esc ends) and never reach the game; virtual time before
  // `unseen_until_us` goes at full speed, neither shown nor heard.
  bool watching = false;
  uint64_t unseen_until_us = 0;
  // Called when the connection to the display is lost (the display server ended, the window was
  // killed), just before the process ends with status 1: it closes what must be closed. Nothing
  // else of the program runs after it.
  void (*lost_display)() = nullptr;
};

// What the last window was like when it was last seen: fullscreen or not, and its size as a
// window (not fullscreen, not maximised). False when no window was opened.
struct WindowState {
  bool fullscreen = false;
  int width = 0, height = 0;
};
bool LastWindowState(WindowState* state);

// Whether a window can be opened, known before anything else is done: the video system is
// started (and stays started for the backend made next). False with the reason otherwise.
bool DisplayReady(std::string* why);

// Opens the window and the audio device. Never fails: without a display the backend refuses the
// graphics mode (the game then ends as it does without VGA) after one line on stderr saying why;
// without an audio device it is silent after one line on stderr.
std::unique_ptr<Backend> MakeBackend(const Options& options);

}  // namespace platform::sdl
