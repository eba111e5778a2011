// Test support for the game's play: a fresh game state, a scratch directory, picture and level
// files, screen regions, and a backend through which an automatic player presses keys.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/entry.h"
#include "game/frame.h"
#include "game/program_state.h"
#include "headless_test.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "test_pictures.h"

namespace vorbalix::testing {

namespace keys {
constexpr platform::Keystroke kUp{0x48, 0};
constexpr platform::Keystroke kDown{0x50, 0};
constexpr platform::Keystroke kLeft{0x4B, 0};
constexpr platform::Keystroke kRight{0x4D, 0};
constexpr platform::Keystroke kSpace{0x39, 0x20};
constexpr platform::Keystroke kEsc{0x01, 0x1B};
constexpr platform::Keystroke kEnter{0x1C, 0x0D};
constexpr platform::Keystroke kF1{0x3B, 0};
constexpr platform::Keystroke kF2{0x3C, 0};
constexpr platform::Keystroke kF3{0x3D, 0};
constexpr platform::Keystroke kPause{0x19, 'p'};
constexpr platform::Keystroke kSound{0x1F, 's'};

inline platform::Keystroke ForDir(uint8_t dir) {
  switch (dir) {
    case DIR_UP:
      return kUp;
    case DIR_LEFT:
      return kLeft;
    case DIR_RIGHT:
      return kRight;
    default:
      return kDown;
  }
}
}  // namespace keys

// Runs a test in a directory of its own, so the game's plain file names touch nothing else.
class ScratchDir {
 public:
  ScratchDir() {
    old_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vorbalix-play-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

inline void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return out;
  int c = 0;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

// A 320x200 PCX picture of one colour, with a palette in which every entry is (r, g, b).
inline std::vector<uint8_t> SolidPcx(uint8_t color, uint8_t r = 40, uint8_t g = 40,
                                     uint8_t b = 40) {
  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) {
    palette.insert(palette.end(), {static_cast<uint8_t>(r << 2), static_cast<uint8_t>(g << 2),
                                   static_cast<uint8_t>(b << 2)});
  }
  return SolidPcxOf(color, palette);
}

// A level record: a maze of 391 cells and six tunnel values.
inline std::vector<uint8_t> LevelRecord(const std::array<uint8_t, kCells>& maze,
                                        const std::array<int16_t, 6>& ports = {}) {
  std::vector<uint8_t> out(maze.begin(), maze.end());
  for (int16_t v : ports) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

// The built-in maze with only the dots in `keep` (cell indices) left; the others empty.
inline std::array<uint8_t, kCells> MazeWithDots(const std::vector<int>& keep) {
  std::array<uint8_t, kCells> maze = kBuiltInMaze;
  for (int n = 0; n < kCells; ++n) {
    if (maze[n] == CELL_DOT) maze[n] = CELL_EMPTY;
  }
  for (int n : keep) maze[n] = CELL_DOT;
  return maze;
}

constexpr int Cell(int row, int col) {
  return row * kCols + col;
}

// A rectangle of the frame buffer, row by row.
inline std::vector<uint8_t> Region(int x, int y, int w, int h) {
  std::vector<uint8_t> out;
  for (int r = y; r < y + h; ++r) {
    for (int c = x; c < x + w; ++c) out.push_back(VideoBase[r * 320 + c]);
  }
  return out;
}

inline void PutRegion(int x, int y, int w, int h, const std::vector<uint8_t>& pixels) {
  size_t i = 0;
  for (int r = y; r < y + h; ++r) {
    for (int c = x; c < x + w; ++c) VideoBase[r * 320 + c] = pixels[i++];
  }
}

// What `text` printed at (x, y) in one colour looks like over a region of w x h, drawn on the
// screen for a moment and taken back.
inline std::vector<uint8_t> PrintedText(int x, int y, int w, int h, uint8_t color,
                                        const char* text) {
  const std::vector<uint8_t> saved = Region(x, y, w, h);
  Print(static_cast<int16_t>(x), static_cast<int16_t>(y), color, color, text);
  std::vector<uint8_t> out = Region(x, y, w, h);
  PutRegion(x, y, w, h, saved);
  return out;
}

// What sprite `n` drawn at (y, x) looks like.
inline std::vector<uint8_t> SpritePixels(int y, int x, uint8_t n, uint8_t mirror = FLIP_NONE) {
  const std::vector<uint8_t> saved = Region(x, y, kSpriteWidth, kSpriteHeight);
  DrawSprite(static_cast<int16_t>(y), static_cast<int16_t>(x), n, mirror);
  std::vector<uint8_t> out = Region(x, y, kSpriteWidth, kSpriteHeight);
  PutRegion(x, y, kSpriteWidth, kSpriteHeight, saved);
  return out;
}

// A wait of the game as the backend sees it.
struct WaitInfo {
  uint64_t from_us;
  uint64_t until_us;
  bool stop_on_key;
  uint32_t tone_hz;
};

// A frame's pause: Tempo milliseconds with the speaker silent.
inline bool IsFramePause(const WaitInfo& w) {
  return !w.stop_on_key && w.tone_hz == 0 && Party.Tempo > 0 &&
         w.until_us - w.from_us == static_cast<uint64_t>(Party.Tempo) * 1000;
}

// A headless backend that lets a hook look at the game in every wait and press keys.
// When the game waits for a key with none to come, the input hook may press one (and let time
// pass first); when it presses none, the run ends as on the headless platform.
class PlayerBackend final : public platform::Backend {
 public:
  using Hook = std::function<void(platform::Machine&, const WaitInfo&)>;
  using InputHook = std::function<void(platform::Machine&)>;
  PlayerBackend(Hook hook, InputHook input) : hook_(std::move(hook)), input_(std::move(input)) {}
  uint64_t Wait(platform::Machine& machine, uint64_t until_us, bool stop_on_key) override {
    if (hook_) hook_(machine, {machine.now_us(), until_us, stop_on_key, machine.tone_hz()});
    return until_us;
  }
  uint64_t WaitForInput(platform::Machine& machine) override {
    const size_t before = machine.key_count();
    if (input_) input_(machine);
    if (machine.key_count() == before) throw platform::RunEnded{0};
    return machine.now_us();
  }

 private:
  Hook hook_;
  InputHook input_;
};

inline void InstallPlayer(PlayerBackend::Hook hook, PlayerBackend::InputHook input = {},
                          const platform::MachineOptions& options = {},
                          platform::Script script = {}) {
  platform::InstallMachine(std::make_unique<platform::Machine>(
      std::make_unique<PlayerBackend>(std::move(hook), std::move(input)), options,
      std::move(script)));
}

// The direction of the first step of a shortest way for the hero from his cell to a cell for
// which `goal` holds, through cells `open` lets him enter; DIR_NONE when there is none.
inline uint8_t FirstStep(const std::function<bool(int, int)>& goal,
                         const std::function<bool(int, int)>& open) {
  const int start_row = GetRow(Man.Y);
  const int start_col = GetCol(Man.X);
  std::array<uint8_t, kCells> first{};
  std::array<bool, kCells> seen{};
  std::deque<int> queue;
  if (start_row < 0 || start_row >= kRows || start_col < 0 || start_col >= kCols) return DIR_NONE;
  seen[Cell(start_row, start_col)] = true;
  queue.push_back(Cell(start_row, start_col));
  while (!queue.empty()) {
    const int n = queue.front();
    queue.pop_front();
    const int row = n / kCols;
    const int col = n % kCols;
    if (n != Cell(start_row, start_col) && goal(row, col)) return first[n];
    for (uint8_t d = DIR_UP; d <= DIR_DOWN; ++d) {
      int16_t dx = 0;
      int16_t dy = 0;
      Deltas(d, &dx, &dy);
      const int r = row + dy;
      const int c = col + dx;
      if (r < 0 || r >= kRows || c < 0 || c >= kCols || seen[Cell(r, c)]) continue;
      if (GetKnot(static_cast<int16_t>(r), static_cast<int16_t>(c)) == KNOT_WALL) continue;
      if (!open(r, c)) continue;
      seen[Cell(r, c)] = true;
      first[Cell(r, c)] = n == Cell(start_row, start_col) ? d : first[n];
      queue.push_back(Cell(r, c));
    }
  }
  return DIR_NONE;
}

inline bool HeroAligned() {
  return (Man.X - 10) % 13 == 0 && (Man.Y - 12) % 11 == 0;
}

// The cells a monster out in the maze covers.
inline bool MonsterNear(int row, int col, int reach) {
  for (const Object& m : Chap) {
    if (m.Dir == DIR_NONE) continue;
    const int mr = GetRow(m.Y);
    const int mc = GetCol(m.X);
    if (std::abs(mr - row) + std::abs(mc - col) <= reach) return true;
  }
  return false;
}

// An automatic player: it reads the game's records to decide and acts only by pressing keys,
// once per frame, when the hero stands on a cell and may turn.
class AutoPlayer {
 public:
  enum class Goal : uint8_t {
    kDots,      // eat dots, keep away from monsters, leave pills and items alone
    kPillHunt,  // eat dots until two monsters are out, then a pill, then the frightened monsters
    kCaught,    // run into the monsters
  };
  explicit AutoPlayer(Goal goal) : goal_(goal) {}

  // Called in every wait of the game; acts in the frames' pauses.
  void OnWait(platform::Machine& machine, const WaitInfo& w) {
    if (!IsFramePause(w)) return;
    ++frames_;
    if (on_frame) on_frame(machine);
    if (enabled) Decide(machine);
  }
  int frames() const { return frames_; }

  std::function<void(platform::Machine&)> on_frame;  // looks at each frame before the decision
  bool enabled = true;
  int monsters_before_pill = 2;

 private:
  static bool Item(int row, int col) {
    const uint8_t code = Level[Cell(row, col)];
    return code == CELL_PILL || (code >= CELL_FRUIT_FIRST && code <= CELL_RELEASE);
  }
  static bool HuntingNear(int row, int col) {
    return Party.Hunting != 0 && MonsterNear(row, col, 1);
  }
  static bool Dot(int row, int col) { return Level[Cell(row, col)] == CELL_DOT; }

  uint8_t SafeDots() const {
    const uint8_t d =
        FirstStep(Dot, [](int r, int c) { return !Item(r, c) && !HuntingNear(r, c); });
    return d != DIR_NONE ? d : FirstStep(Dot, [](int r, int c) { return !Item(r, c); });
  }

  uint8_t Choose() const {
    const auto anywhere = [](int, int) { return true; };
    switch (goal_) {
      case Goal::kDots:
        return SafeDots();
      case Goal::kPillHunt:
        if (Party.Hunting == 0) {
          return FirstStep([](int r, int c) { return ScaredAt(r, c); }, anywhere);
        }
        if (Party.ActiveMonsters >= monsters_before_pill) {
          return FirstStep([](int r, int c) { return Level[Cell(r, c)] == CELL_PILL; },
                           [](int r, int c) { return !HuntingNear(r, c); });
        }
        return SafeDots();
      case Goal::kCaught:
        if (Party.ActiveMonsters == 0) {
          return FirstStep([](int r, int c) { return r == 5 && c == 11; }, anywhere);
        }
        return FirstStep([](int r, int c) { return MonsterNear(r, c, 0); }, anywhere);
    }
    return DIR_NONE;
  }

  static bool ScaredAt(int row, int col) {
    for (const Object& m : Chap) {
      if (m.Dir != DIR_NONE && m.Sprite == SPR_SCARED && GetRow(m.Y) == row && GetCol(m.X) == col) {
        return true;
      }
    }
    return false;
  }

  void Decide(platform::Machine& machine) const {
    if (Party.InTunnel != 0 || !(HeroAligned() || Man.Dir == DIR_NONE)) return;
    const uint8_t d = Choose();
    if (d != DIR_NONE && d != Man.Dir) machine.PushKey(keys::ForDir(d));
  }

  Goal goal_;
  int frames_ = 0;
};

// The game state of a fresh run of the program with no data files in use, at the start of a
// new game: the built-in maze (Levels 1), Tempo 18, the sound on, three lives.
inline void ResetPlayState(uint32_t seed = 12345) {
  ResetProgramState();
  Levels = 1;
  Party.Tempo = 18;
  Party.SoundOn = 1;
  NewGameSetup();
  SeedRandom(seed);
}

// A fresh headless machine in the graphics mode and a fresh game state for each test.
class PlayTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetPlayState();
    platform::SetMode(platform::kModeGraphics);
  }
  void TearDown() override { ResetPlayState(); }

  // Replaces the machine by one with a player's hooks, in the graphics mode.
  static void StartPlayer(PlayerBackend::Hook hook, PlayerBackend::InputHook input = {},
                          const platform::MachineOptions& options = {}) {
    InstallPlayer(std::move(hook), std::move(input), options);
    platform::SetMode(platform::kModeGraphics);
  }

  ScratchDir scratch_;
};

}  // namespace vorbalix::testing
