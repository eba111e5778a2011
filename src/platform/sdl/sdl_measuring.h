// The window backend's measuring hooks, free of SDL so that the program's top level can pass them.
#pragma once

#include <string>

namespace platform::sdl {

// Measuring hooks for the benchmarks in bench/ and the window tests; the game never sets them.
struct Measuring {
  // When not empty, one line per event goes to this file, times in CLOCK_MONOTONIC ns:
  //   "wait NS FROM_US UNTIL_US HZ" when a timed wait returns (HZ: the tone sounding, 0 for none),
  //   "key NS" when a key from the window enters the buffer,
  //   "present NS READ BLANK PIXELS": READ keys from the window taken by the game so far, BLANK 1
  //   if the picture is all black, PIXELS the window pixels written so far.
  std::string trace_file;
  bool relative_pacing = false;  // each wait sleeps its own length from when it starts
                                 // (SDL_Delay), as a baseline for the chained deadlines
  bool busy_wait = false;        // waiting polls events without sleeping, as a baseline
  bool normal_priority = false;  // the game's thread keeps the normal priority
  bool audio_awake = false;      // the sound device runs on while the speaker is silent (SDL
                                 // wakes its thread for every buffer), as a baseline
  bool texture_present = false;  // the renderer's texture even where the window has pixels of
                                 // its own (to test that way on X11)
};

}  // namespace platform::sdl
