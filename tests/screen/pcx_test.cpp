// Tests of the PCX reader (runs, scan lines, palette markers, failures, hostile files), the
// palette Table and palette.dat.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "headless_test.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen_support.h"

namespace vorbalix {
namespace {

using testing::FillPattern;
using testing::Pattern;
using testing::Pixel;

struct Picture {
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0, bytes_per_line = 0;
  std::vector<uint8_t> data;  // the encoded pixels
  int marker = -1;            // -1: no palette tail at all
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
};

void PutWord(std::vector<uint8_t>& out, int offset, int value) {
  out[offset] = static_cast<uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint8_t> FileBytes(const Picture& p) {
  std::vector<uint8_t> out(128 + p.data.size(), 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  PutWord(out, 4, p.x_min);
  PutWord(out, 6, p.y_min);
  PutWord(out, 8, p.x_max);
  PutWord(out, 10, p.y_max);
  out[65] = 1;
  PutWord(out, 66, p.bytes_per_line);
  std::copy(p.data.begin(), p.data.end(), out.begin() + 128);
  if (p.marker >= 0) {
    out.push_back(static_cast<uint8_t>(p.marker));
    out.insert(out.end(), p.palette.begin(), p.palette.end());
  }
  return out;
}

// Run-length encoding in runs of up to `longest` (at most 63); bytes 0xC0 and above always go
// as runs.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int longest = 63) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size();) {
    size_t n = 1;
    while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < size_t(longest)) ++n;
    if (n == 1 && pixels[i] < 0xC0) {
      out.push_back(pixels[i]);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | n));
      out.push_back(pixels[i]);
    }
    i += n;
  }
  return out;
}

// Encodes each scan line of `width` pixels on its own, as the usual writers do.
std::vector<uint8_t> EncodeByLine(const std::vector<uint8_t>& pixels, int width) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size(); i += width) {
    const std::vector<uint8_t> line(pixels.begin() + i, pixels.begin() + i + width);
    const std::vector<uint8_t> packed = Encode(line);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

class Pcx : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    std::memcpy(Table, kDefaultPalette, sizeof Table);
    FillPattern();
  }

  uint8_t Show(const Picture& p, const char* name = "picture.dat") {
    testing::WriteFile(name, FileBytes(p));
    return ReadPCX(name);
  }

  // Every pixel of the window (x0, y0, width, height) shows `pixels` row by row; the rest of
  // the screen keeps the background.
  static void ExpectWindow(int x0, int y0, int width, int height,
                           const std::vector<uint8_t>& pixels) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool in = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height;
        const uint8_t want = in ? pixels[(y - y0) * width + (x - x0)] : Pattern(x, y);
        ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
      }
    }
  }

  testing::ScratchDir scratch_;
};

std::vector<uint8_t> Stripes(int width, int height) {
  std::vector<uint8_t> pixels(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<uint8_t>(x / 5 + y * 3);
  }
  return pixels;
}

TEST_F(Pcx, FullScreenPictureFillsTheScreenExactly) {
  Picture p;
  p.x_max = 319;
  p.y_max = 199;
  p.bytes_per_line = 320;
  const std::vector<uint8_t> pixels = Stripes(320, 200);
  p.data = EncodeByLine(pixels, 320);
  p.marker = 0x0C;
  for (int k = 0; k < 768; ++k) p.palette[k] = static_cast<uint8_t>(k * 7);
  ASSERT_EQ(Show(p), PCX_OK);
  ExpectWindow(0, 0, 320, 200, pixels);
  for (int k = 0; k < 768; ++k) ASSERT_EQ(Table[k], static_cast<uint8_t>(k * 7) >> 2) << k;
  EXPECT_EQ(std::memcmp(machine().display_palette(), Table, 768), 0);
}

TEST_F(Pcx, RunAcrossALineEndDrawsLikeTheSameDataSplitAtTheLine) {
  // Line 0 ends in 20 pixels of colour 9 that go on for 43 pixels into line 1.
  std::vector<uint8_t> pixels = Stripes(320, 3);
  for (int k = 300; k < 363; ++k) pixels[k] = 9;
  Picture split;
  split.x_max = 319;
  split.y_max = 2;
  split.bytes_per_line = 320;
  split.data = EncodeByLine(pixels, 320);
  Picture across = split;
  across.data = Encode(pixels);
  ASSERT_NE(across.data, split.data);
  ASSERT_EQ(Show(split), PCX_OK);
  ExpectWindow(0, 0, 320, 3, pixels);
  FillPattern();
  ASSERT_EQ(Show(across), PCX_OK);
  ExpectWindow(0, 0, 320, 3, pixels);
}

