// The pictures and palette the build draws: our PCX encoder against the game's reader, and the
// places where the program draws on the pictures or slides their markers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "headless_test.h"
#include "pictures/pcxwrite.h"
#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen_support.h"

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

// The tool's numbers are whole and in range, or the call is a usage error: never a crash (a
// maze number that is no number) nor a number taken from its first digits ("64x" as 64).
TEST(PictureTool, NumbersThatAreNotWholeOrInRangeAreUsageErrors) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "picture-tool.png";
  const std::string levels = kData + "levels.dat", colors = kData + "colors.dat";
  const std::string calls[] = {
      "icon " + out.string() + " 64x",
      "icon " + out.string() + " 15",
      "icon " + out.string() + " 513",
      "maze " + levels + " " + colors + " x " + out.string(),
      "maze " + levels + " " + colors + " 0 " + out.string(),
  };
  for (const std::string& call : calls) {
    std::filesystem::remove(out);
    const std::string command = std::string(VORBALIX_PICTURES_TOOL) + " " + call + " 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << call << "\n" << output;
    EXPECT_NE(output.find("usage:"), std::string::npos) << call << "\n" << output;
    EXPECT_FALSE(std::filesystem::exists(out)) << call;
  }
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

// The quit question over the menu, with the marker on each item in turn: the marker and each
// item's text are covered whole by the window and its shadow or not at all.
TEST_F(Pictures, QuitQuestionCoversWholeMenuItemsOrNone) {
  vorbalix::testing::ScratchDir scratch;
  for (int selected = 0; selected < 4; ++selected) {
    SCOPED_TRACE("marker on item " + std::to_string(selected));
    StartWithScript("@100 shot during.raw\n@200 Esc");
    ResetKeyQueue();
    initgraph();
    ASSERT_EQ(ReadPCX((kData + "menu.dat").c_str()), PCX_OK);
    for (int n = 0; n < selected; ++n) {
      MoveSelector(79, static_cast<int16_t>(70 + 21 * n), 100, static_cast<int16_t>(91 + 21 * n),
                   21);
    }
    const std::vector<uint8_t> before = Screen();
    EXPECT_FALSE(RunToEnd([] { Ask(CP866("Закончить игру?")); }));
    const std::vector<uint8_t> during = vorbalix::testing::ShotPixels("during.raw");
    ASSERT_EQ(during.size(), before.size());
    // The marker's track, then the text of each item right of it inside the panel.
    struct Part {
      const char* name;
      int x1, y1, x2, y2;
    };
    const Part parts[] = {{"marker", 79, 70, 100, 154},
                          {"item 0", 101, 70, 252, 90},
                          {"item 1", 101, 91, 252, 111},
                          {"item 2", 101, 112, 252, 132},
                          {"item 3", 101, 133, 252, 154}};
    for (const Part& part : parts) {
      int drawn = 0, covered = 0;
      for (int y = part.y1; y <= part.y2; ++y) {
        for (int x = part.x1; x <= part.x2; ++x) {
          if (before[y * 320 + x] == 0) continue;
          ++drawn;
          covered += during[y * 320 + x] != before[y * 320 + x];
        }
      }
      EXPECT_GT(drawn, 0) << part.name;
      EXPECT_TRUE(covered == 0 || covered == drawn)
          << part.name << ": " << covered << " of " << drawn << " pixels covered";
    }
  }
}

// The headings of the score table, in the picture's row 42: words apart by at least a blank
// character cell, each starting in the first character cell of the column the table prints.
TEST_F(Pictures, ScoreTableHeadingsStandOverTheirColumns) {
  ASSERT_EQ(ReadPCX((kData + "best.dat").c_str()), PCX_OK);
  const int columns[] = {8, 104, 192, 240};  // name, points, level, date
  std::vector<std::pair<int, int>> words;    // first and last column with a drawn pixel
  for (int x = 0; x < 320; ++x) {
    bool drawn = false;
    for (int y = 42; y < 50; ++y) drawn = drawn || getpixel(x, static_cast<uint8_t>(y)) != 0;
    if (!drawn) continue;
    if (words.empty() || x - words.back().second > 8) {
      words.push_back({x, x});
    } else {
      words.back().second = x;
    }
  }
  ASSERT_EQ(words.size(), std::size(columns));
  for (size_t k = 0; k < words.size(); ++k) {
    EXPECT_GE(words[k].first, columns[k]) << "heading " << k;
    EXPECT_LT(words[k].first, columns[k] + 8) << "heading " << k;
    if (k + 1 < words.size()) {
      EXPECT_LT(words[k].second, columns[k + 1] - 8) << "heading " << k;
    }
  }
}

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
