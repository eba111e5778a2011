// Test support for the drawing tests: a fresh machine, the built-in maze and pictures, a clean
// game state, and screen helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "headless_test.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"

namespace vorbalix::testing {

class DrawTest : public HeadlessTest {
 public:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetSprites();
    std::memcpy(Level, kBuiltInMaze.data(), kCells);
    std::memcpy(Table, kDefaultPalette, sizeof Table);
    std::memcpy(Colors, kBuiltInColors, sizeof Colors);
    Party = PartyRecord{};
    Party.SoundOn = 1;
    BonusScore = 0;
    Man = Object{};
    for (Object& m : Chap) m = Object{};
    FillScreen(0);
  }

  static void FillScreen(uint8_t color) { std::memset(VideoBase, color, platform::kScreenBytes); }
  static uint8_t Pixel(int x, int y) { return VideoBase[y * platform::kScreenWidth + x]; }

  // The pixel (row r, column c) of a sprite as the store holds it.
  static uint8_t SpritePixel(int sprite, int r, int c) {
    return Sprites[sprite][r * kSpriteWidth + c];
  }

  // Draws every cell of the grid as the maze screen does, without the status line.
  static void DrawCells() {
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        uint8_t mirror = 0;
        const uint8_t s = GetIndex(Level[row * kCols + col], &mirror);
        DrawSprite(GetRowCoord(static_cast<uint8_t>(row)), GetColCoord(static_cast<uint8_t>(col)),
                   s, mirror);
      }
    }
  }

  // True when the 13x11 box at (x, y) shows the sprite exactly, unmirrored.
  static ::testing::AssertionResult ShowsSprite(int x, int y, int sprite) {
    for (int r = 0; r < kSpriteHeight; ++r) {
      for (int c = 0; c < kSpriteWidth; ++c) {
        if (Pixel(x + c, y + r) != SpritePixel(sprite, r, c)) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x + c << ", " << y + r << ") is " << int{Pixel(x + c, y + r)}
                 << ", sprite " << sprite << " has " << int{SpritePixel(sprite, r, c)};
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

}  // namespace vorbalix::testing