TEST_F(Pcx, RunPastTheLineIsDecodedWholeAndTheStreamGoesOn) {
  // Window 5 wide and 2 rows; scan lines of 4 bytes. Line 0 is a run of 6, line 1 four pixels.
  Picture p;
  p.x_min = 10;
  p.y_min = 20;
  p.x_max = 14;
  p.y_max = 21;
  p.bytes_per_line = 4;
  p.data = {0xC6, 5, 1, 2, 3, 4};
  ASSERT_EQ(Show(p), PCX_OK);
  ExpectWindow(10, 20, 5, 2, {5, 5, 5, 5, 5, 5, 1, 2, 3, 4});
}

TEST_F(Pcx, CountZeroRunDrawsNoPixel) {
  Picture p;
  p.x_min = 0;
  p.x_max = 3;
  p.bytes_per_line = 4;
  p.data = {0xC0, 0x55, 1, 2, 0xC1, 0xC7, 4};
  ASSERT_EQ(Show(p), PCX_OK);
  ExpectWindow(0, 0, 4, 1, {1, 2, 0xC7, 4});
}

TEST_F(Pcx, InputRefilledBetweenARunsCountAndItsValue) {
  // The first 120 data bytes end with a run's count; its value is the first byte of the refill.
  std::vector<uint8_t> pixels;
  Picture p;
  for (int k = 0; k < 119; ++k) {
    p.data.push_back(static_cast<uint8_t>(k + 1));
    pixels.push_back(static_cast<uint8_t>(k + 1));
  }
  p.data.push_back(0xC5);
  p.data.push_back(0xE0);
  p.data.push_back(7);
  for (int k = 0; k < 5; ++k) pixels.push_back(0xE0);
  pixels.push_back(7);
  p.x_max = static_cast<int>(pixels.size()) - 1;
  p.bytes_per_line = static_cast<int>(pixels.size());
  ASSERT_EQ(Show(p), PCX_OK);
  ExpectWindow(0, 0, static_cast<int>(pixels.size()), 1, pixels);
}

TEST_F(Pcx, PaletteMarkers) {
  struct Case {
    int marker;
    uint8_t red, green, blue;  // entry 1 in the file
    uint8_t want_red, want_green, want_blue;
  };
  const Case cases[] = {
      {0x0C, 252, 0, 128, 63, 0, 32},
      {0x0A, 0x7F, 0x40, 0x3F, 63, 0, 63},
  };
  for (const Case& c : cases) {
    std::memcpy(Table, kDefaultPalette, sizeof Table);
    Picture p;
    p.bytes_per_line = 1;
    p.data = {3};
    p.marker = c.marker;
    p.palette[3] = c.red;
    p.palette[4] = c.green;
    p.palette[5] = c.blue;
    ASSERT_EQ(Show(p), PCX_OK);
    EXPECT_EQ(Table[3], c.want_red);
    EXPECT_EQ(Table[4], c.want_green);
    EXPECT_EQ(Table[5], c.want_blue);
    EXPECT_EQ(Table[0], 0);
    EXPECT_EQ(std::memcmp(machine().display_palette(), Table, 768), 0);
  }
}

TEST_F(Pcx, NoMarkerKeepsThePalette) {
  for (int marker : {0x00, 0x0B, 0xFF}) {
    Picture p;
    p.bytes_per_line = 1;
    p.data = {3};
    p.marker = marker;
    p.palette.assign(768, 0x3F);
    const uint32_t version = machine().palette_version();
    ASSERT_EQ(Show(p), PCX_OK);
    EXPECT_EQ(std::memcmp(Table, kDefaultPalette, 768), 0) << marker;
    EXPECT_EQ(machine().palette_version(), version);
    EXPECT_EQ(Pixel(0, 0), 3);
  }
}

