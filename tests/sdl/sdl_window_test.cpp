// The real window under Xvfb: keys sent with xdotool, the picture read back with xwd, F12 files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/colors.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_video.h"
#include "scaler_reference.h"

extern char** environ;

// In a sanitizer build: the system's D-Bus library, which SDL loads, keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace platform::sdl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// A child process that this test started; it is ended (by its pid) when the test is done.
class Child {
 public:
  // Starts `args`; `out_fd`/`err_fd` replace its stdout and stderr when not -1, `keep_fd` stays
  // open in it.
  bool Start(const std::vector<std::string>& args, int out_fd = -1, int err_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // The exit status, or -1 if it has not ended within `timeout`.
  int WaitExit(std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() > until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  void Signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }

  pid_t pid() const { return pid_; }

  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (WaitExit(std::chrono::milliseconds(3000)) < 0 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// Reads lines from a pipe with a deadline.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool Next(std::string* line, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      const size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        *line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// Runs a shell command on the test's display and returns its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  pclose(pipe);
  return out;
}

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::string Show(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A window's pixels from an xwd dump (ZPixmap, 24 or 32 bits per pixel, true colour).
struct Capture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) |
         uint32_t{static_cast<uint8_t>(s[at + 3])};
}

int Shift(uint32_t mask) {
  return mask == 0 ? 0 : __builtin_ctz(mask);
}

bool ParseXwd(const std::string& data, Capture* capture) {
  if (data.size() < 100) return false;
  const uint32_t header_size = Be32(data, 0);
  const uint32_t width = Be32(data, 16), height = Be32(data, 20);
  const uint32_t byte_order = Be32(data, 28), bits_per_pixel = Be32(data, 44);
  const uint32_t bytes_per_line = Be32(data, 48);
  const uint32_t masks[3] = {Be32(data, 56), Be32(data, 60), Be32(data, 64)};
  const uint32_t colours = Be32(data, 76);
  const size_t start = header_size + size_t{colours} * 12;
  if ((bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 || height == 0 ||
      data.size() < start + size_t{bytes_per_line} * height)
    return false;
  capture->width = static_cast<int>(width);
  capture->height = static_cast<int>(height);
  capture->pixels.resize(size_t{width} * height);
  const size_t bytes = bits_per_pixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = start + size_t{y} * bytes_per_line + x * bytes;
      uint32_t p = 0;
      for (size_t k = 0; k < bytes; ++k) {
        const uint32_t b = static_cast<uint8_t>(data[at + k]);
        p |= byte_order == 0 ? b << (8 * k) : b << (8 * (bytes - 1 - k));
      }
      Rgb& c = capture->pixels[size_t{y} * width + x];
      c.r = static_cast<uint8_t>((p & masks[0]) >> Shift(masks[0]));
      c.g = static_cast<uint8_t>((p & masks[1]) >> Shift(masks[1]));
      c.b = static_cast<uint8_t>((p & masks[2]) >> Shift(masks[2]));
    }
  }
  return true;
}

bool ReadPng(const fs::path& path, Capture* capture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  capture->width = static_cast<int>(image.width);
  capture->height = static_cast<int>(image.height);
  capture->pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < capture->pixels.size(); ++i)
    capture->pixels[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  return true;
}

// What sdl_echo draws: colour 1 top left, 2 top right, 3 bottom, 4 in rows 190-199.
constexpr Rgb kRed{255, 0, 0}, kCyan{0, 255, 255}, kGreen{0, 170, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 85}, kBlack{0, 0, 0};

struct Probe {
  int x, y;  // screen pixel
  Rgb colour;
};

// Checks screen pixels (taken at their centres) in a capture of the whole window.
void ExpectPicture(const Capture& window, Aspect aspect, Filter filter, Rgb top_left) {
  const PictureLayout layout = LayoutPicture(window.width, window.height, aspect, filter);
  const Probe probes[] = {
      {80, 50, top_left},  {240, 50, kGreen}, {160, 150, kBlue}, {40, 196, kYellow},
      {280, 196, kYellow}, {300, 185, kBlue}, {10, 5, top_left}, {310, 95, kGreen},
  };
  for (const Probe& p : probes) {
    const int x = layout.dst.x + (2 * p.x + 1) * layout.dst.w / (2 * kScreenWidth);
    const int y = layout.dst.y + (2 * p.y + 1) * layout.dst.h / (2 * kScreenHeight);
    EXPECT_EQ(Show(window.At(x, y)), Show(p.colour))
        << "screen " << p.x << "," << p.y << " at window " << x << "," << y;
  }
  if (layout.dst.y > 0) {
    EXPECT_EQ(Show(window.At(window.width / 2, 0)), Show(kBlack)) << "border above";
  }
}

