// Silences the process's stderr while libraries probe for devices that may not be there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace platform::sdl {

// ALSA and the Wayland probe print several lines each when there is no sound card or display;
// the backend says what is missing in one line of its own instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace platform::sdl