TEST_F(Pcx, FailuresLeaveScreenAndPaletteAlone) {
  const uint32_t version = machine().palette_version();
  EXPECT_EQ(ReadPCX("missing.dat"), PCX_NO_FILE);
  testing::WriteFile("empty.dat", {});
  EXPECT_EQ(ReadPCX("empty.dat"), PCX_BAD_HEADER);
  std::vector<uint8_t> short_header = FileBytes(Picture{});
  short_header.resize(127);
  testing::WriteFile("short.dat", short_header);
  EXPECT_EQ(ReadPCX("short.dat"), PCX_BAD_HEADER);
  EXPECT_TRUE(testing::ScreenIsPattern());
  EXPECT_EQ(std::memcmp(Table, kDefaultPalette, 768), 0);
  EXPECT_EQ(machine().palette_version(), version);
}

TEST_F(Pcx, WindowAcrossTheScreenEdgesDrawsWhatFits) {
  // 40 x 20 at (300, 190): 20 columns and 10 rows of it are on the screen, nothing wraps.
  Picture p;
  p.x_min = 300;
  p.y_min = 190;
  p.x_max = 339;
  p.y_max = 209;
  p.bytes_per_line = 40;
  const std::vector<uint8_t> pixels = Stripes(40, 20);
  p.data = EncodeByLine(pixels, 40);
  ASSERT_EQ(Show(p), PCX_OK);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool in = x >= 300 && y >= 190;
      ASSERT_EQ(Pixel(x, y), in ? pixels[(y - 190) * 40 + x - 300] : Pattern(x, y)) << x << y;
    }
  }
}

TEST_F(Pcx, RowsBeyondTheEightBitStartAreClippedNotWrapped) {
  // Ymin 0x0105 starts at row 5; rows from 256 on would wrap onto the top of the screen.
  Picture p;
  p.x_min = 0;
  p.x_max = 9;
  p.y_min = 0x0105;
  p.y_max = 0x0106;
  p.bytes_per_line = 1500;
  p.data = Encode(std::vector<uint8_t>(3000, 4));  // rows 5-262 of 10 pixels
  ASSERT_EQ(Show(p), PCX_OK);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(x, y), (x < 10 && y >= 5) ? 4 : Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Pcx, HugeScanLineAndShortDataDrawTheStreamSoFar) {
  Picture p;
  p.x_max = 319;
  p.y_max = 199;
  p.bytes_per_line = 65535;
  std::vector<uint8_t> pixels = Stripes(320, 200);
  pixels.resize(5000);
  p.data = Encode(pixels);
  ASSERT_EQ(Show(p), PCX_OK);
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(VideoBase[i], i < 5000 ? pixels[i] : Pattern(i % 320, i / 320)) << i;
  }
}

TEST_F(Pcx, DataEndingInsideARunKeepsWhatCameBefore) {
  Picture p;
  p.x_max = 9;
  p.bytes_per_line = 10;
  p.data = {1, 2, 3, 0xC5};
  ASSERT_EQ(Show(p), PCX_OK);
  EXPECT_EQ(Pixel(0, 0), 1);
  EXPECT_EQ(Pixel(2, 0), 3);
  EXPECT_EQ(Pixel(3, 0), Pattern(3, 0));
}

TEST_F(Pcx, ReversedWindowStaysInItsColumn) {
  // Xmin > Xmax: every byte starts a new row at Xmin, until the rows run out.
  Picture p;
  p.x_min = 100;
  p.x_max = 50;
  p.y_min = 10;
  p.y_max = 15;
  p.bytes_per_line = 3;
  p.data = Encode(std::vector<uint8_t>(18, 6));
  ASSERT_EQ(Show(p), PCX_OK);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x == 100 && y >= 10 && y <= 15) continue;
      ASSERT_EQ(Pixel(x, y), Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Pcx, FileShorterThanAPaletteIsDrawnWithTheCurrentPalette) {
  Picture p;
  p.x_max = 2;
  p.bytes_per_line = 3;
  p.data = {0x0C, 0x0C, 0x0C};  // marker bytes where no palette can follow
  ASSERT_EQ(Show(p), PCX_OK);
  EXPECT_EQ(Pixel(1, 0), 0x0C);
  EXPECT_EQ(std::memcmp(Table, kDefaultPalette, 768), 0);
}