// Every pixel of a capture of the whole window against the slow reference of what sdl_echo
// shows with `blocks` blocks drawn (and colour 1 turned cyan).
void ExpectWholeWindow(const Capture& window, int blocks, bool cyan, Aspect aspect, Filter filter) {
  uint8_t palette[kPaletteBytes] = {};
  std::memcpy(palette, kEchoPalette, sizeof kEchoPalette);
  if (cyan) palette[3] = 0, palette[4] = 63, palette[5] = 63;
  uint32_t argb[256];
  PaletteToPixels(palette, kArgbPixels, argb);
  std::vector<uint8_t> frame(kScreenBytes);
  DrawEchoPattern(frame.data(), blocks);
  const std::vector<uint32_t> want =
      ReferencePicture(frame.data(), argb, window.width, window.height, aspect, filter);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const uint32_t w = want[static_cast<size_t>(y) * window.width + x];
      const Rgb got = window.At(x, y);
      const Rgb expected{static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                         static_cast<uint8_t>(w)};
      if (std::abs(got.r - expected.r) <= 2 && std::abs(got.g - expected.g) <= 2 &&
          std::abs(got.b - expected.b) <= 2)
        continue;
      if (wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + Show(got) + ", expected " +
                Show(expected);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels unlike the reference, the first at " << first;
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindOnPath("Xvfb").empty()) {
      GTEST_SKIP() << "Xvfb is not installed: the window smoke test needs it (Debian: xvfb)";
    }
    for (const char* tool : {"xdotool", "xwd"}) {
      ASSERT_FALSE(FindOnPath(tool).empty()) << tool
                                             << " is not installed (Debian: xdotool, "
                                                "x11-apps)";
    }
    StartXvfb();
    shots_ = fs::temp_directory_path() / ("vorbalix-sdl-test-" + std::to_string(getpid()));
    fs::remove_all(shots_);
    fs::create_directories(shots_);
  }

  void TearDown() override {
    echo_.reset();
    if (out_fd_ >= 0) close(out_fd_);
    xvfb_.reset();
    if (!shots_.empty()) fs::remove_all(shots_);
  }

  // Starts Xvfb on a display number of its own choosing and points DISPLAY at it.
  void StartXvfb() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int null_fd = open("/dev/null", O_WRONLY);
    xvfb_ = std::make_unique<Child>();
    ASSERT_TRUE(xvfb_->Start({FindOnPath("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen",
                              "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                             null_fd, null_fd));
    close(fds[1]);
    close(null_fd);
    LineReader reader(fds[0]);
    std::string number;
    const bool got = reader.Next(&number, std::chrono::seconds(20));
    close(fds[0]);
    ASSERT_TRUE(got) << "Xvfb did not report its display";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    // Windows named in Latin letters that xdotool reads whatever the runner's locale (under
    // C.UTF-8, which X11 knows no charset for, it cannot read a window's WM_NAME).
    setenv("LC_ALL", "C", 1);
  }

  void StartEcho(const std::vector<std::string>& extra, int err_fd = -1) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<std::string> args = {SDL_ECHO_EXE, "--shots", shots_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    echo_ = std::make_unique<Child>();
    ASSERT_TRUE(echo_->Start(args, fds[1], err_fd));
    close(fds[1]);
    out_fd_ = fds[0];
    reader_ = std::make_unique<LineReader>(out_fd_);
    std::string line;
    ASSERT_TRUE(reader_->Next(&line, std::chrono::seconds(30))) << "sdl_echo did not start";
    ASSERT_EQ(line, "ready");
    window_ = Shell("xdotool search --sync --name '^Vorbalix$' 2>/dev/null | head -n 1");
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty()) << "no window named Vorbalix";
    Shell("xdotool windowfocus " + window_);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  void Keys(const std::string& keys) { Shell("xdotool key --delay 80 " + keys); }

  std::vector<std::string> Lines(size_t count) {
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < count && reader_->Next(&line, std::chrono::seconds(10)))
      lines.push_back(line);
    return lines;
  }

  Capture Window() {
    Capture capture;
    const std::string dump = Shell("xwd -silent -id " + window_);
    EXPECT_TRUE(ParseXwd(dump, &capture))
        << "cannot read the xwd dump (" << dump.size() << " bytes)";
    return capture;
  }

  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> echo_;
  int out_fd_ = -1;
  std::unique_ptr<LineReader> reader_;
  std::string window_;
  fs::path shots_;
};

struct Echo {
  std::string code;  // "SSCC"
  int scroll = -1, full = -1;
  long long at_ms = -1;
};

Echo ParseEcho(const std::string& line) {
  Echo e;
  char code[8] = {};
  if (std::sscanf(line.c_str(), "key %4s scroll %d full %d at %lld", code, &e.scroll, &e.full,
                  &e.at_ms) == 4)
    e.code = code;
  return e;
}

TEST_F(SdlWindowTest, KeysPictureScreenshotsAndLayout) {
  StartEcho({"--scale", "2"});
  Capture window = Window();
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 480);
  ExpectPicture(window, Aspect::k4x3, Filter::kSharp, kRed);

  Keys("Left Up Return a ctrl+c alt+x KP_Left F12 Scroll_Lock b F12 alt+Return c alt+shift d");
  const bool russian = !FindOnPath("setxkbmap").empty();
  if (russian) {
    // The player's desktop switched to a Russian layout: the key right of L types "ж".
    Shell("setxkbmap -layout ru");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys("Cyrillic_zhe Cyrillic_ZHE");
    Shell("setxkbmap -layout us");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Keys("Escape");

  struct Expected {
    const char* key;
    const char* code;
    int scroll, full;
  };
  std::vector<Expected> expected = {
      {"Left", "4B00", 0, 0},
      {"Up", "4800", 0, 0},
      {"Return", "1C0D", 0, 0},
      {"a", "1E61", 0, 0},
      {"Ctrl+C", "2E03", 0, 0},
      {"Alt+X", "2D00", 0, 0},
      {"keypad 4, Num Lock off", "4B00", 0, 0},
      {"b after Scroll Lock", "3062", 1, 0},
      {"c after Alt+Enter", "2E63", 1, 1},
      {"d after Alt+Shift", "2064", 0, 1},
  };
  if (russian) {
    expected.push_back({"ж", "00A6", 0, 1});
    expected.push_back({"Ж", "0086", 0, 1});
  }
  expected.push_back({"Esc", "011B", 0, 1});
  const std::vector<std::string> lines = Lines(expected.size() + 1);
  ASSERT_GE(lines.size(), expected.size());
  long long last_ms = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Echo echo = ParseEcho(lines[i]);
    EXPECT_EQ(echo.code, expected[i].code) << expected[i].key << ": " << lines[i];
    EXPECT_EQ(echo.scroll, expected[i].scroll) << expected[i].key << ": " << lines[i];
    EXPECT_EQ(echo.full, expected[i].full) << expected[i].key << ": " << lines[i];
    // Virtual time runs with the wall clock while the program waits for keys.
    EXPECT_GE(echo.at_ms, last_ms) << lines[i];
    last_ms = echo.at_ms;
  }
  EXPECT_GE(ParseEcho(lines[expected.size() - 2]).at_ms - ParseEcho(lines[0]).at_ms, 500)
      << "keys sent over a second arrived within half a second of virtual time";
  EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);

  // F12 twice: two files with the exact screen, before colour 1 changed.
  for (const char* name : {"vorbalix000.png", "vorbalix001.png"}) {
    Capture shot;
    ASSERT_TRUE(ReadPng(shots_ / name, &shot)) << name;
    ASSERT_EQ(shot.width, kScreenWidth);
    ASSERT_EQ(shot.height, kScreenHeight);
    EXPECT_EQ(Show(shot.At(0, 0)), Show(kRed));
    EXPECT_EQ(Show(shot.At(160, 99)), Show(kGreen));
    EXPECT_EQ(Show(shot.At(159, 100)), Show(kBlue));
    EXPECT_EQ(Show(shot.At(319, 199)), Show(kYellow));
  }
  EXPECT_FALSE(fs::exists(shots_ / "vorbalix002.png"));
}

