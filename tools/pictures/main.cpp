// vorbalix-pictures: draws the game's pictures and palette with its own screen library and
// sprites on the headless machine, and writes them as PCX files; also the icon and maze views.
//
//   vorbalix-pictures all DIR                 palette.dat and the nine pictures into DIR
//   vorbalix-pictures icon FILE.png [SIZE]    the program icon, SIZE 16-512 square (64)
//   vorbalix-pictures show PICTURE OUT.png    a picture as the game's reader shows it
//   vorbalix-pictures maze LEVELS COLORS N OUT.png   maze N as the game draws it
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "pictures/pages.h"
#include "pictures/pcxwrite.h"
#include "platform/colors.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/outputs.h"
#include "platform/parse_int.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"

namespace {

using namespace vorbalix;
using namespace vorbalix::pictures;

void FreshScreen() {
  platform::headless::Start();
  initgraph();
  std::memcpy(Table, kDefaultPalette, sizeof Table);
  setallpalette();
  bar(0, 0, kMaxX, kMaxY, 0);
}

bool Save(const std::string& path) {
  const bool ok = WriteFile(
      path, EncodePCX(VideoBase, platform::kScreenWidth, platform::kScreenHeight, kDefaultPalette));
  if (!ok) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
  return ok;
}

int All(const std::string& dir) {
  bool ok =
      WriteFile(dir + "/palette.dat",
                std::vector<uint8_t>(kDefaultPalette, kDefaultPalette + platform::kPaletteBytes));
  struct Page {
    const char* name;
    void (*draw)();
  };
  const Page pages[] = {{"title.dat", DrawTitle},
                        {"menu.dat", DrawMenu},
                        {"list.dat", DrawList},
                        {"best.dat", DrawBest}};
  for (const Page& p : pages) {
    FreshScreen();
    p.draw();
    ok = Save(dir + "/" + p.name) && ok;
  }
  for (int n = 1; n <= kHelpPages; ++n) {
    FreshScreen();
    DrawHelp(n);
    ok = Save(dir + "/help" + std::to_string(n) + ".dat") && ok;
  }
  return ok ? 0 : 1;
}

// The hero, four times his size, on a dark blue tile with rounded corners.
// A rounded blue tile with the hero on it, as big as a whole number of sprite pixels lets him be.
int Icon(const std::string& path, int size) {
  const int scale = std::max(1, size / 16), corner = size * 10 / 64;
  std::vector<uint8_t> rgba(size * size * 4, 0);
  auto put = [&](int x, int y, uint8_t color) {
    uint8_t* px = &rgba[(y * size + x) * 4];
    for (int k = 0; k < 3; ++k) px[k] = platform::EightBit(kDefaultPalette[color * 3 + k]);
    px[3] = 255;
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int cx = std::max({corner - x, x - (size - 1 - corner), 0});
      const int cy = std::max({corner - y, y - (size - 1 - corner), 0});
      if (cx * cx + cy * cy > corner * corner) continue;
      put(x, y, static_cast<uint8_t>(157 - y * 8 / size));  // the blues darken towards entry 159
    }
  }
  const uint8_t* pic = kBuiltSprites[SPR_HERO_RIGHT + 1];
  const int ox = (size - kSpriteWidth * scale) / 2, oy = (size - kSpriteHeight * scale) / 2;
  for (int y = 0; y < kSpriteHeight * scale; ++y) {
    for (int x = 0; x < kSpriteWidth * scale; ++x) {
      const uint8_t c = pic[(y / scale) * kSpriteWidth + x / scale];
      if (c != 0) put(ox + x, oy + y, c);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return 1;
  }
  return 0;
}

int Show(const std::string& picture, const std::string& out) {
  FreshScreen();
  const uint8_t result = ReadPCX(picture.c_str());
  if (result != PCX_OK) {
    std::fprintf(stderr, "%s: the game's reader gives %d\n", picture.c_str(), result);
    return 1;
  }
  return platform::WriteScreenshot(out, VideoBase, platform::TheMachine().display_palette()) ? 0
                                                                                             : 1;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

// The first screen of a level: the maze in its colour set, the monsters in the den, the hero.
int Maze(const std::string& levels, const std::string& colors, int n, const std::string& out) {
  const std::vector<uint8_t> l = ReadAll(levels), c = ReadAll(colors);
  if (n < 1 || l.size() < static_cast<size_t>(n) * 403) {
    std::fprintf(stderr, "%s: no maze %d\n", levels.c_str(), n);
    return 1;
  }
  FreshScreen();
  std::memcpy(Level, &l[(n - 1) * 403], kCells);
  if (c.size() >= 9) std::memcpy(Colors, &c[((n - 1) % (c.size() / 9)) * 9], 9);
  Level[kStartCell] = CELL_EMPTY;
  Party.LevelNo = static_cast<uint32_t>(n);
  Party.Lives = 3;
  DrawLevel();
  for (int i = 0; i < 4; ++i) {
    DrawSprite(static_cast<int16_t>(GetRowCoord(7) - 2 * (i % 2 ? -1 : 1)),
               GetColCoord(static_cast<uint8_t>(i == 3 ? 11 : 10 + i)),
               static_cast<uint8_t>(SPR_MONSTER + i), FLIP_NONE);
  }
  DrawSprite(GetRowCoord(kStartRow), GetColCoord(kStartCol), SPR_HERO_RIGHT, FLIP_NONE);
  return platform::WriteScreenshot(out, VideoBase, platform::TheMachine().display_palette()) ? 0
                                                                                             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "all") return All(a[1]);
  if (a.size() == 2 && a[0] == "icon") return Icon(a[1], 64);
  if (a.size() == 3 && a[0] == "icon") {
    const platform::ParsedInt<int> size = platform::ParseInt(std::string_view(a[2]), 16, 512);
    if (size) return Icon(a[1], size.value);
  }
  if (a.size() == 3 && a[0] == "show") return Show(a[1], a[2]);
  if (a.size() == 5 && a[0] == "maze") {
    // Maze numbers start at 1; how many the file holds, Maze tells.
    const platform::ParsedInt<int> n = platform::ParseInt(std::string_view(a[3]), 1, INT_MAX);
    if (n) return Maze(a[1], a[2], n.value, a[4]);
  }
  std::fprintf(stderr,
               "usage: vorbalix-pictures all DIR | icon FILE.png [SIZE] | show PICTURE OUT.png |\n"
               "       maze LEVELS COLORS N OUT.png\n");
  return 2;
}
