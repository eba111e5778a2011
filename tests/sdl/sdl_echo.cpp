// A small program on the SDL backend: shows a known picture and echoes every keystroke it reads.
//   sdl_echo [--scale N] [--aspect 4:3|1:1] [--filter sharp|nearest] [--shots DIR]
//            [--ticker on] [--pause-when-away yes|no]
//            [--present surface|texture]
// Prints "ready" once the picture is up, then one line per keystroke:
//   "key SSCC scroll S full F at MS" (scan and character in hex, Scroll Lock, fullscreen, virtual
//   ms).
// 'c' turns colour 1 from red to cyan; 'm' draws one more small block (a partial change);
// Esc ends the program.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "scaler_reference.h"

namespace {

bool Fullscreen() {
  SDL_Window* window = SDL_GetWindowFromID(1);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool g_ticker = false;

// Until the first key: a block moving one pixel a frame of 20 ms along the top rows, and every
// fifth frame "tick FRAME at MS ticks TICKS" (virtual ms, the BIOS tick count).
void Tick() {
  uint8_t* screen = platform::FrameBuffer();
  for (int frame = 0; !platform::KeyWaiting(); ++frame) {
    const int x = frame % 300;
    for (int y = 0; y < 10; ++y) {
      std::memset(screen + y * platform::kScreenWidth, 0, platform::kScreenWidth);
      std::memset(screen + y * platform::kScreenWidth + x, 4, 10);
    }
    platform::Delay(20);
    if (frame % 5 == 0) {
      std::printf("tick %d at %llu ticks %u\n", frame,
                  static_cast<unsigned long long>(platform::TheMachine().now_us() / 1000),
                  platform::Ticks());
      std::fflush(stdout);
    }
  }
}

bool ParseArgs(int argc, char** argv, platform::sdl::Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--scale") {
      options->scale = std::stoi(value);
    } else if (name == "--aspect") {
      options->aspect = value == "1:1" ? platform::Aspect::k1x1 : platform::Aspect::k4x3;
    } else if (name == "--filter") {
      options->filter = value == "nearest" ? platform::Filter::kNearest : platform::Filter::kSharp;
    } else if (name == "--shots") {
      options->screenshot_dir = value;
    } else if (name == "--ticker") {
      g_ticker = value == "on";
    } else if (name == "--pause-when-away") {
      options->pause_when_away = value == "yes";
    } else if (name == "--present") {
      options->measuring.texture_present = value == "texture";
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

int Run() {
  platform::SetMode(platform::kModeGraphics);
  if (platform::GetMode() != platform::kModeGraphics) {
    std::printf("no graphics\n");
    return 2;
  }
  uint8_t palette[platform::kPaletteBytes] = {};
  std::memcpy(palette, platform::sdl::kEchoPalette, sizeof platform::sdl::kEchoPalette);
  platform::SetPalette(palette);
  int blocks = 0;
  platform::sdl::DrawEchoPattern(platform::FrameBuffer(), blocks);
  platform::Delay(300);
  std::printf("ready\n");
  std::fflush(stdout);
  if (g_ticker) Tick();
  for (;;) {
    const platform::Keystroke key = platform::ReadKey();
    std::printf("key %02X%02X scroll %d full %d at %llu\n", key.scan, key.chr,
                platform::ScrollLock() ? 1 : 0, Fullscreen() ? 1 : 0,
                static_cast<unsigned long long>(platform::TheMachine().now_us() / 1000));
    std::fflush(stdout);
    if (key.chr == 0x1B) return 0;
    if (key.chr == 'c') platform::SetPaletteEntry(1, 0, 63, 63);
    if (key.chr == 'm') platform::sdl::DrawEchoPattern(platform::FrameBuffer(), ++blocks);
  }
}

}  // namespace

// In a sanitizer build: the system's D-Bus library, which SDL loads, keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// ... and says nothing of it, so that what the program prints stays as without a sanitizer.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  platform::sdl::Options options;
  if (!ParseArgs(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: sdl_echo [--scale N] [--aspect 4:3|1:1] "
                 "[--filter sharp|nearest] [--shots DIR] [--present surface|texture]\n");
    return 2;
  }
  platform::InstallMachine(std::make_unique<platform::Machine>(
      platform::sdl::MakeBackend(options), platform::MachineOptions{}, platform::Script{}));
  int status = 0;
  try {
    status = Run();
  } catch (const platform::RunEnded& end) {
    std::printf("ended\n");
    status = end.status;
  }
  platform::InstallMachine(nullptr);
  return status;
}
