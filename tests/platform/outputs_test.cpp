// What a run leaves behind: PNG and raw screenshots, the sound log and the WAV file.
#include "platform/outputs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string TempPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "outputs_test";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

struct Screen {
  std::vector<uint8_t> frame = std::vector<uint8_t>(kScreenBytes);
  std::array<uint8_t, kPaletteBytes> palette{};
  Screen() {
    for (int i = 0; i < kScreenBytes; ++i) frame[i] = static_cast<uint8_t>(i % 7);
    const uint8_t entries[7][3] = {{0, 0, 0},    {63, 42, 1}, {32, 16, 15}, {21, 62, 2},
                                   {63, 63, 63}, {0, 0, 63},  {10, 20, 30}};
    for (int e = 0; e < 7; ++e) {
      for (int c = 0; c < 3; ++c) palette[e * 3 + c] = entries[e][c];
    }
  }
};

uint8_t To8Bits(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

TEST(Outputs, PngScreenshotIsTheScreenThroughThePalette) {
  const Screen screen;
  const std::string path = TempPath("screen.png");
  ASSERT_TRUE(WriteScreenshot(path, screen.frame.data(), screen.palette.data()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(To8Bits(42), 170);
  EXPECT_EQ(To8Bits(63), 255);
  for (const int pixel : {0, 1, 2, 3, 4, 5, 6, 321, 64'000 - 1}) {
    const uint8_t index = screen.frame[pixel];
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(rgb[pixel * 3 + c], To8Bits(screen.palette[index * 3 + c])) << pixel << " " << c;
    }
  }
  EXPECT_EQ(rgb[1 * 3 + 1], 170);
  EXPECT_EQ(rgb[2 * 3 + 0], 130);
}

TEST(Outputs, RawScreenshotIsIndicesThenPalette) {
  const Screen screen;
  const std::string path = TempPath("screen.raw");
  ASSERT_TRUE(WriteScreenshot(path, screen.frame.data(), screen.palette.data()));
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 64'768u);
  EXPECT_TRUE(std::equal(screen.frame.begin(), screen.frame.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(screen.palette.begin(), screen.palette.end(), bytes.begin() + 64'000));
}

TEST(Outputs, UnwritablePathsFail) {
  const Screen screen;
  for (const char* path : {"/nonexistent-dir/a.png", "/nonexistent-dir/a.raw"}) {
    EXPECT_FALSE(WriteScreenshot(path, screen.frame.data(), screen.palette.data())) << path;
  }
  EXPECT_FALSE(WriteSoundLog("/nonexistent-dir/log", {}));
  EXPECT_FALSE(WriteWav("/nonexistent-dir/a.wav", {}, 1000, false, 100));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(WriteSoundLog("/dev/full", {{0, 440}}));
  }
}

TEST(Outputs, SoundLogHasVirtualMillisecondsAndPitch) {
  const std::string path = TempPath("sound.log");
  ASSERT_TRUE(WriteSoundLog(
      path, {{0, 440}, {1500, 0}, {2'000'000, 1000}, {2'000'001, 0}, {2'000'010, 19}}));
  EXPECT_EQ(ReadText(path), "0 440\n1.5 0\n2000 1000\n2000.001 0\n2000.01 19\n");
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Outputs, WavIs48KilohertzMono16BitOfTheWholeRun) {
  const std::string path = TempPath("sound.wav");
  ASSERT_TRUE(WriteWav(path, {{100'000, 1000}, {200'000, 0}}, 300'000, /*raw_square=*/true, 100));
  const std::vector<uint8_t> b = ReadBytes(path);
  ASSERT_EQ(b.size(), 44u + 2 * 14'400);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 20) & 0xFFFF, 1u);  // PCM
  EXPECT_EQ(Le32(b, 20) >> 16, 1u);     // mono
  EXPECT_EQ(Le32(b, 24), 48'000u);      // rate
  EXPECT_EQ(Le32(b, 32) >> 16, 16u);    // bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 2u * 14'400);
  size_t first = 0, last = 0;
  for (size_t i = 0; i < 14'400; ++i) {
    const auto sample = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    if (sample != 0) {
      if (first == 0) first = i;
      last = i;
    }
  }
  EXPECT_EQ(first, 4'800u);
  EXPECT_EQ(last, 9'599u);
}

}  // namespace
}  // namespace platform
