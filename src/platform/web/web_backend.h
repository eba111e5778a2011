// The browser backend: the page's canvas, keys and touch buttons, and the speaker by Web Audio.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform::web {

struct Options {
  int volume = 100;          // 0..100
  bool raw_speaker = false;  // the plain square wave
  // A replay is watched: the page's viewer controls (web_watch.h) pace it, no key reaches the
  // game, and the run before `unseen_until_us` goes at full speed, neither shown nor heard.
  bool watching = false;
  uint64_t unseen_until_us = 0;
};

// The backend of a page built with the script page.js: virtual time paced by the page's clock,
// the picture drawn on its canvas, keys from the page, the speaker through Web Audio.
std::unique_ptr<Backend> MakeBackend(const Options& options);

}  // namespace platform::web
