// Test support for the screen, dialog and slideshow tests: a background pattern, pixel access,
// glyph cells, files in a scratch directory, and screenshots taken by scripts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/graph.h"
#include "screen/text.h"

namespace vorbalix::testing {

// A background with no pixel of colour 0 and none of the colours the tests draw with (0-19,
// 220-255), different from its neighbours, so that every stray or missing write shows.
inline uint8_t Pattern(int x, int y) {
  return static_cast<uint8_t>(20 + (x * 7 + y * 13) % 200);
}

inline void FillPattern() {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) VideoBase[y * 320 + x] = Pattern(x, y);
  }
}

inline uint8_t Pixel(int x, int y) {
  return VideoBase[y * 320 + x];
}

inline bool ScreenIsPattern() {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (Pixel(x, y) != Pattern(x, y)) return false;
    }
  }
  return true;
}

// Whether the 8x8 cell at (x, y) shows glyph `code` in `colour` on colour 0.
inline ::testing::AssertionResult CellShows(const uint8_t* screen, int x, int y, uint8_t code,
                                            uint8_t colour) {
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      const bool set = Font8x8[code * 8 + r] & (0x80 >> k);
      const uint8_t got = screen[(y + r) * 320 + x + k];
      if (got != (set ? colour : 0)) {
        return ::testing::AssertionFailure()
               << "glyph " << int(code) << " at " << x << "," << y << ": pixel " << k << "," << r
               << " is " << int(got) << ", want " << int(set ? colour : 0);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult CellShows(int x, int y, uint8_t code, uint8_t colour) {
  return CellShows(VideoBase, x, y, code, colour);
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// Runs a test inside a fresh scratch directory, the current directory of the game's files.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        std::filesystem::temp_directory_path() / ("vorbalix-" + std::to_string(::getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// The pixels of a raw screenshot that a script's "shot NAME" wrote (64,000 bytes, then the
// palette); empty when there is none.
inline std::vector<uint8_t> ShotPixels(const std::string& name) {
  std::vector<uint8_t> raw = ReadFile(name);
  if (raw.size() < 64000) return {};
  raw.resize(64000);
  return raw;
}

}  // namespace vorbalix::testing
