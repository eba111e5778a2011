// The pictures and palette the build draws: our PCX encoder against the game's reader, and the
// places where the program draws on the pictures or slides their markers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/dialogs.h"
#include "headless_test.h"
#include "pictures/pcxwrite.h"
#include "screen/graph.h"
#include "screen/palette.h"

namespace {

using namespace vorbalix;
using vorbalix::testing::HeadlessTest;

const std::string kData = std::string(VORBALIX_BINARY_DIR) + "/data/";
const char* const kPictures[] = {"title.dat", "menu.dat",  "list.dat",  "best.dat", "help1.dat",
                                 "help2.dat", "help3.dat", "help4.dat", "help5.dat"};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int Word(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

class Pictures : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initgraph();
  }
  static std::vector<uint8_t> Screen() { return {VideoBase, VideoBase + 64000}; }
};

TEST_F(Pictures, EncoderRoundTripsThroughTheGameReader) {
  // Long runs, runs of bytes that look like run counts, single high bytes, every value.
  std::vector<uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t v = static_cast<uint8_t>(x < 100   ? y
                                       : x < 200 ? 0xC0 + (x / 70)
                                                 : (x * 7 + y) & 0xFF);
      pixels[y * 320 + x] = v;
    }
  }
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5) % 64);
  const std::vector<uint8_t> file = pictures::EncodePCX(pixels.data(), 320, 200, palette);
  const std::string path = ::testing::TempDir() + "roundtrip.pcx";
  ASSERT_TRUE(pictures::WriteFile(path, file));

  EXPECT_EQ(file[1], 5);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(file[3], 8);
  EXPECT_EQ(Word(file, 8), 319);
  EXPECT_EQ(Word(file, 10), 199);
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(Word(file, 66), 320);
  EXPECT_EQ(file[file.size() - 769], 0x0C);

  bar(0, 0, kMaxX, kMaxY, 7);
  ASSERT_EQ(ReadPCX(path.c_str()), PCX_OK);
  EXPECT_EQ(Screen(), pixels);
  EXPECT_EQ(0, std::memcmp(Table, palette, 768));
}

TEST_F(Pictures, ShippedPicturesReadWithTheGamePalette) {
  EXPECT_EQ(ReadBytes(kData + "palette.dat"),
            std::vector<uint8_t>(kDefaultPalette, kDefaultPalette + 768));
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = ReadBytes(kData + name);
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(Word(file, 66), 320);
    EXPECT_EQ(file[file.size() - 769], 0x0C);
    std::memset(Table, 0, sizeof Table);
    bar(0, 0, kMaxX, kMaxY, 0);
    ASSERT_EQ(ReadPCX((kData + name).c_str()), PCX_OK);
    EXPECT_EQ(0, std::memcmp(Table, kDefaultPalette, 768)) << "sprites must keep their colours";
    // Something is drawn in every part of the screen: no picture is left half empty.
    for (int band = 0; band < 4; ++band) {
      bool drawn = false;
      for (int i = band * 16000; i < (band + 1) * 16000 && !drawn; ++i) drawn = VideoBase[i] != 0;
      EXPECT_TRUE(drawn || (std::string(name) == "best.dat" && band > 0)) << "band " << band;
    }
  }
}

// The marker strip of each screen: x range, first strip, step and number of items.
struct Selector {
  const char* picture;
  int16_t x1, x2, y1, height, step, items;
};
const Selector kSelectors[] = {{"menu.dat", 79, 100, 70, 22, 21, 4},
                               {"list.dat", 170, 186, 50, 13, 12, 5}};

class Markers : public Pictures, public ::testing::WithParamInterface<Selector> {};

TEST_P(Markers, SlideCleanlyOverAFlatTrack) {
  const Selector s = GetParam();
  ASSERT_EQ(ReadPCX((kData + s.picture).c_str()), PCX_OK);
  const std::vector<uint8_t> original = Screen();
  const int16_t track_bottom = static_cast<int16_t>(s.y1 + s.step * (s.items - 1) + s.height - 1);
  const uint8_t background = getpixel(s.x1, static_cast<uint8_t>(s.y1));
  // The marker lies in item 0's strip with a row of background above and below it; the rest of
  // the track is background only.
  bool marker = false;
  for (int y = s.y1; y <= track_bottom; ++y) {
    for (int x = s.x1; x <= s.x2; ++x) {
      const uint8_t c = getpixel(static_cast<int16_t>(x), static_cast<uint8_t>(y));
      const bool inside = y > s.y1 && y < s.y1 + s.height - 1;
      if (!inside) {
        ASSERT_EQ(c, background) << "x " << x << " y " << y;
      } else {
        marker = marker || c != background;
      }
    }
  }
  EXPECT_TRUE(marker);
  auto strip = [&](int n) {
    std::vector<uint8_t> out;
    for (int y = s.y1 + s.step * n; y < s.y1 + s.step * n + s.height; ++y) {
      for (int x = s.x1; x <= s.x2; ++x) out.push_back(VideoBase[y * 320 + x]);
    }
    return out;
  };
  const std::vector<uint8_t> first = strip(0);
  for (int n = 0; n + 1 < s.items; ++n) {
    MoveSelector(s.x1, static_cast<int16_t>(s.y1 + s.step * n), s.x2,
                 static_cast<int16_t>(s.y1 + s.step * n + s.height - 1), s.step);
    EXPECT_EQ(strip(n + 1), first) << "after sliding to item " << n + 1;
  }
  for (int n = s.items - 1; n > 0; --n) {
    MoveSelector(s.x1, static_cast<int16_t>(s.y1 + s.step * n), s.x2,
                 static_cast<int16_t>(s.y1 + s.step * n + s.height - 1),
                 static_cast<int16_t>(-s.step));
  }
  EXPECT_EQ(Screen(), original) << "sliding down and back leaves no trace";
}

INSTANTIATE_TEST_SUITE_P(Pictures, Markers, ::testing::ValuesIn(kSelectors), [](const auto& info) {
  return std::string(info.param.picture).substr(0, 4);
});

TEST_F(Pictures, ListLeavesTheNamesOnBlack) {
  ASSERT_EQ(ReadPCX((kData + "list.dat").c_str()), PCX_OK);
  // Five names of up to 7 characters at x 190, y 50 + 12n, and the editor's field clearing.
  for (int y = 50; y <= 50 + 12 * 4 + 11; ++y) {
    for (int x = 190; x <= 190 + 8 * 7; ++x) {
      ASSERT_EQ(getpixel(static_cast<int16_t>(x), static_cast<uint8_t>(y)), 0)
          << "x " << x << " y " << y;
    }
  }
}

}  // namespace
