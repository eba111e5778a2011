// What a run leaves behind: PNG and raw screenshots, the sound log and the WAV file.
#include "platform/outputs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

// Writes screenshots, sound logs, WAV and text files into a temporary directory and reads them
// back to check their bytes. Screen supplies a known picture and palette, and ReadBytes and
// ReadText fetch the result. Failures are provoked with a missing directory, a file-size limit and
// a full device. They check that a writer reports failure and removes a partial file only if it
// created that file.
std::string TempPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "outputs_test";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// A file that cannot be opened gives an empty vector, so tests check the size before they index
// into it.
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
    // Seven does not divide the width of 320, so rows begin with different indices: row 1 starts
    // at 5. A picture read with a wrong row length would not match.
    for (int i = 0; i < kScreenBytes; ++i) frame[i] = static_cast<uint8_t>(i % 7);
    const uint8_t entries[7][3] = {{0, 0, 0},    {63, 42, 1}, {32, 16, 15}, {21, 62, 2},
                                   {63, 63, 63}, {0, 0, 63},  {10, 20, 30}};
    // Components run from 0 to 63. Entries from 7 on stay black and are not used by the frame.
    for (int e = 0; e < 7; ++e) {
      for (int c = 0; c < 3; ++c) palette[e * 3 + c] = entries[e][c];
    }
  }
};

// Widens 6 bits to 8 by repeating the top two bits at the bottom, so that full scale stays full
// scale: 63 gives 252 | 3 = 255, and 42 gives 168 | 2 = 170. A plain shift would stop at 252.
uint8_t To8Bits(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

TEST(Outputs, PngScreenshotIsTheScreenThroughThePalette) {
  const Screen screen;
  const std::string path = TempPath("screen.png");
  ASSERT_TRUE(WriteScreenshot(path, screen.frame.data(), screen.palette.data()));
  png_image image{};
  // libpng's simplified reader refuses an image whose version field is not set.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. libpng then converts the pixels to three bytes each.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(To8Bits(42), 170);
  EXPECT_EQ(To8Bits(63), 255);
  // The first seven pixels use the seven palette entries once each, 321 lies in the second row
  // with index 6, and the last one shows that the picture is complete.
  for (const int pixel : {0, 1, 2, 3, 4, 5, 6, 321, 64'000 - 1}) {
    const uint8_t index = screen.frame[pixel];
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(rgb[pixel * 3 + c], To8Bits(screen.palette[index * 3 + c])) << pixel << " " << c;
    }
  }
  // Worked out by hand, so that a mistake in To8Bits cannot hide: pixel 1 has green 42, giving
  // 170, and pixel 2 has red 32, giving 128 | 2 = 130.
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
}

// Writes beyond `bytes` fail with EFBIG while this lives (the file-size limit of the process).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ kills the process. Only when it is ignored does the write return an error
    // that the writer can handle.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, while the signal is still ignored, and the handler after it.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(Outputs, FailedWriteRemovesOnlyAFileItMade) {
  const Screen screen;
  std::vector<SoundEvent> log;
  // Tone and silence alternate, so each entry is a real change and the log is longer than the 64
  // bytes allowed below.
  for (uint64_t i = 0; i < 100; ++i) log.push_back({i * 1000, i % 2 == 0 ? 440u : 0u});
  const struct {
    const char* name;
    std::function<bool(const std::string&)> write;
  } writers[] = {
      {"png",
       [&](const std::string& p) {
         return WriteScreenshot(p, screen.frame.data(), screen.palette.data());
       }},
      {"raw",
       [&](const std::string& p) {
         return WriteScreenshot(p, screen.frame.data(), screen.palette.data());
       }},
      {"log", [&](const std::string& p) { return WriteSoundLog(p, log); }},
      {"wav", [&](const std::string& p) { return WriteWav(p, log, 100'000, false, 100); }},
      {"txt", [&](const std::string& p) { return WriteTextFile(p, std::string(1000, 'k')); }},
  };
  namespace fs = std::filesystem;
  for (const auto& w : writers) {
    const std::string made = TempPath(std::string("made.") + w.name);
    const std::string there = TempPath(std::string("there.") + w.name);
    // A file left by an earlier run would count as one that was already there, and the writer
    // would rightly keep it.
    fs::remove(made);
    std::ofstream(there) << "kept";
    {
      // The limit holds for the whole process, so it lives only in this block, around the two
      // writes.
      const FileSizeLimit limit(64);
      EXPECT_FALSE(w.write(made)) << w.name;
      EXPECT_FALSE(w.write(there)) << w.name;
    }
    EXPECT_FALSE(fs::exists(made)) << w.name << ": a failed file of its own is removed";
    EXPECT_TRUE(fs::exists(there)) << w.name << ": a file that was there stays";
    // A private copy of /dev/full: every write fails with "no space".
    const std::string device = TempPath(std::string("full.") + w.name);
    // mknod fails if the name exists, and the device check would then be skipped without a word.
    fs::remove(device);
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) continue;  // not root
    EXPECT_FALSE(w.write(device)) << w.name;
    EXPECT_TRUE(fs::is_character_file(device)) << w.name << ": the device node stays";
    fs::remove(device);
  }
}

TEST(Outputs, SoundLogHasVirtualMillisecondsAndPitch) {
  const std::string path = TempPath("sound.log");
  ASSERT_TRUE(WriteSoundLog(
      path, {{0, 440}, {1500, 0}, {2'000'000, 1000}, {2'000'001, 0}, {2'000'010, 19}}));
  EXPECT_EQ(ReadText(path), "0 440\n1.5 0\n2000 1000\n2000.001 0\n2000.01 19\n");
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
  // fit an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Outputs, WavIs48KilohertzMono16BitOfTheWholeRun) {
  const std::string path = TempPath("sound.wav");
  ASSERT_TRUE(WriteWav(path, {{100'000, 1000}, {200'000, 0}}, 300'000, /*raw_square=*/true, 100));
  const std::vector<uint8_t> b = ReadBytes(path);
  // The file covers the run of 300 ms, not just the tone: 0.3 × 48,000 = 14,400 samples of two
  // bytes after a header of 44.
  ASSERT_EQ(b.size(), 44u + 2 * 14'400);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  // Two 16-bit fields are read at once: the format is in the low half and the channel count in the
  // high half. The bit depth below is likewise the high half of its word.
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
      // Zero serves as "not found yet", which works because the tone starts well after sample 0.
      if (first == 0) first = i;
      last = i;
    }
  }
  // The tone runs from 100 to 200 ms, so it starts at sample 4,800 and its last sample is the one
  // before 9,600.
  EXPECT_EQ(first, 4'800u);
  EXPECT_EQ(last, 9'599u);
}

}  // namespace
}  // namespace platform