// F12 never writes through a name that is taken: a link planted there (pointing out of the
// directory, at nothing) is passed over, as is a file; where the shot went shows in the title
// for two seconds and on stderr.
TEST_F(SdlWindowTest, ScreenshotTakesAFreeNameAndSaysWhere) {
  fs::create_symlink(shots_ / "escaped.png", shots_ / "vorbalix000.png");
  { std::ofstream(shots_ / "vorbalix001.png") << "mine"; }
  const fs::path err = shots_ / "err.txt";
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err_fd, 0);
  StartEcho({"--scale", "1"}, err_fd);
  close(err_fd);
  Keys("F12");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string title = Shell("xdotool getwindowname " + window_);
  EXPECT_EQ(title, "Vorbalix: screenshot vorbalix002.png\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  title = Shell("xdotool getwindowname " + window_);
  EXPECT_EQ(title, "Vorbalix\n") << "the title's message stays";
  Keys("Escape");
  EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);

  EXPECT_FALSE(fs::exists(shots_ / "escaped.png")) << "the planted link was followed";
  EXPECT_TRUE(fs::is_symlink(shots_ / "vorbalix000.png"));
  std::ifstream mine(shots_ / "vorbalix001.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  Capture shot;
  ASSERT_TRUE(ReadPng(shots_ / "vorbalix002.png", &shot));
  EXPECT_EQ(Show(shot.At(0, 0)), Show(kRed));
  std::ifstream in(err);
  const std::string said{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(said.find("vorbalix: screenshot " + (shots_ / "vorbalix002.png").string() + "\n"),
            std::string::npos)
      << said;
}

struct Tick {
  int frame = -1;
  long long at_ms = -1;
};

// The window loses the focus to the desktop: the machine stops (no frame, no virtual time, the
// picture stands) and goes on where it was when the focus comes back, unless the setting is off.
TEST_F(SdlWindowTest, FocusOutFreezesTheScreenAndTheTimers) {
  const std::string root_info = Shell("xwininfo -root");
  const size_t id_at = root_info.find("Window id: ");
  ASSERT_NE(id_at, std::string::npos) << root_info;
  const std::string root =
      root_info.substr(id_at + 11, root_info.find(' ', id_at + 11) - id_at - 11);
  for (const bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause-when-away yes" : "pause-when-away no");
    StartEcho({"--scale", "1", "--ticker", "on", "--pause-when-away", pause ? "yes" : "no"});
    // The last tick line within `ms` of wall time.
    const auto last_tick = [&](int ms) {
      Tick tick;
      std::string line;
      const auto until = Clock::now() + std::chrono::milliseconds(ms);
      while (Clock::now() < until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (!reader_->Next(&line, left)) break;
        Tick t;
        if (std::sscanf(line.c_str(), "tick %d at %lld", &t.frame, &t.at_ms) == 2) tick = t;
      }
      return tick;
    };
    const Tick running = last_tick(500);
    ASSERT_GE(running.frame, 0) << "no ticks before the focus went";
    Shell("xdotool windowfocus " + root);
    const Tick settling = last_tick(600);  // the desktop tells the window, the machine stops
    const Capture before = Window();
    const Tick away = last_tick(1500);
    const Capture after = Window();
    if (pause) {
      EXPECT_EQ(away.frame, -1) << "frames went on while away, up to " << away.frame;
      EXPECT_TRUE(before.pixels == after.pixels) << "the picture moved while away";
    } else {
      EXPECT_GT(away.frame, settling.frame + 40) << "without the setting the game goes on";
    }
    Shell("xdotool windowfocus " + window_);
    const Tick back = last_tick(400);
    ASSERT_GE(back.frame, 0) << "no ticks after the focus came back";
    if (pause) {
      const Tick& last = settling.frame >= 0 ? settling : running;
      // Virtual time went on from where it stood: the frames since then took their own time.
      EXPECT_LT(back.at_ms - last.at_ms, (back.frame - last.frame) * 20 + 100);
      EXPECT_GE(back.at_ms - last.at_ms, (back.frame - last.frame) * 20);
    }
    Keys("Escape Escape");
    EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);
    echo_.reset();
    close(out_fd_);
    out_fd_ = -1;
  }
}

