// Test support for the records: a fresh directory per test, files as bytes, keys, small pictures.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "game/program_state.h"
#include "headless_test.h"
#include "platform/files.h"
#include "records/datafiles.h"
#include "records/safefiles.h"
#include "records/savedgames.h"
#include "records/scores.h"
#include "screen/text.h"
#include "screens/gamelist.h"
#include "screens/scoretable.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "test_pictures.h"

namespace vorbalix::testing {

using Bytes = std::vector<uint8_t>;

inline platform::MachineOptions OnDate(uint8_t day, uint8_t month, uint16_t year) {
  platform::MachineOptions options;
  options.date = {day, month, year};
  return options;
}

// Each test runs in a directory of its own with the game's state as at program start.
class RecordsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    platform::headless::Start(OnDate(5, 3, 2001));
    old_dir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "vorbalix-records-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    ResetState();
  }

  void TearDown() override {
    CloseFiles();
    OnWritePoint = nullptr;
    platform::FileOpener = platform::OpenFileOnDisk;
    platform::FileSyncer = fsync;
    std::filesystem::current_path(old_dir_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // The state as at program start, with the entry's Tempo and sound.
  static void ResetState() {
    ResetProgramState();
    Party.Tempo = 18;
    Party.SoundOn = 1;
  }

  static void WriteBytes(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  static Bytes ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Empties the test's directory (for the next case of a table).
  static void ClearDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
  }

  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // n bytes counting up from `first`, so that every offset can be told apart.
  static Bytes Counting(size_t n, uint8_t first = 0) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
  }

  static Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(from + count));
  }

  // Keystrokes into the machine's keyboard buffer (15 at most at a time).
  static void Keys(std::initializer_list<platform::Keystroke> keys) {
    for (const platform::Keystroke& key : keys) ASSERT_TRUE(machine().PushKey(key));
  }
  static constexpr platform::Keystroke kUp{0x48, 0};
  static constexpr platform::Keystroke kDown{0x50, 0};
  static constexpr platform::Keystroke kLeft{0x4B, 0};
  static constexpr platform::Keystroke kEnter{0x1C, 0x0D};
  static constexpr platform::Keystroke kEsc{0x01, 0x1B};
  static constexpr platform::Keystroke kBackspace{0x0E, 0x08};
  static constexpr platform::Keystroke Char(uint8_t c) { return {0, c}; }

  // A 320x200 PCX of one colour, in runs, with a 0x0C palette; `paint` may change pixels first.
  static void WritePicture(const std::string& name, uint8_t color = 7,
                           const std::function<void(Bytes&)>& paint = {}) {
    Bytes pixels(platform::kScreenBytes, color);
    if (paint) paint(pixels);
    Bytes palette;
    for (int k = 0; k < 768; ++k) palette.push_back(static_cast<uint8_t>(k * 4 % 256));
    const Bytes file = PcxOf(pixels, palette);
    WriteBytes(name, file);
  }

  // True when the screen already shows `text` at (x, y) in these colours: printing it again
  // changes no pixel (glyph cells are opaque).
  static bool ShowsText(int16_t x, int16_t y, uint8_t color1, uint8_t color2, const char* text) {
    uint8_t* screen = platform::FrameBuffer();
    const Bytes before(screen, screen + platform::kScreenBytes);
    Print(x, y, color1, color2, text);
    const bool same = std::equal(before.begin(), before.end(), screen);
    std::copy(before.begin(), before.end(), screen);
    return same;
  }

  // Runs `body` in a child process; returns its exit status, or 128 + the signal that ended it.
  static int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  // Stops the process with SIGKILL when the writing of the files reaches `point`.
  static void KillAt(WritePoint point) {
    static WritePoint target;
    target = point;
    OnWritePoint = [](WritePoint reached) {
      if (reached == target) raise(SIGKILL);
    };
  }

  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

}  // namespace vorbalix::testing