TEST_F(Pcx, EmptyScanLinesOverTheWholeRowRangeEnd) {
  Picture p;
  p.y_min = -32768;
  p.y_max = 32767;
  p.x_max = 319;
  p.bytes_per_line = 0;
  p.data = {1, 2, 3};
  ASSERT_EQ(Show(p), PCX_OK);
  EXPECT_TRUE(testing::ScreenIsPattern());
}

TEST_F(Pcx, RandomFilesNeverFail) {
  std::mt19937 random(2024);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> file(any(0, 3000));
    for (uint8_t& b : file) b = static_cast<uint8_t>(any(0, 255));
    if (file.size() >= 128 && any(0, 1)) {
      // Headers near the edges of the screen and of the 16-bit ranges.
      const int edges[] = {-32768, -1, 0, 1, 199, 200, 255, 256, 319, 320, 32767, any(-400, 400)};
      for (int offset : {4, 6, 8, 10, 66}) PutWord(file, offset, edges[any(0, 11)]);
    }
    testing::WriteFile("random.dat", file);
    const uint8_t result = ReadPCX("random.dat");
    ASSERT_TRUE(result == PCX_OK || result == PCX_BAD_HEADER) << round;
  }
}

// The screen a file should leave, byte by byte: the decoded stream (runs past a scan line's end
// whole, to the end of the file at most) laid over the window row by row from row Ymin & 0xFF,
// what falls off the screen dropped, nothing more once the window is full.
std::vector<uint8_t> ScreenAfter(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> screen(64000);
  for (int i = 0; i < 64000; ++i) screen[i] = Pattern(i % 320, i / 320);
  if (file.size() < 128) return screen;
  const auto word = [&](int at) { return static_cast<int16_t>(file[at] | file[at + 1] << 8); };
  const int x_min = word(4), y_min = word(6), x_max = word(8), y_max = word(10);
  const int bytes_per_line = static_cast<uint16_t>(word(66));
  int x = x_min, y = y_min & 0xFF;
  bool full = false;
  const auto put = [&](uint8_t b) {
    if (!full && x > x_max) {
      x = x_min;
      full = ++y > y_max;
    }
    if (full) return;
    if (x >= 0 && x < 320 && y >= 0 && y < 200) screen[y * 320 + x] = b;
    ++x;
  };
  size_t at = 128;
  for (int scan = y_min; scan <= y_max; ++scan) {
    for (int decoded = 0; decoded < bytes_per_line;) {
      if (at == file.size()) return screen;
      uint8_t b = file[at++];
      int count = 1;
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        if (at == file.size()) return screen;
        b = file[at++];
      }
      for (int k = 0; k < count; ++k) put(b);
      decoded += count;
    }
  }
  return screen;
}

TEST_F(Pcx, RandomFilesDrawTheirStreamOverTheWindow) {
  std::mt19937 random(77);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int edges[] = {-32768, -300, -1, 0, 1, 5, 199, 200, 255, 256, 319, 320, 32767};
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> file(128 + any(0, round % 4 == 0 ? 70000 : 4000));
    // Long runs, single bytes and counts of zero, as pictures and damaged files hold them.
    for (size_t i = 128; i < file.size(); ++i)
      file[i] = static_cast<uint8_t>(any(0, 2) == 0 ? any(0xC0, 0xFF) : any(0, 255));
    const auto pick = [&] { return any(0, 2) == 0 ? any(-400, 400) : edges[any(0, 12)]; };
    for (int offset : {4, 6, 8, 10}) PutWord(file, offset, pick());
    PutWord(file, 66, any(0, 1) ? any(0, 700) : pick() & 0xFFFF);
    if (any(0, 1)) {
      // A palette at the end, of either kind.
      file.push_back(any(0, 1) ? 0x0C : 0x0A);
      for (int k = 0; k < 768; ++k) file.push_back(static_cast<uint8_t>(any(0, 255)));
    }
    // Shown twice under one name rewritten every round: first on another screen and palette,
    // then again on the pattern, from what the first showing left to remember.
    testing::WriteFile("random.dat", file);
    std::memset(VideoBase, 0xEE, 64000);
    std::memset(Table, 0x11, sizeof Table);
    ASSERT_EQ(ReadPCX("random.dat"), PCX_OK) << round;
    std::vector<uint8_t> palette(Table, Table + sizeof Table);
    if (palette == std::vector<uint8_t>(sizeof Table, 0x11))
      palette.assign(kDefaultPalette, kDefaultPalette + sizeof Table);
    FillPattern();
    std::memcpy(Table, kDefaultPalette, sizeof Table);
    ASSERT_EQ(ReadPCX("random.dat"), PCX_OK) << round;
    const std::vector<uint8_t> want = ScreenAfter(file);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(VideoBase[i], want[i]) << round << " at " << i;
    EXPECT_EQ(std::vector<uint8_t>(Table, Table + sizeof Table), palette) << round;
  }
}