// Alt+Enter on and off on a display without a window manager, where the window never really
// goes fullscreen (nothing is there to make it so): back in the window, the whole picture is
// shown at the window's size, not the top left of a picture laid out for the whole screen.
TEST_F(SdlWindowTest, AltEnterOnAndOffWithoutAWindowManagerShowsTheWholePicture) {
  StartEcho({"--scale", "2"});
  Keys("alt+Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Keys("alt+Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Keys("a");
  const std::vector<std::string> lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ParseEcho(lines[0]).full, 0) << lines[0];
  const Capture window = Window();
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 480);
  ExpectWholeWindow(window, 0, false, Aspect::k4x3, Filter::kSharp);
  Keys("Escape");
  EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);
}

// 'c' changes a palette entry and nothing else: the window shows it at the next wait.
TEST_F(SdlWindowTest, PaletteChangeReachesTheWindow) {
  StartEcho({"--scale", "2", "--aspect", "1:1", "--filter", "nearest"});
  Capture window = Window();
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 400);
  ExpectPicture(window, Aspect::k1x1, Filter::kNearest, kRed);
  Keys("c");
  ASSERT_EQ(Lines(1).size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  window = Window();
  ExpectPicture(window, Aspect::k1x1, Filter::kNearest, kCyan);
}

TEST_F(SdlWindowTest, ResizedWindowCentresThePicture) {
  StartEcho({"--scale", "1"});
  // xwd reads only what lies on the screen.
  Shell("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ + " 900 500");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Capture window = Window();
  ASSERT_EQ(window.width, 900);
  ASSERT_EQ(window.height, 500);
  ExpectPicture(window, Aspect::k4x3, Filter::kSharp, kRed);
  ExpectWholeWindow(window, 0, false, Aspect::k4x3, Filter::kSharp);
  EXPECT_EQ(Show(window.At(5, 250)), Show(kBlack)) << "border left of the picture";
  EXPECT_EQ(Show(window.At(894, 250)), Show(kBlack)) << "border right of the picture";
}

// The window's pixels, whole, after the first present, after small changes (only the changed
// bands are redrawn and sent) and after a palette change; on the window's own pixels and through
// a renderer's texture (what HiDPI desktops and Wayland use).
TEST_F(SdlWindowTest, WindowMatchesTheReferenceThroughPartialUpdates) {
  struct Case {
    const char* present;
    std::vector<std::string> args;
    Aspect aspect;
    Filter filter;
  };
  const Case cases[] = {
      {"", {"--scale", "3"}, Aspect::k4x3, Filter::kSharp},
      {"texture", {"--scale", "3"}, Aspect::k4x3, Filter::kSharp},
      {"",
       {"--scale", "2", "--aspect", "1:1", "--filter", "nearest"},
       Aspect::k1x1,
       Filter::kNearest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("present ") + (*c.present ? c.present : "surface") + ", " +
                 c.args.back());
    std::vector<std::string> args = c.args;
    if (*c.present) {
      args.insert(args.end(), {"--present", c.present});
      // SDL's own renderer: Mesa's software OpenGL, unloaded at exit, leaves blocks the leak
      // checker of a sanitizer build cannot attribute.
      setenv("SDL_RENDER_DRIVER", "software", 1);
    }
    StartEcho(args);
    unsetenv("SDL_RENDER_DRIVER");
    ExpectWholeWindow(Window(), 0, false, c.aspect, c.filter);
    Keys("m m");
    ASSERT_EQ(Lines(2).size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectWholeWindow(Window(), 2, false, c.aspect, c.filter);
    Keys("c m");
    ASSERT_EQ(Lines(2).size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectWholeWindow(Window(), 3, true, c.aspect, c.filter);
    Keys("Escape");
    EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);
    echo_.reset();
    close(out_fd_);
    out_fd_ = -1;
  }
}

// SIGTERM (as Ctrl+C gives SIGINT) ends the run through its normal exit path.
TEST_F(SdlWindowTest, StopRequestEndsTheRun) {
  StartEcho({"--scale", "1"});
  echo_->Signal(SIGTERM);
  const std::vector<std::string> lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ended");
  EXPECT_EQ(echo_->WaitExit(std::chrono::seconds(10)), 0);
}

// No display to show a window on: the graphics mode is refused after one line saying why.
TEST(SdlNoDisplay, RefusesTheGraphicsModeWithOneLine) {
  const char* environments[] = {
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
      "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:64999",
  };
  for (const char* environment : environments) {
    const std::string out =
        Shell(std::string(environment) + " SDL_AUDIODRIVER=dummy " + SDL_ECHO_EXE + " 2>&1");
    EXPECT_NE(out.find("vorbalix: no display"), std::string::npos) << environment << ":\n" << out;
    EXPECT_NE(out.find("no graphics\n"), std::string::npos) << environment << ":\n" << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << environment << ":\n" << out;
  }
}

// The program itself: no game without a display, and a failure is not reported as success.
TEST(SdlNoDisplay, ProgramEndsWithStatusOneAndTheReason) {
  const fs::path home =
      fs::temp_directory_path() / ("vorbalix-nodisplay-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string command =
      "cd '" + home.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" +
      home.string() + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_AUDIODRIVER=dummy '" +
      VORBALIX_EXE "' --dir game 2>err.txt; echo $?";
  const std::string status = Shell(command);
  std::ifstream in(home / "err.txt");
  const std::string err{std::istreambuf_iterator<char>(in), {}};
  fs::remove_all(home);
  EXPECT_EQ(status, "1\n") << err;
  EXPECT_EQ(err, "vorbalix: no display (DISPLAY is not set): the game needs a graphical desktop\n");
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The game's own loop in this process: frames of 18 ms with a changed picture each, then an idle
// wait. Frames keep the wall clock's pace, and waiting costs next to no processor time.
TEST_F(SdlWindowTest, WaitsKeepTheWallClockAndSleep) {
  Options options;
  options.scale = 1;
  InstallMachine(std::make_unique<Machine>(MakeBackend(options), MachineOptions{}, Script{}));
  SetMode(kModeGraphics);
  ASSERT_EQ(GetMode(), kModeGraphics);
  uint8_t palette[kPaletteBytes];
  for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  SetPalette(palette);
  Delay(200);

  constexpr int kFrames = 250;
  const auto start = Clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int i = frame % 5; i < kScreenBytes; i += 5)
      FrameBuffer()[i] = static_cast<uint8_t>(frame);
    Delay(18);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The clock is measured from when the wait before returned, which may have been late.
  EXPECT_GT(seconds, kFrames * 0.018 - 0.020);
  EXPECT_LT(seconds, kFrames * 0.018 + 0.080) << "frames took longer than their 18 ms";

  const double cpu_before = CpuSeconds();
  const auto idle_start = Clock::now();
  Delay(1500);
  const double idle = std::chrono::duration<double>(Clock::now() - idle_start).count();
  const double cpu = (CpuSeconds() - cpu_before) / idle;
  EXPECT_LT(cpu, 0.05) << "an idle wait must sleep, not spin";
  headless::Start();
}

}  // namespace
}  // namespace platform::sdl

namespace platform::sdl {
namespace {

// The keystrokes waiting in the machine's buffer, as "[SSCC]" each.
std::string TakeKeys() {
  std::string keys;
  while (TheMachine().key_count() > 0) {
    const Keystroke k = ReadKey();
    char item[16];
    std::snprintf(item, sizeof item, "[%02X%02X]", k.scan, k.chr);
    keys += item;
  }
  return keys;
}

// A gamepad plugged in while the game runs: SDL's virtual joystick stands in for the device.
TEST_F(SdlWindowTest, VirtualGamepadPluggedInGivesKeystrokes) {
  Options options;
  options.scale = 1;
  InstallMachine(std::make_unique<Machine>(MakeBackend(options), MachineOptions{}, Script{}));
  SetMode(kModeGraphics);
  ASSERT_EQ(GetMode(), kModeGraphics);
  Delay(100);
  // SDL passes a gamepad's events only to a program whose window has the focus.
  std::string id = Shell("xdotool search --sync --name '^Vorbalix$' 2>/dev/null | head -n 1");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  ASSERT_FALSE(id.empty());
  Shell("xdotool windowfocus --sync " + id);
  Delay(300);

  const auto plug = [] {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    EXPECT_NE(stick, nullptr) << SDL_GetError();
    Delay(50);
    return std::make_pair(index, stick);
  };
  const auto press = [](SDL_Joystick* stick, SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(stick, button, 1);
    Delay(40);
    SDL_JoystickSetVirtualButton(stick, button, 0);
    Delay(40);
  };
  const auto tilt = [](SDL_Joystick* stick, SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(stick, axis, value);
    Delay(40);
  };

  auto [index, stick] = plug();
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(TakeKeys(), "") << "plugging in gives no key";
  for (SDL_GameControllerButton b :
       {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
    press(stick, b);
  EXPECT_EQ(TakeKeys(), "[1C0D][011B][3920][1970][3B00][4800][4D00]");

  // The stick held left for a while is one keystroke; back through the middle and down is one.
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Delay(600);
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTX, -31000);
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTY, 3000);
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  tilt(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_EQ(TakeKeys(), "[4B00][5000]");

  // Unplugged and plugged in again: it still works.
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  Delay(50);
  auto [again, stick2] = plug();
  ASSERT_NE(stick2, nullptr);
  press(stick2, SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(TakeKeys(), "[011B]");
  SDL_JoystickClose(stick2);
  SDL_JoystickDetachVirtual(again);
  headless::Start();
}

}  // namespace
}  // namespace platform::sdl

namespace platform::sdl {
namespace {

// The names and contents of the files in `dir`.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// The id of the window named Vorbalix, once it is there (empty after `timeout`).
std::string WaitForWindow(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    // By its class: the title changes (a screenshot, the pause).
    std::string id = Shell("xdotool search --classname '^vorbalix$' 2>/dev/null | head -n 1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// The display goes away under a running game, by the window being killed or by the display
// server dying: the program closes its files and ends within a second with status 1.
TEST_F(SdlWindowTest, LostDisplayEndsTheGameAtOnceWithStatusOne) {
  for (const bool kill_server : {false, true}) {
    SCOPED_TRACE(kill_server ? "the display server killed" : "xdotool windowkill");
    const fs::path home = shots_ / (kill_server ? "server" : "window");
    fs::create_directories(home);
    const int err_fd = open((home / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err_fd, 0);
    Child game;
    ASSERT_TRUE(game.Start({"/bin/sh", "-c",
                            "cd '" + home.string() + "' && exec env HOME='" + home.string() +
                                "' XDG_CONFIG_HOME= XDG_DATA_HOME= '" VORBALIX_EXE "'"},
                           -1, err_fd));
    close(err_fd);
    const std::string id = WaitForWindow(std::chrono::seconds(20));
    ASSERT_FALSE(id.empty()) << "the game's window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // into the title show
    const fs::path game_dir = home / ".local/share/vorbalix";
    const auto before = Files(game_dir);
    ASSERT_TRUE(before.count("top.dat") == 1 && before.count("games.dat") == 1);

    if (kill_server) {
      xvfb_->Signal(SIGKILL);
    } else {
      Shell("xdotool windowkill " + id);
    }
    const auto killed = Clock::now();
    const int status = game.WaitExit(std::chrono::milliseconds(3000));
    const double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
    std::ifstream in(home / "err.txt");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(status, 1) << err;
    EXPECT_LT(seconds, 1.0);
    EXPECT_NE(err.find("vorbalix: the connection to the display was lost\n"), std::string::npos)
        << err;
    EXPECT_TRUE(Files(game_dir) == before) << "the game's files changed";
  }
}

// Processor time that a process and all its threads have used, from /proc (in clock ticks of
// 10 ms, which is why the test below waits long enough for a tick to matter).
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), {}};
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  // After the command name: field 3 is the state, 14 and 15 the user and system time.
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The real program waiting in its menu: the game thread sleeps between frames and the silent
// sound device's thread sleeps too, so the whole process costs next to no processor time (a
// sound thread writing silence, as before, cost about 0.8% of a core).
TEST_F(SdlWindowTest, WaitingMenuCostsNextToNoProcessorTime) {
  const fs::path home = shots_ / "idle";
  fs::create_directories(home);
  Child game;
  ASSERT_TRUE(game.Start({"/bin/sh", "-c",
                          "cd '" + home.string() + "' && exec env HOME='" + home.string() +
                              "' XDG_CONFIG_HOME= XDG_DATA_HOME= '" VORBALIX_EXE "'"}));
  const std::string id = WaitForWindow(std::chrono::seconds(20));
  ASSERT_FALSE(id.empty()) << "the game's window did not appear";
  Shell("xdotool windowfocus " + id);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Shell("xdotool key Return");  // from the title show to the menu
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  const double cpu_before = ProcessCpuSeconds(game.pid());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const double cpu = ProcessCpuSeconds(game.pid()) - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_GE(cpu_before, 0) << "the game ended";
  EXPECT_LT(cpu / wall, 0.005) << cpu << " s of processor time in " << wall << " s of waiting";
}

// The pause shows nothing on the picture (it is the game's own); the window's title says it, in
// Russian under a UTF-8 locale and in Latin letters under one that cannot show them.
TEST_F(SdlWindowTest, PauseIsShownInTheTitle) {
  const struct {
    const char* lang;
    const char* paused;
  } cases[] = {{"C.UTF-8", "Vorbalix — Пауза"}, {"C", "Vorbalix - Pause"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const fs::path home = shots_ / (std::string("pause-") + c.lang);
    fs::create_directories(home);
    Child game;
    ASSERT_TRUE(game.Start({"/bin/sh", "-c",
                            "cd '" + home.string() + "' && exec env HOME='" + home.string() +
                                "' LANG=" + c.lang +
                                " LC_ALL= XDG_CONFIG_HOME= XDG_DATA_HOME= '" VORBALIX_EXE "'"}));
    const std::string id = WaitForWindow(std::chrono::seconds(20));
    ASSERT_FALSE(id.empty()) << "the game's window did not appear";
    Shell("xdotool windowfocus " + id);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Shell("xdotool key --delay 300 Return Return");  // the menu, then a game
    const auto title = [&] {
      return Shell("LC_ALL=C.UTF-8 xprop -id " + id + " -notype _NET_WM_NAME");
    };
    const auto title_is = [&](const std::string& want) {
      for (int i = 0; i < 20; ++i) {
        if (title() == "_NET_WM_NAME = \"" + want + "\"\n") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
    };
    // Keys typed during the level's count-down are dropped: P until the game takes it.
    bool paused = false;
    for (int i = 0; i < 20 && !paused; ++i) {
      Shell("xdotool key p");
      paused = title_is(c.paused);
    }
    EXPECT_TRUE(paused) << "the title never said so: " << title();
    Shell("xdotool key Left");
    EXPECT_TRUE(title_is("Vorbalix")) << title();
  }
}

}  // namespace
}  // namespace platform::sdl

namespace platform::sdl {
namespace {

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// However small the player drags it, the window holds one picture: 320x240 at 4:3, 320x200 at 1:1.
TEST_F(SdlWindowTest, WindowIsNeverSmallerThanOnePicture) {
  struct Case {
    Aspect aspect;
    int min_w, min_h;
  };
  for (const Case& c : {Case{Aspect::k4x3, 320, 240}, Case{Aspect::k1x1, 320, 200}}) {
    Options options;
    options.scale = 2;
    options.aspect = c.aspect;
    InstallMachine(std::make_unique<Machine>(MakeBackend(options), MachineOptions{}, Script{}));
    SetMode(kModeGraphics);
    ASSERT_EQ(GetMode(), kModeGraphics);
    Delay(50);
    SDL_Window* window = TheWindow();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(window, &w, &h);
    EXPECT_EQ(w, c.min_w);
    EXPECT_EQ(h, c.min_h);
    SDL_SetWindowSize(window, 100, 60);
    Delay(50);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, c.min_w);
    EXPECT_EQ(h, c.min_h);
    headless::Start();
  }
}

}  // namespace
}  // namespace platform::sdl

namespace platform::sdl {
namespace {

// The program itself: Alt+Enter, then the window is closed; the next start is fullscreen, from
// the settings file in the player's config directory. (Without a window manager the window's
// size does not change: its fullscreen state shows in what it keeps on exit.)
TEST_F(SdlWindowTest, FullscreenIsRememberedForTheNextRun) {
  const fs::path home = shots_ / "home";
  fs::create_directories(home);
  const fs::path settings = home / "config" / "vorbalix" / "vorbalix.conf";
  // In a sanitizer build: the system's D-Bus library, which SDL loads, keeps a buffer to the end.
  std::ofstream(home / "lsan.supp") << "leak:libdbus-1.so\n";
  const std::string command =
      "cd '" + home.string() + "' && exec env HOME='" + home.string() + "' XDG_CONFIG_HOME='" +
      (home / "config").string() + "' XDG_DATA_HOME= LSAN_OPTIONS=suppressions='" +
      (home / "lsan.supp").string() + "':print_suppressions=0 '" VORBALIX_EXE "'";
  // Runs the game, Alt+Enter if asked, closes it; returns the settings file it left.
  const auto run = [&](bool toggle) {
    Child game;
    EXPECT_TRUE(game.Start({"/bin/sh", "-c", command}));
    const std::string id = WaitForWindow(std::chrono::seconds(20));
    EXPECT_FALSE(id.empty()) << "the game's window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shell("xdotool windowfocus --sync " + id);
    if (toggle) Shell("xdotool key --window " + id + " alt+Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitExit(std::chrono::seconds(10)), 0);
    std::ifstream in(settings);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  std::string text = run(true);
  EXPECT_NE(text.find("\nfullscreen = yes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nwindow = 640x480\n"), std::string::npos) << "the largest that fits\n"
                                                                  << text;
  EXPECT_NE(text.find("\n# Play with a gamepad"), std::string::npos) << "the comments stay";
  // Started fullscreen from the file and closed as it was: still fullscreen.
  text = run(false);
  EXPECT_NE(text.find("\nfullscreen = yes\n"), std::string::npos) << text;
  // Alt+Enter back to a window: the window's own size is kept, not the screen's.
  text = run(true);
  EXPECT_NE(text.find("\nfullscreen = no\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nwindow = 640x480\n"), std::string::npos) << text;
}

// A replay watched in the window reaches the very screen its headless play ends on.
TEST_F(SdlWindowTest, WatchedReplayEndsOnTheScreenOfItsHeadlessPlay) {
  const fs::path home = shots_ / "watch";
  fs::create_directories(home);
  std::ofstream(home / "lsan.supp") << "leak:libdbus-1.so\n";
  std::ofstream(home / "play.txt") << "seed 5\ndate 2027-01-03\n@100 Enter\n@300 Enter\n"
                                      "+3500 Left\n+1200 Up\n+900 Esc\n+300 Enter\n+800 Enter\n";
  const std::string in_home = "cd '" + home.string() + "' && ";
  const std::string env = "env HOME='" + home.string() +
                          "' XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy "
                          "LSAN_OPTIONS=suppressions='" +
                          (home / "lsan.supp").string() +
                          "':print_suppressions=0 '" VORBALIX_EXE "' ";
  ASSERT_EQ(std::system((in_home + env + "--headless --script play.txt").c_str()), 0);
  const fs::path kept = home / ".local/share/vorbalix/replays";
  ASSERT_TRUE(fs::is_directory(kept));
  const fs::path replay = fs::directory_iterator(kept)->path();
  // The headless play of the replay as a plain script, in a fresh game directory of its own.
  const fs::path fresh = home / "fresh";
  fs::create_directories(fresh);
  ASSERT_EQ(std::system(("cd '" + fresh.string() + "' && env HOME='" + fresh.string() +
                         "' XDG_DATA_HOME= XDG_CONFIG_HOME= '" VORBALIX_EXE
                         "' --headless --no-replays --script '" +
                         replay.string() + "' --screenshot ../headless.raw")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((in_home + "timeout -k 5 60 " + env + "--watch '" + replay.string() +
                         "' --scale 1 --screenshot watched.raw")
                            .c_str()),
            0);
  const auto read = [&](const char* name) {
    std::ifstream in(home / name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string headless = read("headless.raw");
  EXPECT_EQ(headless.size(), size_t{kScreenBytes + kPaletteBytes});
  EXPECT_TRUE(read("watched.raw") == headless) << "the watched replay ended elsewhere";
}

}  // namespace
}  // namespace platform::sdl
