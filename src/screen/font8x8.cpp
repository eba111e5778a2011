// The 8x8 screen font: all 256 code-page-866 glyphs, drawn as text art or generated, built at
// compile time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/spell_bytes.h"
#include "screen/text.h"

namespace vorbalix {
namespace {

using FontBytes = std::array<uint8_t, 2048>;

// Up to eight glyphs side by side from the code `first` on, one character per pixel ('X' set,
// '.' clear), eight characters per glyph row and one space between glyphs. Letters stand in
// columns 1-5 (the wide ones 0-6), capitals in rows 0-6, small letters from row 2, with
// descenders in row 7 (g, j, p, q, y drop their bowl to rows 2-5 to reach below).
struct ArtBlock {
  // Code of the leftmost glyph; the glyph k places to its right gets first + k. In the block that
  // starts at 0x40 the second glyph is therefore 0x41, the Latin A. Blocks may stand in any order
  // in kArt, but their code ranges must not overlap.
  uint8_t first;
  // One string per pixel row, top to bottom. With n glyphs each string is 9 * n - 1 characters
  // long: 71 for a full block of eight, 62 for the seven glyphs of the last block, which ends at
  // 0xFE. DrawArt takes the number of glyphs from this length, so a shorter block needs no count
  // of its own.
  std::array<std::string_view, 8> rows;
};

// The PC symbols 0x01-0x1F and 0x7F, ASCII, Cyrillic and the last row of the PC set (0xF0-0xFE).
// Codes 0x00 and 0xFF stay blank; 0xB0-0xDF are generated below.
constexpr ArtBlock kArt[] = {
    {0x01,
     {".XXXXXX. .XXXXXX. .XX.XX.. ...X.... ..XXX... ...X.... ........",
      "X......X XXXXXXXX XXXXXXX. ..XXX... ..XXX... ..XXX... ........",
      "X.X..X.X XX.XX.XX XXXXXXX. .XXXXX.. XX.X.XX. .XXXXX.. ...XX...",
      "X......X XXXXXXXX XXXXXXX. XXXXXXX. XXXXXXX. XXXXXXX. ..XXXX..",
      "X.X..X.X XX.XX.XX .XXXXX.. .XXXXX.. XX.X.XX. XXXXXXX. ..XXXX..",
      "X..XX..X XXX..XXX ..XXX... ..XXX... ...X.... ...X.... ...XX...",
      "X......X XXXXXXXX ...X.... ...X.... ..XXX... ..XXX... ........",
      ".XXXXXX. .XXXXXX. ........ ........ ........ ........ ........"}},
    {0x08,
     {"XXXXXXXX ........ XXXXXXXX ....XXX. ..XXX... ...XX... .XXXXXX. ...X....",
      "XXXXXXXX ..XXXX.. XX....XX .....XX. .X...X.. ...X.X.. .X....X. X..X..X.",
      "XXX..XXX .X....X. X.XXXX.X ....X.X. .X...X.. ...X..X. .XXXXXX. .XXXXX..",
      "XX....XX .X....X. X.XXXX.X .XXX.... ..XXX... ...X.... .X....X. XXX.XXX.",
      "XX....XX .X....X. X.XXXX.X X...X... ...X.... ...X.... .X...XX. .XXXXX..",
      "XXX..XXX .X....X. X.XXXX.X X...X... .XXXXX.. .XXX.... XX..XXX. X..X..X.",
      "XXXXXXXX ..XXXX.. XX....XX .XXX.... ...X.... XXXX.... XX...X.. ...X....",
      "XXXXXXXX ........ XXXXXXXX ........ ........ .XX..... ........ ........"}},
    {0x10,
     {"X....... ......X. ...X.... .X..X... .XXXXX.. ..XXXX.. ........ ...X....",
      "XXX..... ....XXX. ..XXX... .X..X... XXXX.X.. .X...... ........ ..XXX...",
      "XXXXX... ..XXXXX. .X.X.X.. .X..X... XXXX.X.. ..XXX... ........ .X.X.X..",
      "XXXXXXX. XXXXXXX. ...X.... .X..X... .XXX.X.. .X...X.. ........ ...X....",
      "XXXXX... ..XXXXX. .X.X.X.. .X..X... ...X.X.. ..XXX... XXXXXXX. .X.X.X..",
      "XXX..... ....XXX. ..XXX... ........ ...X.X.. .....X.. XXXXXXX. ..XXX...",
      "X....... ......X. ...X.... .X..X... ...X.X.. .XXXX... XXXXXXX. ...X....",
      "........ ........ ........ ........ ........ ........ ........ XXXXXXX."}},
    {0x18,
     {"...X.... ...X.... ........ ........ ........ ........ ........ ........",
      "..XXX... ...X.... ....X... ..X..... ........ ..X.X... ...X.... XXXXXXX.",
      ".X.X.X.. ...X.... .....X.. .X...... X....... .X...X.. ..XXX... XXXXXXX.",
      "...X.... ...X.... XXXXXXX. XXXXXXX. X....... XXXXXXX. .XXXXX.. .XXXXX..",
      "...X.... .X.X.X.. .....X.. .X...... X....... .X...X.. XXXXXXX. ..XXX...",
      "...X.... ..XXX... ....X... ..X..... XXXXXXX. ..X.X... XXXXXXX. ...X....",
      "...X.... ...X.... ........ ........ ........ ........ ........ ........",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x20,
     {"........ ...X.... ..X.X... .X...X.. ...X.... XX....X. ..XX.... ...X....",
      "........ ...X.... ..X.X... .X...X.. ..XXXX.. XX...X.. .X..X... ...X....",
      "........ ...X.... ..X.X... XXXXXXX. .X.X.... ....X... ..XX.... ..X.....",
      "........ ...X.... ........ .X...X.. ..XXX... ...X.... .XX...X. ........",
      "........ ...X.... ........ XXXXXXX. ...X.X.. ..X..... X..X.X.. ........",
      "........ ........ ........ .X...X.. .XXXX... .X...XX. X...X... ........",
      "........ ...X.... ........ .X...X.. ...X.... X....XX. .XXX.X.. ........",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x28,
     {"....X... ..X..... ........ ........ ........ ........ ........ ......X.",
      "...X.... ...X.... .X...X.. ...X.... ........ ........ ........ .....X..",
      "..X..... ....X... ..X.X... ...X.... ........ ........ ........ ....X...",
      "..X..... ....X... XXXXXXX. .XXXXX.. ........ .XXXXX.. ........ ...X....",
      "..X..... ....X... ..X.X... ...X.... ........ ........ ........ ..X.....",
      "...X.... ...X.... .X...X.. ...X.... ...XX... ........ ...XX... .X......",
      "....X... ..X..... ........ ........ ...XX... ........ ...XX... X.......",
      "........ ........ ........ ........ ..X..... ........ ........ ........"}},
    {0x30,
     {"..XXX... ...X.... ..XXX... .XXXXX.. ....X... .XXXXX.. ...XX... .XXXXX..",
      ".X...X.. ..XX.... .X...X.. ....X... ...XX... .X...... ..X..... .....X..",
      ".X..XX.. ...X.... .....X.. ...X.... ..X.X... .XXXX... .X...... ....X...",
      ".X.X.X.. ...X.... ....X... ....X... .X..X... .....X.. .XXXX... ...X....",
      ".XX..X.. ...X.... ...X.... .....X.. .XXXXX.. .....X.. .X...X.. ..X.....",
      ".X...X.. ...X.... ..X..... .X...X.. ....X... .X...X.. .X...X.. ..X.....",
      "..XXX... ..XXX... .XXXXX.. ..XXX... ....X... ..XXX... ..XXX... ..X.....",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x38,
     {"..XXX... ..XXX... ........ ........ .....X.. ........ ..X..... ..XXX...",
      ".X...X.. .X...X.. ........ ........ ....X... ........ ...X.... .X...X..",
      ".X...X.. .X...X.. ...XX... ...XX... ...X.... .XXXXX.. ....X... .....X..",
      "..XXX... ..XXXX.. ...XX... ...XX... ..X..... ........ .....X.. ....X...",
      ".X...X.. .....X.. ........ ........ ...X.... .XXXXX.. ....X... ...X....",
      ".X...X.. ....X... ...XX... ...XX... ....X... ........ ...X.... ........",
      "..XXX... ..XX.... ...XX... ...XX... .....X.. ........ ..X..... ...X....",
      "........ ........ ........ ..X..... ........ ........ ........ ........"}},
    {0x40,
     {"..XXX... ..XXX... .XXXX... ..XXX... .XXX.... .XXXXX.. .XXXXX.. ..XXX...",
      ".X...X.. .X...X.. .X...X.. .X...X.. .X..X... .X...... .X...... .X...X..",
      ".X.XXX.. .X...X.. .X...X.. .X...... .X...X.. .X...... .X...... .X......",
      ".X.X.X.. .XXXXX.. .XXXX... .X...... .X...X.. .XXXX... .XXXX... .X.XXX..",
      ".X.XXX.. .X...X.. .X...X.. .X...... .X...X.. .X...... .X...... .X...X..",
      ".X...... .X...X.. .X...X.. .X...X.. .X..X... .X...... .X...... .X...X..",
      "..XXXX.. .X...X.. .XXXX... ..XXX... .XXX.... .XXXXX.. .X...... ..XXXX..",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x48,
     {".X...X.. ..XXX... ...XXX.. .X...X.. .X...... .X...X.. .X...X.. ..XXX...",
      ".X...X.. ...X.... ....X... .X..X... .X...... .XX.XX.. .X...X.. .X...X..",
      ".X...X.. ...X.... ....X... .X.X.... .X...... .X.X.X.. .XX..X.. .X...X..",
      ".XXXXX.. ...X.... ....X... .XX..... .X...... .X.X.X.. .X.X.X.. .X...X..",
      ".X...X.. ...X.... ....X... .X.X.... .X...... .X...X.. .X..XX.. .X...X..",
      ".X...X.. ...X.... .X..X... .X..X... .X...... .X...X.. .X...X.. .X...X..",
      ".X...X.. ..XXX... ..XX.... .X...X.. .XXXXX.. .X...X.. .X...X.. ..XXX...",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x50,
     {".XXXX... ..XXX... .XXXX... ..XXX... .XXXXX.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X...X.. .X...X.. ...X.... .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X...X.. .X...... ...X.... .X...X.. .X...X.. .X...X..",
      ".XXXX... .X...X.. .XXXX... ..XXX... ...X.... .X...X.. .X...X.. .X.X.X..",
      ".X...... .X.X.X.. .X.X.... .....X.. ...X.... .X...X.. .X...X.. .X.X.X..",
      ".X...... .X..X... .X..X... .X...X.. ...X.... .X...X.. ..X.X... .XX.XX..",
      ".X...... ..XX.X.. .X...X.. ..XXX... ...X.... ..XXX... ...X.... .X...X..",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x58,
     {".X...X.. .X...X.. .XXXXX.. ..XXX... X....... ..XXX... ...X.... ........",
      ".X...X.. .X...X.. .....X.. ..X..... .X...... ....X... ..X.X... ........",
      "..X.X... ..X.X... ....X... ..X..... ..X..... ....X... .X...X.. ........",
      "...X.... ...X.... ...X.... ..X..... ...X.... ....X... ........ ........",
      "..X.X... ...X.... ..X..... ..X..... ....X... ....X... ........ ........",
      ".X...X.. ...X.... .X...... ..X..... .....X.. ....X... ........ ........",
      ".X...X.. ...X.... .XXXXX.. ..XXX... ......X. ..XXX... ........ ........",
      "........ ........ ........ ........ ........ ........ ........ XXXXXXXX"}},
    {0x60,
     {"..X..... ........ .X...... ........ .....X.. ........ ...XX... ........",
      "...X.... ........ .X...... ........ .....X.. ........ ..X..... ........",
      "........ ..XXX... .XXXX... ..XXXX.. ..XXXX.. ..XXX... .XXXX... ..XXXX..",
      "........ .....X.. .X...X.. .X...... .X...X.. .X...X.. ..X..... .X...X..",
      "........ ..XXXX.. .X...X.. .X...... .X...X.. .XXXXX.. ..X..... .X...X..",
      "........ .X...X.. .X...X.. .X...... .X...X.. .X...... ..X..... ..XXXX..",
      "........ ..XXXX.. .XXXX... ..XXXX.. ..XXXX.. ..XXXX.. ..X..... .....X..",
      "........ ........ ........ ........ ........ ........ ........ ..XXX..."}},
    {0x68,
     {".X...... ...X.... ....X... .X...... ..XX.... ........ ........ ........",
      ".X...... ........ ........ .X...... ...X.... ........ ........ ........",
      ".XXXX... ..XX.... ...XX... .X..X... ...X.... .XX.X... .XXXX... ..XXX...",
      ".X...X.. ...X.... ....X... .X.X.... ...X.... .X.X.X.. .X...X.. .X...X..",
      ".X...X.. ...X.... ....X... .XX..... ...X.... .X.X.X.. .X...X.. .X...X..",
      ".X...X.. ...X.... ....X... .X.X.... ...X.... .X.X.X.. .X...X.. .X...X..",
      ".X...X.. ..XXX... .X..X... .X..X... ..XXX... .X...X.. .X...X.. ..XXX...",
      "........ ........ ..XX.... ........ ........ ........ ........ ........"}},
    {0x70,
     {"........ ........ ........ ........ ..X..... ........ ........ ........",
      "........ ........ ........ ........ ..X..... ........ ........ ........",
      ".XXXX... ..XXXX.. .X.XX... ..XXXX.. .XXXX... .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .XX..X.. .X...... ..X..... .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X...... ..XXX... ..X..... .X...X.. .X...X.. .X.X.X..",
      ".XXXX... ..XXXX.. .X...... .....X.. ..X..X.. .X...X.. ..X.X... .X.X.X..",
      ".X...... .....X.. .X...... .XXXX... ...XX... ..XXXX.. ...X.... ..X.X...",
      ".X...... .....X.. ........ ........ ........ ........ ........ ........"}},
    {0x78,
     {"........ ........ ........ ....XX.. ...X.... .XX..... ........ ........",
      "........ ........ ........ ...X.... ...X.... ...X.... ..XX..X. ...X....",
      ".X...X.. .X...X.. .XXXXX.. ...X.... ...X.... ...X.... .X..XX.. ..X.X...",
      "..X.X... .X...X.. ....X... .XX..... ...X.... ....XX.. ........ .X...X..",
      "...X.... .X...X.. ...X.... ...X.... ...X.... ...X.... ........ X.....X.",
      "..X.X... ..XXXX.. ..X..... ...X.... ...X.... ...X.... ........ X.....X.",
      ".X...X.. .....X.. .XXXXX.. ....XX.. ...X.... .XX..... ........ XXXXXXX.",
      "........ ..XXX... ........ ........ ........ ........ ........ ........"}},
    {0x80,
     {"..XXX... .XXXXX.. .XXXX... .XXXXX.. ..XXXX.. .XXXXX.. X..X..X. .XXXXX..",
      ".X...X.. .X...... .X...X.. .X...... ..X..X.. .X...... X..X..X. X.....X.",
      ".X...X.. .X...... .X...X.. .X...... ..X..X.. .X...... .X.X.X.. ......X.",
      ".XXXXX.. .XXXX... .XXXX... .X...... ..X..X.. .XXXX... ..XXX... ..XXXX..",
      ".X...X.. .X...X.. .X...X.. .X...... .X...X.. .X...... .X.X.X.. ......X.",
      ".X...X.. .X...X.. .X...X.. .X...... .X...X.. .X...... X..X..X. X.....X.",
      ".X...X.. .XXXX... .XXXX... .X...... XXXXXXX. .XXXXX.. X..X..X. .XXXXX..",
      "........ ........ ........ ........ X.....X. ........ ........ ........"}},
    {0x88,
     {".X...X.. ..XXX... .X...X.. ..XXXX.. .X...X.. .X...X.. ..XXX... .XXXXX..",
      ".X...X.. .X...X.. .X..X... ..X..X.. .XX.XX.. .X...X.. .X...X.. .X...X..",
      ".X..XX.. .X..XX.. .X.X.... ..X..X.. .X.X.X.. .X...X.. .X...X.. .X...X..",
      ".X.X.X.. .X.X.X.. .XX..... ..X..X.. .X.X.X.. .XXXXX.. .X...X.. .X...X..",
      ".XX..X.. .XX..X.. .X.X.... ..X..X.. .X...X.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X..X... .X...X.. .X...X.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X...X.. X....X.. .X...X.. .X...X.. ..XXX... .X...X..",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0x90,
     {".XXXX... ..XXX... .XXXXX.. .X...X.. ...X.... .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. ...X.... .X...X.. .XXXXX.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...... ...X.... .X...X.. X..X..X. ..X.X... .X...X.. .X...X..",
      ".XXXX... .X...... ...X.... ..XXXX.. X..X..X. ...X.... .X...X.. ..XXXX..",
      ".X...... .X...... ...X.... .....X.. X..X..X. ..X.X... .X...X.. .....X..",
      ".X...... .X...X.. ...X.... ....X... .XXXXX.. .X...X.. .X...X.. .....X..",
      ".X...... ..XXX... ...X.... .XXX.... ...X.... .X...X.. .XXXXXX. .....X..",
      "........ ........ ........ ........ ........ ........ ......X. ........"}},
    {0x98,
     {"X..X..X. X..X..X. XX...... X.....X. .X...... ..XXX... X..XXX.. ..XXXX..",
      "X..X..X. X..X..X. .X...... X.....X. .X...... .X...X.. X.X...X. .X...X..",
      "X..X..X. X..X..X. .X...... X.....X. .X...... .....X.. X.X...X. .X...X..",
      "X..X..X. X..X..X. .XXXX... XXXX..X. .XXXX... ..XXXX.. XXX...X. ..XXXX..",
      "X..X..X. X..X..X. .X...X.. X...X.X. .X...X.. .....X.. X.X...X. ...X.X..",
      "X..X..X. X..X..X. .X...X.. X...X.X. .X...X.. .X...X.. X.X...X. ..X..X..",
      "XXXXXXX. XXXXXXXX .XXXX... XXXX..X. .XXXX... ..XXX... X..XXX.. .X...X..",
      "........ .......X ........ ........ ........ ........ ........ ........"}},
    {0xA0,
     {"........ .....X.. ........ ........ ........ ........ ........ ........",
      "........ ..XXXX.. ........ ........ ........ ........ ........ ........",
      "..XXX... .X...... .XXXX... .XXXXX.. ..XXXX.. ..XXX... X..X..X. .XXXX...",
      ".....X.. .XXXX... .X...X.. .X...... ..X..X.. .X...X.. .X.X.X.. .....X..",
      "..XXXX.. .X...X.. .XXXX... .X...... ..X..X.. .XXXXX.. ..XXX... ..XXX...",
      ".X...X.. .X...X.. .X...X.. .X...... .X...X.. .X...... .X.X.X.. .....X..",
      "..XXXX.. ..XXX... .XXXX... .X...... XXXXXXX. ..XXXX.. X..X..X. .XXXX...",
      "........ ........ ........ ........ X.....X. ........ ........ ........"}},
    {0xA8,
     {"........ ..XXX... ........ ........ ........ ........ ........ ........",
      "........ ........ ........ ........ ........ ........ ........ ........",
      ".X...X.. .X...X.. .X...X.. ..XXXX.. .X...X.. .X...X.. ..XXX... .XXXXX..",
      ".X..XX.. .X..XX.. .X..X... ..X..X.. .XX.XX.. .X...X.. .X...X.. .X...X..",
      ".X.X.X.. .X.X.X.. .XXX.... ..X..X.. .X.X.X.. .XXXXX.. .X...X.. .X...X..",
      ".XX..X.. .XX..X.. .X..X... ..X..X.. .X...X.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...X.. .X...X.. XX...X.. .X...X.. .X...X.. ..XXX... .X...X..",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    {0xE0,
     {"........ ........ ........ ........ ...X.... ........ ........ ........",
      "........ ........ ........ ........ ...X.... ........ ........ ........",
      ".XXXX... ..XXXX.. .XXXXX.. .X...X.. .XXXXX.. .X...X.. .X...X.. .X...X..",
      ".X...X.. .X...... ...X.... .X...X.. X..X..X. ..X.X... .X...X.. .X...X..",
      ".X...X.. .X...... ...X.... .X...X.. X..X..X. ...X.... .X...X.. ..XXXX..",
      ".XXXX... .X...... ...X.... ..XXXX.. .XXXXX.. ..X.X... .X...X.. .....X..",
      ".X...... ..XXXX.. ...X.... .....X.. ...X.... .X...X.. .XXXXXX. .....X..",
      ".X...... ........ ........ ..XXX... ...X.... ........ ......X. ........"}},
    {0xE8,
     {"........ ........ ........ ........ ........ ........ ........ ........",
      "........ ........ ........ ........ ........ ........ ........ ........",
      "X..X..X. X..X..X. XX...... X.....X. .X...... .XXXX... X..XXX.. ..XXXX..",
      "X..X..X. X..X..X. .X...... X.....X. .X...... .....X.. X.X...X. .X...X..",
      "X..X..X. X..X..X. .XXXX... XXXX..X. .XXXX... ..XXXX.. XXX...X. ..XXXX..",
      "X..X..X. X..X..X. .X...X.. X...X.X. .X...X.. .....X.. X.X...X. ..X..X..",
      "XXXXXXX. XXXXXXXX .XXXX... XXXX..X. .XXXX... .XXXX... X..XXX.. .X...X..",
      "........ .......X ........ ........ ........ ........ ........ ........"}},
    {0xF0,
     {"........ ...X.... .X...... .....X.. ....XX.. ...X.... ........ ........",
      ".XXXXX.. ...X.... ..XX.... ...XX... ...X..X. ...X.... ...X.... ..XX..X.",
      "........ .XXXXX.. ....X... ..X..... ...X.... ...X.... ........ .X..XX..",
      ".XXXXX.. ...X.... ..XX.... ...XX... ...X.... ...X.... .XXXXX.. ........",
      "........ ...X.... .X...... .....X.. ...X.... ...X.... ........ ..XX..X.",
      ".XXXXX.. ........ ........ ........ ...X.... ...X.... ...X.... .X..XX..",
      "........ .XXXXX.. .XXXXX.. .XXXXX.. ...X.... X..X.... ........ ........",
      "........ ........ ........ ........ ...X.... .XX..... ........ ........"}},
    {0xF8,
     {"..XX.... ........ ........ ....XXXX .XXX.... .XX..... ........",
      ".X..X... ........ ........ ....X... .X..X... ...X.... ........",
      "..XX.... ........ ........ ....X... .X..X... ..X..... ..XXXX..",
      "........ ...XX... ...X.... ....X... .X..X... .XXX.... ..XXXX..",
      "........ ...XX... ........ X...X... ........ ........ ..XXXX..",
      "........ ........ ........ .X.X.... ........ ........ ..XXXX..",
      "........ ........ ........ ..X..... ........ ........ ........",
      "........ ........ ........ ........ ........ ........ ........"}},
};

// Which lines a box-drawing character joins at the middle of its cell: 0 none, 1 single, 2 double.
struct Joins {
  // The table below fills these by position, so the order of the four matters: {1, 0, 0, 2} is a
  // single arm up and a double arm to the right. Opposite arms in the table are of the same kind
  // whenever both are present, and DrawBox counts on that: it has one "double" flag and one
  // "through" flag for each axis.
  uint8_t up, down, left, right;
};

// Codes 0xB3-0xDA in order.
constexpr std::array<Joins, 40> kBoxJoins = {{
    {1, 1, 0, 0},  // B3
    {1, 1, 1, 0},  // B4
    {1, 1, 2, 0},  // B5
    {2, 2, 1, 0},  // B6
    {0, 2, 1, 0},  // B7
    {0, 1, 2, 0},  // B8
    {2, 2, 2, 0},  // B9
    {2, 2, 0, 0},  // BA
    {0, 2, 2, 0},  // BB
    {2, 0, 2, 0},  // BC
    {2, 0, 1, 0},  // BD
    {1, 0, 2, 0},  // BE
    {0, 1, 1, 0},  // BF
    {1, 0, 0, 1},  // C0
    {1, 0, 1, 1},  // C1
    {0, 1, 1, 1},  // C2
    {1, 1, 0, 1},  // C3
    {0, 0, 1, 1},  // C4
    {1, 1, 1, 1},  // C5
    {1, 1, 0, 2},  // C6
    {2, 2, 0, 1},  // C7
    {2, 0, 0, 2},  // C8
    {0, 2, 0, 2},  // C9
    {2, 0, 2, 2},  // CA
    {0, 2, 2, 2},  // CB
    {2, 2, 0, 2},  // CC
    {0, 0, 2, 2},  // CD
    {2, 2, 2, 2},  // CE
    {1, 0, 2, 2},  // CF
    {2, 0, 1, 1},  // D0
    {0, 1, 2, 2},  // D1
    {0, 2, 1, 1},  // D2
    {2, 0, 0, 1},  // D3
    {1, 0, 0, 2},  // D4
    {0, 1, 0, 2},  // D5
    {0, 2, 0, 1},  // D6
    {2, 2, 1, 1},  // D7
    {1, 1, 2, 2},  // D8
    {1, 0, 1, 0},  // D9
    {0, 1, 0, 1},  // DA
}};

// Sets one pixel in the packed font: eight bytes per glyph, one per row from the top, with the
// leftmost pixel in the highest bit. Code 0x41 with x = 1 and y = 3 gives byte 65 * 8 + 3 = 523
// and mask 0x40. Callers keep x and y within 0-7; a y of 8 would land in the top row of the next
// glyph.
constexpr void SetPixel(FontBytes& font, int code, int x, int y) {
  // The bit is OR-ed in, so pixels may be set in any order and more than once. It also means that
  // nothing here clears a pixel: the font has to start as zeros, and two drawings of the same code
  // would merge into one glyph.
  font[code * 8 + y] |= static_cast<uint8_t>(0x80 >> x);
}

// A malformed block fails the build.
constexpr void DrawArt(FontBytes& font, std::array<bool, 256>& drawn, const ArtBlock& block) {
  // The top row is the measure for the other seven, which are compared with it below before they
  // are indexed.
  const std::size_t width = block.rows[0].size();
  // One more character, the missing space after the last glyph, would make the row a multiple of
  // nine: 71 + 1 = 72 and 62 + 1 = 63 pass, an empty row gives 1 and does not. A throw reached
  // during compile-time evaluation is a compile error, so none of these texts exists as a run-time
  // exception.
  if ((width + 1) % 9 != 0) throw "glyph row of the wrong length";
  const int count = static_cast<int>((width + 1) / 9);
  // All codes of the block are claimed before any pixel is drawn. The flags belong to BuildFont
  // and are shared by all blocks, so an overlap between two different blocks is found as well.
  for (int k = 0; k < count; ++k) {
    const int code = block.first + k;
    // The range test must come first: code is an int, so first + k can pass 255, and the || then
    // keeps drawn from being read beyond its end. A second drawing has to be refused because
    // SetPixel would mix both shapes without a sign of it.
    if (code > 0xFF || drawn[code]) throw "glyph drawn twice";
    drawn[code] = true;
  }
  for (int y = 0; y < 8; ++y) {
    const std::string_view row = block.rows[y];
    // With equal lengths every index below stays inside the row: the last one read is 9 * (count -
    // 1) + 7, which is width - 1, or 70 for a row of 71 characters.
    if (row.size() != width) throw "glyph rows of different lengths";
    for (int k = 0; k < count; ++k) {
      // Glyph k starts at column 9 * k, so its separator is the character just before: column 8
      // for the second glyph, 17 for the third. A row of the right length whose glyphs have
      // slipped sideways by a character is usually caught here or by the pixel test below.
      if (k > 0 && row[k * 9 - 1] != ' ') throw "glyphs not separated by one space";
      for (int x = 0; x < 8; ++x) {
        // For the letter A in the 0x40 block k is 1, so its pixels are columns 9 to 16. Its row 3
        // reads .XXXXX.. and becomes the byte 0x7C at index 523.
        const char c = row[k * 9 + x];
        if (c == 'X') {
          SetPixel(font, block.first + k, x, y);
        } else if (c != '.') {
          // Anything else, a small x or a stray space included, stops the build instead of passing
          // as a clear pixel.
          throw "glyph pixel neither 'X' nor '.'";
        }
      }
    }
  }
}

// Light, medium and dark shade: a quarter, a half and three quarters of the pixels.
constexpr void DrawShades(FontBytes& font) {
  // The patterns repeat every four columns and every two rows. Both divide the cell size of eight,
  // so shaded cells placed side by side or one above the other continue without a seam.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Even rows take columns 0 and 4, odd rows columns 2 and 6, which gives the bytes 0x88 and
      // 0x22 in turn: 2 of 8 pixels in each row, 16 of 64 in the cell.
      const bool light = x % 4 == (y % 2) * 2;
      // These are the pixels left clear in the dark shade: the light pattern moved by two columns,
      // so columns 2 and 6 in even rows and 0 and 4 in odd ones. What remains set is 0xDD and 0x77
      // in turn, 48 of 64 pixels.
      const bool dark_gap = x % 4 == (1 - y % 2) * 2;
      if (light) SetPixel(font, 0xB0, x, y);
      // A chessboard: 0xAA in even rows and 0x55 in odd rows.
      if ((x + y) % 2 == 0) SetPixel(font, 0xB1, x, y);
      if (!dark_gap) SetPixel(font, 0xB2, x, y);
    }
  }
}

// A box-drawing glyph from its joins. Single lines run along row 3 and column 3. A double arm is
// a band three pixels wide (rows or columns 2-4) of which only the edge pixels are drawn, so
// bands that meet merge into proper corners, tees and crossings. A single arm that ends on a
// double line stops at its near side; one that runs through crosses it.
constexpr void DrawBox(FontBytes& font, int code, Joins j) {
  // Pixel (x, y) is kept at band[y + 1][x + 1], so the coordinates -1 to 8 map to indexes 0 to 9.
  // Only 0 to 7 are drawn; the outer ring exists for the neighbour test below.
  bool band[10][10] = {};  // one pixel wider all round, so the cell edges are not band edges
  // Both corners are inclusive and must lie within -1 to 8. An arm is filled out to -1 or 8,
  // beyond the visible cell, so that it stays open there and runs on into the next character
  // instead of being closed with a line.
  auto fill = [&band](int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) band[y + 1][x + 1] = true;
    }
  };
  // Double arms cover the whole middle square when the other axis is double too, else they end
  // on the middle line where the single arms meet them.
  const bool h_double = j.left == 2 || j.right == 2;
  // Both flags must be known before the first fill, because the length of each arm depends on the
  // other axis.
  const bool v_double = j.up == 2 || j.down == 2;
  // In 0xB5 the vertical line is single, so the left arm ends at column 3 and its closing edge
  // falls on that line. In 0xBC the vertical arm is double, so the band goes on to column 4 and
  // fills the square where the two meet. With double arms on both sides and no double vertical,
  // the two fills share column 3 and leave no gap.
  if (j.left == 2) fill(-1, 2, v_double ? 4 : 3, 4);
  if (j.right == 2) fill(v_double ? 2 : 3, 2, 8, 4);
  if (j.up == 2) fill(2, -1, 4, h_double ? 4 : 3);
  if (j.down == 2) fill(2, h_double ? 2 : 3, 4, 8);
  // True only for a single line present on both sides. It decides whether the line may be drawn
  // across the space between the two lines of a double one.
  const bool h_through = j.left == 1 && j.right == 1;
  const bool v_through = j.up == 1 && j.down == 1;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool edge = false;
      // A band pixel is an edge when any of its eight neighbours is outside the band. The diagonal
      // ones matter: in 0xC9 the pixel (4, 4) has only (5, 5) missing, and it is the inner corner.
      // That glyph comes out as 0x3F, 0x20, 0x2F in rows 2 to 4 and 0x28 in rows 5 to 7.
      if (band[y + 1][x + 1]) {
        for (int dy = 0; dy <= 2; ++dy) {
          // The index offset of one is already part of this: dy and dx from 0 to 2 reach the
          // pixels y - 1 to y + 1 and x - 1 to x + 1. For x and y up to 7 the highest index is 9,
          // the last of the ring.
          for (int dx = 0; dx <= 2; ++dx) edge = edge || !band[y + dy][x + dx];
        }
      }
      // The space between the two lines of a double arm, which stays clear unless a single line
      // runs through it.
      const bool inside = band[y + 1][x + 1] && !edge;
      // Both halves include column 3, so a line from either side reaches the middle and joins a
      // vertical arm there. The same holds for row 3 in the next line.
      const bool on_h = y == 3 && ((j.left == 1 && x <= 3) || (j.right == 1 && x >= 3));
      const bool on_v = x == 3 && ((j.up == 1 && y <= 3) || (j.down == 1 && y >= 3));
      // In 0xB6 the left arm stops at the double line: row 3 is 0xE8, with the pixel between the
      // two verticals clear. In 0xD7 the line is present on both sides, so that pixel is set too
      // and row 3 is 0xFF. Without a double arm nothing is inside, and single lines are drawn
      // whole.
      const bool single = (on_h && (!inside || h_through)) || (on_v && (!inside || v_through));
      if (edge || single) SetPixel(font, code, x, y);
    }
  }
}

// Full block, lower half, left half, right half, upper half.
constexpr void DrawBlocks(FontBytes& font) {
  // Whole rows are assigned here, not OR-ed, so anything drawn earlier under these five codes
  // would be lost. BuildFont refuses art there, and the box characters end at 0xDA.
  for (int y = 0; y < 8; ++y) {
    font[0xDB * 8 + y] = 0xFF;
    // Rows 4 to 7 here and rows 0 to 3 for 0xDF: the two halves meet without overlap and together
    // make the full block. The left and right halves, 0xF0 and 0x0F, fit together in the same way.
    font[0xDC * 8 + y] = y >= 4 ? 0xFF : 0x00;
    font[0xDD * 8 + y] = 0xF0;
    font[0xDE * 8 + y] = 0x0F;
    font[0xDF * 8 + y] = y < 4 ? 0xFF : 0x00;
  }
}

// Runs only in the compiler: first the art, then the check that the generated range is still free,
// then the three generators. Any throw on the way ends the build, so a finished program holds a
// complete font and does no work for it at start.
consteval FontBytes BuildFont() {
  // The zeros are needed, since SetPixel only adds bits. They are also what leaves the codes that
  // nobody draws, 0x00 and 0xFF, blank.
  FontBytes font{};
  std::array<bool, 256> drawn{};
  for (const ArtBlock& block : kArt) DrawArt(font, drawn, block);
  // The generators neither read nor set drawn, so a clash with the art has to be found before they
  // run. Otherwise shades and box lines would merge with the drawn glyph and the blocks would
  // overwrite it.
  for (int code = 0xB0; code <= 0xDF; ++code) {
    if (drawn[code]) throw "generated glyph also drawn as art";
  }
  DrawShades(font);
  // The place in the table gives the code: entry 0 is 0xB3 and entry 39 is 0xDA. Moving or
  // inserting an entry shifts every later glyph. An entry left out at the end would become four
  // zeros, which draws a blank cell.
  for (std::size_t k = 0; k < kBoxJoins.size(); ++k) {
    DrawBox(font, static_cast<int>(0xB3 + k), kBoxJoins[k]);
  }
  // With these five the generated range is full: 3 shades, 40 box characters and 5 blocks make the
  // 48 codes 0xB0 to 0xDF.
  DrawBlocks(font);
  return font;
}

// The build happens here, and a bad glyph is reported as an error in this initialiser. The
// constant is local to this source file; other code reads the table below.
constexpr FontBytes kFont = BuildFont();

}  // namespace

// The eight offsets go up by 256 from 0 to 1792, and each step covers 32 glyphs of 8 bytes. They
// must stay in this order without a gap, because a glyph is found by its position alone: code c
// starts at byte 8 * c.
const uint8_t Font8x8[2048] = {VORBALIX_SPELL256(kFont, 0),    VORBALIX_SPELL256(kFont, 256),
                               VORBALIX_SPELL256(kFont, 512),  VORBALIX_SPELL256(kFont, 768),
                               VORBALIX_SPELL256(kFont, 1024), VORBALIX_SPELL256(kFont, 1280),
                               VORBALIX_SPELL256(kFont, 1536), VORBALIX_SPELL256(kFont, 1792)};

// 256 codes of 8 rows, one byte per row. The bound is written out in the definition, so this
// guards that number and not the contents.
static_assert(sizeof(Font8x8) == 2048);

}  // namespace vorbalix