TEST_F(Pcx, AFileRewrittenToTheSameSizeShowsItsNewPicture) {
  Picture p;
  p.x_max = 39;
  p.y_max = 19;
  p.bytes_per_line = 40;
  p.data = EncodeByLine(Stripes(40, 20), 40);
  const std::vector<uint8_t> first = FileBytes(p);
  std::vector<uint8_t> second = first;
  for (size_t i = 128; i < second.size(); ++i) second[i] ^= second[i] < 0xC0 ? 1 : 0;
  const std::vector<const std::vector<uint8_t>*> order = {&first, &second, &first, &second};
  for (const std::vector<uint8_t>* file : order) {
    testing::WriteFile("picture.dat", *file);
    FillPattern();
    ASSERT_EQ(ReadPCX("picture.dat"), PCX_OK);
    const std::vector<uint8_t> want = ScreenAfter(*file);
    for (int i = 0; i < 64000; ++i)
      ASSERT_EQ(VideoBase[i], want[i]) << (file == &first ? "first" : "second") << " at " << i;
  }
}

// A colour id for each pixel of the test picture: runs of ten, long runs that a writer must split,
// every value pixel by pixel (0xC0 and above are runs of one), and all 256 ids somewhere.
uint8_t PictureId(int x, int y) {
  if (y < 100) return static_cast<uint8_t>(x / 10 + y);
  if (y < 150) return static_cast<uint8_t>(x < 200 ? y * 7 : x);
  return static_cast<uint8_t>(x * 3 + y);
}

// The 8-bit colour of an id: distinct for every id, each component a multiple of four so that it
// is exact in six bits.
std::array<uint8_t, 3> IdColour(uint8_t k) {
  return {static_cast<uint8_t>((k >> 2) * 4), static_cast<uint8_t>((k & 3) * 64),
          static_cast<uint8_t>(((k * 7) & 63) * 4)};
}

