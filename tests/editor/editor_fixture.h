// Test support for the editor: a scratch directory, the game's state reset, and in-process runs
// of the editor on the headless machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "game/program_state.h"
#include "headless_test.h"
#include "mazesrc/levelfile.h"
#include "scratch_files.h"
#include "screen/text.h"
#include "state/maze.h"

namespace vorbalix::testing {

namespace fs = std::filesystem;

class EditorTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetProgramState();
    dir_ = ScratchDir(std::string("editor_") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { ResetProgramState(); }

  static std::string Packed(const std::vector<mazesrc::Maze>& mazes) {
    std::string bytes;
    for (const mazesrc::Maze& m : mazes) {
      const mazesrc::Record r = mazesrc::PackRecord(m);
      bytes.append(r.begin(), r.end());
    }
    return bytes;
  }

  // Runs the editor on `dir_` (sources in dir_/mazes) with `script` until the script is done,
  // or with `leaves`, until the player leaves the editor.
  void RunEditorScript(const char* script, bool leaves = false) {
    StartWithScript(script);
    editor::Places places;
    places.game_dir = dir_;
    places.folder = dir_ / "mazes";
    EXPECT_EQ(RunToEnd([&] { editor::RunEditor(places); }), !leaves) << script;
  }

  // Whether the screen shows `text` at (x, y) in `color`: printing it there changes nothing.
  static bool ShowsText(int16_t x, int16_t y, uint8_t color, const char* text) {
    uint8_t* screen = platform::FrameBuffer();
    const std::vector<uint8_t> before(screen, screen + platform::kScreenBytes);
    Print(x, y, color, color, text);
    const bool same = std::equal(before.begin(), before.end(), screen);
    std::copy(before.begin(), before.end(), screen);
    return same;
  }

  // Whether the border of the cell is drawn all round in `color`.
  static bool CellFramed(int row, int col, uint8_t color) {
    const uint8_t* screen = platform::FrameBuffer();
    const int x = col * 13 + 10, y = row * 11 + 12;
    for (int k = 0; k <= 12; ++k) {
      if (screen[y * 320 + x + k] != color || screen[(y + 10) * 320 + x + k] != color) return false;
    }
    for (int k = 0; k <= 10; ++k) {
      if (screen[(y + k) * 320 + x] != color || screen[(y + k) * 320 + x + 12] != color)
        return false;
    }
    return true;
  }

  fs::path dir_;
};

}  // namespace vorbalix::testing