TEST_F(Pcx, PictureWrittenByImageMagickShowsExactly) {
  // Another program's writer: its own palette order, runs split at 63 and at each line's end.
  std::string ppm = "P6\n320 200\n255\n";
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (const uint8_t c : IdColour(PictureId(x, y))) ppm += static_cast<char>(c);
    }
  }
  testing::WriteFile("source.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
  ASSERT_EQ(std::system("convert source.ppm -colors 256 PCX:magick.pcx 2>convert.err"), 0)
      << "ImageMagick's convert is needed (Debian package imagemagick)";
  const std::vector<uint8_t> file = testing::ReadFile("magick.pcx");
  ASSERT_GT(file.size(), 128u + 769u);
  EXPECT_EQ(file[1], 5) << "version";
  EXPECT_EQ(file[65], 1) << "planes";
  EXPECT_EQ(file[66] | file[67] << 8, 320) << "bytes per line";
  EXPECT_EQ(file[file.size() - 769], 0x0C) << "palette marker";
  ASSERT_EQ(ReadPCX("magick.pcx"), PCX_OK);
  int differences = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::array<uint8_t, 3> want = IdColour(PictureId(x, y));
      const uint8_t index = Pixel(x, y);
      for (int c = 0; c < 3; ++c) {
        differences += Table[index * 3 + c] != want[c] >> 2;
        differences += platform::TheMachine().display_palette()[index * 3 + c] != want[c] >> 2;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

class Palette : public Pcx {};

TEST_F(Palette, DefaultColours) {
  auto entry = [](int k) {
    return std::array<int, 3>{kDefaultPalette[k * 3], kDefaultPalette[k * 3 + 1],
                              kDefaultPalette[k * 3 + 2]};
  };
  using E = std::array<int, 3>;
  EXPECT_EQ(entry(0), (E{0, 0, 0}));
  EXPECT_EQ(entry(6), (E{42, 21, 0}));
  EXPECT_EQ(entry(14), (E{63, 63, 21}));
  EXPECT_EQ(entry(15), (E{63, 63, 63}));
  EXPECT_EQ(entry(16), (E{59, 59, 59}));
  EXPECT_EQ(entry(31), (E{8, 8, 8}));
  EXPECT_EQ(entry(32), (E{63, 0, 0}));
  EXPECT_EQ(entry(47), (E{16, 0, 0}));
  EXPECT_EQ(entry(96), (E{0, 63, 0}));
  EXPECT_EQ(entry(111), (E{1, 16, 0}));
  EXPECT_EQ(entry(131), (E{0, 39, 63}));
  EXPECT_EQ(entry(133), (E{0, 31, 51}));
  EXPECT_EQ(entry(135), (E{0, 23, 39}));
  EXPECT_EQ(entry(144), (E{0, 0, 63}));
  EXPECT_EQ(entry(159), (E{0, 0, 16}));
  EXPECT_EQ(entry(224), (E{0, 0, 0}));
  EXPECT_EQ(entry(255), (E{63, 63, 63}));
  for (int k = 0; k < 16; ++k) {
    for (int c : entry(k)) EXPECT_TRUE(c == 0 || c == 21 || c == 42 || c == 63) << k;
  }
  for (int k = 0; k < 768; ++k) EXPECT_LE(kDefaultPalette[k], 63) << k;
  // The ramps fall steadily: greys, reds, blues.
  for (int k = 17; k < 32; ++k) EXPECT_LT(entry(k)[0], entry(k - 1)[0]) << k;
  for (int k = 33; k < 48; ++k) EXPECT_LT(entry(k)[0], entry(k - 1)[0]) << k;
  for (int k = 145; k < 160; ++k) EXPECT_LT(entry(k)[2], entry(k - 1)[2]) << k;
}

TEST_F(Palette, SetpaletteChangesTheDisplayOnly) {
  setallpalette();
  setpalette(131, 0, 0, 0);
  EXPECT_EQ(machine().display_palette()[131 * 3 + 1], 0);
  EXPECT_EQ(Table[131 * 3 + 1], 39);
  setallpalette();
  EXPECT_EQ(machine().display_palette()[131 * 3 + 1], 39);
}

TEST_F(Palette, PaletteFileReplacesWhatItHolds) {
  testing::WriteFile("palette.dat", {1, 2, 3, 4});
  ReadPalette();
  EXPECT_EQ(Table[0], 1);
  EXPECT_EQ(Table[3], 4);
  EXPECT_EQ(std::memcmp(Table + 4, kDefaultPalette + 4, 764), 0);
  EXPECT_EQ(std::memcmp(machine().display_palette(), Table, 768), 0);

  std::vector<uint8_t> long_file(800);
  for (size_t k = 0; k < long_file.size(); ++k) long_file[k] = static_cast<uint8_t>(k % 61);
  testing::WriteFile("palette.dat", long_file);
  ReadPalette();
  for (int k = 0; k < 768; ++k) ASSERT_EQ(Table[k], k % 61) << k;
}

TEST_F(Palette, ReadOnlyPaletteFileIsRead) {
  testing::WriteFile("palette.dat", std::vector<uint8_t>(768, 37));
  chmod("palette.dat", 0444);
  chmod(".", 0755);
  // Root may open any file for writing: the check runs as an ordinary user.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(99);
    }
    ReadPalette();
    _exit(Table[767]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 37) << "the last palette byte as read";
}

// A pipe under a picture's or the palette's name is not read: nothing would ever come.
TEST_F(Palette, PipesAreNotReadAndNotWaitedFor) {
  ASSERT_EQ(mkfifo("palette.dat", 0644), 0);
  ASSERT_EQ(mkfifo("picture.dat", 0644), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);  // a reader that waits on the pipe ends here
    ReadPalette();
    _exit(ReadPCX("picture.dat") == 1 && std::memcmp(Table, kDefaultPalette, 768) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(Palette, MissingPaletteFileChangesNothing) {
  const uint32_t version = machine().palette_version();
  ReadPalette();
  EXPECT_EQ(std::memcmp(Table, kDefaultPalette, 768), 0);
  EXPECT_EQ(machine().palette_version(), version);
}

}  // namespace
}  // namespace vorbalix
