// The 67 built-in sprites: text art with a legend per picture, and wall pieces made from one band.
#include <array>
#include <cstdint>
#include <string_view>

#include "draw/sprites.h"

namespace vorbalix {
namespace {

using Pixels = std::array<uint8_t, kSpriteBytes>;

// One picture: 11 rows of 13 characters, one per pixel, and a legend "a=33 b=34 ..." giving each
// character its palette index. '.' is always colour 0, the background of the maze.
struct Art {
  // Both fields are views and own no text; the pictures below point them at string literals, which
  // last for the whole program.
  std::string_view legend;
  std::array<std::string_view, kSpriteHeight> rows;
};

// The legend as a table from pixel character to colour, read once per picture so that the
// store stays well within the compilers' limits on compile-time work.
struct LegendTable {
  // Indexed by the character's code, so only the 128 ASCII characters can stand for a pixel.
  std::array<uint8_t, 128> color{};
  // Kept apart from the colours because 0 is a valid colour: with P=0 in the legend, color['P'] is
  // the same as for a character never listed, and only this flag tells them apart.
  std::array<bool, 128> known{};
};

// Tries each position as the start of an entry and skips those that are not. In "a=26 b=22",
// position 0 gives a = 26, positions 1 to 4 fail the test for '=', and position 5 gives b = 22.
// The bound i + 2 < size leaves room for the '=' and one digit, so an empty legend yields '.'
// alone.
constexpr LegendTable ReadLegend(std::string_view legend) {
  LegendTable t;
  // Marked before the scan, so an entry for '.' in a legend would be ignored and the background
  // stays 0.
  t.known['.'] = true;  // colour 0
  for (std::size_t i = 0; i + 2 < legend.size(); ++i) {
    const char c = legend[i];
    // An entry starts the legend or follows a space, and its second character is '='.
    if (legend[i + 1] != '=' || (i > 0 && legend[i - 1] != ' ')) continue;
    // Where char is signed, a byte above 127 is negative and would index outside the tables. For a
    // character listed twice the first entry counts.
    if (c < 0 || t.known[static_cast<uint8_t>(c)]) continue;
    int value = 0;
    std::size_t k = i + 2;
    if (legend[k] < '0' || legend[k] > '9') continue;
    // The size is tested before the character, because the last number runs up to the end of the
    // legend.
    for (; k < legend.size() && legend[k] >= '0' && legend[k] <= '9'; ++k) {
      value = value * 10 + (legend[k] - '0');
    }
    // The store is built in a constant expression, where reaching a throw is a compile error. A
    // bad legend therefore stops the build instead of being cut to eight bits.
    if (value > 255) throw "legend colour above 255";
    t.color[static_cast<uint8_t>(c)] = static_cast<uint8_t>(value);
    t.known[static_cast<uint8_t>(c)] = true;
  }
  return t;
}

// Turns a picture into palette indices, row after row. In kDot the 'a' at row 4, column 5 goes to
// byte 4 * 13 + 5 = 57 with colour 26. The three checks, here and in ReadLegend, make a slip in
// the art fail the build.
constexpr Pixels Paint(const Art& art) {
  const LegendTable legend = ReadLegend(art.legend);
  Pixels out{};
  for (int r = 0; r < kSpriteHeight; ++r) {
    // Also catches a picture with too few rows, since the missing ones are empty views of size 0.
    if (art.rows[r].size() != kSpriteWidth) throw "a picture row is not 13 pixels wide";
    for (int c = 0; c < kSpriteWidth; ++c) {
      const char ch = art.rows[r][c];
      // The sign test comes first, as it guards the index into the table that follows it.
      if (ch < 0 || !legend.known[static_cast<uint8_t>(ch)]) {
        throw "a pixel character missing from its picture's legend";
      }
      out[r * kSpriteWidth + c] = legend.color[static_cast<uint8_t>(ch)];
    }
  }
  return out;
}

// ---- Wall pieces -------------------------------------------------------------------------------
// A wall is a band five pixels thick along lines from the box centre (column 6, row 5) to the
// edges it joins: rows 3-7 across, columns 4-8 down, coloured 135, 133, 131, 133, 135 from one
// side to the other. Palette entries 131, 133 and 135 belong to the walls alone.
constexpr uint8_t kWallCentre = 131;
// SetWalls gives each of these entries its own colour, so the band's shading can change without
// touching a pixel.
constexpr uint8_t kWallInner = 133;
constexpr uint8_t kWallOuter = 135;
// The exact middle of a 13 by 11 box: six columns lie on either side of column 6 and five rows on
// either side of row 5. Bands reaching opposite edges therefore keep the same line from one cell
// to the next.
constexpr int kCentreCol = 6;
constexpr int kCentreRow = 5;

// One bit for each edge, so that the joins of a piece combine by OR: right and down together are
// 12.
constexpr uint8_t kJoinUp = 1, kJoinLeft = 2, kJoinRight = 4, kJoinDown = 8;
// Indexed by the line number that LineAt and LineOnArc return; kNoLine lies past its end and must
// be tested for first.
constexpr uint8_t kBandColors[3] = {kWallCentre, kWallInner, kWallOuter};
// Larger than each real line number, so that the smallest number wins when WallLine compares the
// arms of a piece.
constexpr int kNoLine = 3;

// The band line (0 centre, 1 inner, 2 outer, kNoLine outside) at distance sqrt(d2) from the
// centre line, rounded to the nearest pixel.
constexpr int LineAt(int d2) {
  // Works on squares because the limits 0.5, 1.5 and 2.5 square to 0.25, 2.25 and 6.25: whole
  // numbers up to 0, 2 and 6 fall inside them. A pixel one across and one along has d2 = 2, a
  // distance of about 1.41, and belongs to the inner line.
  return d2 == 0 ? 0 : d2 <= 2 ? 1 : d2 <= 6 ? 2 : kNoLine;
}

// The same for a corner's outer side, which follows an arc of radius 1 around the point one
// pixel inside the bend: the distance is |p - a| - 1, so the rounding limits move outwards.
constexpr int LineOnArc(int d2) {
  // With the radius added, the limits 1.5, 2.5 and 3.5 square to 2.25, 6.25 and 12.25, hence 2, 6
  // and 12. The bend itself lies one pixel from the arc's centre both ways, so d2 = 2 puts it on
  // the centre line.
  return d2 <= 2 ? 0 : d2 <= 6 ? 1 : d2 <= 12 ? 2 : kNoLine;
}

// True for exactly two joins, one sideways and one up or down. A straight wall also has two, but
// both on one axis, and a tee has three; those keep straight lines throughout.
constexpr bool IsCorner(uint8_t joins) {
  const bool across = joins & (kJoinLeft | kJoinRight);
  const bool down = joins & (kJoinUp | kJoinDown);
  const int count =
      !!(joins & kJoinUp) + !!(joins & kJoinLeft) + !!(joins & kJoinRight) + !!(joins & kJoinDown);
  return count == 2 && across && down;
}

// Gives the band line that covers pixel (c, r), or kNoLine. The outside of a corner is measured
// from the arc, and the rest from the nearest arm, so the lines of meeting arms run into each
// other.
constexpr int WallLine(uint8_t joins, int c, int r) {
  const int dc = c - kCentreCol;
  const int dr = r - kCentreRow;
  if (IsCorner(joins)) {
    // The signs point along the two arms, which folds the four possible corners into one case.
    // Without a right join a corner must have a left one, and likewise up for down.
    const int sc = (joins & kJoinRight) ? 1 : -1;
    const int sr = (joins & kJoinDown) ? 1 : -1;
    // The quarter facing away from both arms, with its two border lines. For a right and down
    // corner, pixel (5, 4) has dc = dr = -1 and d2 = 4 + 4 = 8, an outer pixel; (4, 3) has d2 = 9
    // + 9 = 18 and stays background, which rounds the corner off.
    if (dc * sc <= 0 && dr * sr <= 0) {
      return LineOnArc((dc - sc) * (dc - sc) + (dr - sr) * (dr - sr));
    }
  }
  // Distance to the nearest centre line, each running from the box centre to its edge.
  int best = kNoLine;
  // Here `along` is how far the pixel lies behind the arm's start, 0 beside the arm, and `across`
  // is its distance to the side. The lowest line number is kept, so where arms cross the one
  // nearer its centre line shows.
  const auto take = [&best](int along, int across) {
    const int line = LineAt(along * along + across * across);
    best = line < best ? line : best;
  };
  // An arm starts at the box centre, so a pixel on the far side of the centre is measured to that
  // starting point, which gives the arm a rounded end. In a cross, pixel (4, 4) is outer for the
  // upward arm (across -2) but inner for the left arm (across -1), and inner wins.
  if (joins & kJoinRight) take(dc < 0 ? dc : 0, dr);
  if (joins & kJoinLeft) take(dc > 0 ? dc : 0, dr);
  if (joins & kJoinDown) take(dr < 0 ? dr : 0, dc);
  if (joins & kJoinUp) take(dr > 0 ? dr : 0, dc);
  return best;
}

// Draws the piece that joins the given edges. Pixels off the band keep the 0 they start with, the
// background colour.
constexpr Pixels Wall(uint8_t joins) {
  Pixels out{};
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      const int line = WallLine(joins, c, r);
      // The test must come before the lookup, as kNoLine would read past the three band colours.
      if (line != kNoLine) out[r * kSpriteWidth + c] = kBandColors[line];
    }
  }
  return out;
}

// A wall from one edge ending in a blunt tip: the centre and inner lines reach the tip's last
// pixel, the outer lines stop one pixel before it.
constexpr Pixels WallEnd(bool from_left) {
  // One routine serves both ends by swapping the axes: `along` runs from the joined edge, left or
  // top, towards the tip, and `across` is measured from the band's centre line.
  Pixels out{};
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      const int along = from_left ? c : r;
      const int across = from_left ? r - kCentreRow : c - kCentreCol;
      // The last pixel of the band: column 8 is two past the centre column, row 6 one past the
      // centre row.
      const int tip = from_left ? 8 : 6;
      // Written out because std::abs is not usable in constant expressions before C++23.
      const int a = across < 0 ? -across : across;
      // From the left, column 7 is painted in rows 3 to 7 but column 8 only in rows 4 to 6, which
      // takes the tip's two corners off.
      if (along > tip || a > 2 || (along == tip && a == 2)) continue;
      // On a straight band the distance from the centre line is itself the line number: 0, 1 or 2.
      out[r * kSpriteWidth + c] = kBandColors[a];
    }
  }
  return out;
}

// clang-format off
// ---- Maze objects ------------------------------------------------------------------------------
constexpr Art kDot = {"a=26 b=22 c=16", {
    ".............",
    ".............",
    ".............",
    ".............",
    ".....aba.....",
    ".....bcb.....",
    ".....aba.....",
    ".............",
    ".............",
    ".............",
    ".............",
}};

// A disc shaded from its centre (a) to its rim (e); the pill and the vanishing-walls item.
constexpr std::array<std::string_view, kSpriteHeight> kDisc = {
    ".............",
    ".............",
    ".....eee.....",
    "....edcde....",
    "...ecbbbce...",
    "...ecbabce...",
    "...ecbbbce...",
    "....edcde....",
    ".....eee.....",
    ".............",
    ".............",
};
// The shape lives in kDisc and the colours here, so the shading can be changed without redrawing.
constexpr Art kPill = {"a=96 b=99 c=103 d=107 e=111", kDisc};
// The walls-vanish item: a red orb in a broken ring, the size of a cell, unlike any dot or pill.
constexpr Art kRedDisc = {"a=32 b=35 c=38 d=41 e=44 f=36", {
    "....fffff....",
    ".............",
    ".....bbc.....",
    ".f..babcd..f.",
    ".f.baabccd.f.",
    ".f.bbbccdd.f.",
    ".f.bccddde.f.",
    ".f..cddee..f.",
    ".....dee.....",
    ".............",
    "....fffff....",
}};

// ---- Monsters ----------------------------------------------------------------------------------
// Shaded by the distance from the centre column: a in the middle to f at the sides. The eyes
// (W white, P pupil) must stay exactly here: the eye routine rewrites them in place.
constexpr std::array<std::string_view, kSpriteHeight> kMonsterShape = {
    "....cbabc....",
    "..edcbabcde..",
    ".feWWbabWWef.",
    ".fWPPWaWPPWf.",
    ".fWPPWaWPPWf.",
    ".feWWbabWWef.",
    ".fedcbabcdef.",
    ".fedcbabcdef.",
    ".fedcbabcdef.",
    ".fedcbabcdef.",
    ".fe.cb.bc.ef.",
};
// The four monsters differ only in the body colours a to f. W and P must stay 15 and 0 in each, so
// that the eyes have the same values whichever monster is drawn. The pupil's 0 is also the
// background's, so a pixel's value alone does not tell the two apart.
constexpr Art kMonster0 = {"a=33 b=34 c=35 d=37 e=39 f=41 W=15 P=0", kMonsterShape};
constexpr Art kMonster1 = {"a=178 b=179 c=181 d=183 e=185 f=187 W=15 P=0", kMonsterShape};
constexpr Art kMonster2 = {"a=96 b=97 c=99 d=101 e=103 f=105 W=15 P=0", kMonsterShape};
constexpr Art kMonster3 = {"a=141 b=143 c=145 d=147 e=150 f=153 W=15 P=0", kMonsterShape};
// Has the outline of the other monsters but no W or P pixels: the eyes are holes in the body, at
// rows 3 and 4.
constexpr Art kScared = {"a=19 b=20 c=21 d=22 e=24 f=25", {
    "....cbabc....",
    "..edcbabcde..",
    ".fedcbabcdef.",
    ".fe..bab..ef.",
    ".fe..bab..ef.",
    ".fedcbabcdef.",
    ".fe.c.a.c.ef.",
    ".f.d.b.b.d.f.",
    ".fedcbabcdef.",
    ".fedcbabcdef.",
    ".fe.cb.bc.ef.",
}};

// ---- The hero ----------------------------------------------------------------------------------
// A ball lit from the upper left (a) to its dark lower right (i), W the eye, P its pupil.
constexpr std::string_view kHeroLegend = "a=66 b=67 c=68 d=69 e=70 f=71 g=72 h=73 i=74 W=15 P=0";
// The mouth is nearly shut, a gap one pixel high: row 5 is background from column 6 to the right
// edge. The three phases keep the same eye, back and outline on the left, so only the mouth seems
// to move.
constexpr Art kHeroRight0 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbWWdefg..",
    ".dcbaWPdefgh.",
    ".dcbbbcdefgh.",
    ".dcccc.......",
    ".edddddefghi.",
    ".feeeeeffghi.",
    "..fffffgghi..",
    "...gggghhi...",
    "....hhhii....",
}};
// DrawLevel also uses this half-open phase as the icon beside the number of lives.
constexpr Art kHeroRight1 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbWWdefg..",
    ".dcbaWPdef...",
    ".dcbbbcd.....",
    ".dcccc.......",
    ".eddddde.....",
    ".feeeeeffg...",
    "..fffffgghi..",
    "...gggghhi...",
    "....hhhii....",
}};
// The widest phase: the gap now cuts into rows 2 to 8, yet the eye at columns 5 and 6 stays whole.
constexpr Art kHeroRight2 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbWWde....",
    ".dcbaWPd.....",
    ".dcbbbc......",
    ".dcccc.......",
    ".eddddd......",
    ".feeeeef.....",
    "..fffffgg....",
    "...gggghhi...",
    "....hhhii....",
}};
// The downward hero is drawn separately, not as a turned copy: the box is 13 by 11, so a quarter
// turn would not fit, and the light must still come from the upper left. The mouth opens along
// column 6, from row 5 to the bottom.
constexpr Art kHeroDown0 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbbcdefg..",
    ".dcbabcdefgh.",
    ".dcbbbcdWWgh.",
    ".dcccc.dPWgh.",
    ".edddd.efghi.",
    ".feeee.ffghi.",
    "..ffff.gghi..",
    "...ggg.hhi...",
    "....hh.ii....",
}};
// As the mouth widens the lower edge goes with it: row 10 is empty here, and rows 9 and 10 in the
// next phase.
constexpr Art kHeroDown1 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbbcdefg..",
    ".dcbabcdefgh.",
    ".dcbbbcdWWgh.",
    ".dcccc.dPWgh.",
    ".edddd.efghi.",
    ".feee...fghi.",
    "..fff...ghi..",
    "...g.....i...",
    ".............",
}};
constexpr Art kHeroDown2 = {kHeroLegend, {
    "....dddef....",
    "...ccccdef...",
    "..cbbbcdefg..",
    ".dcbabcdefgh.",
    ".dcbbbcdWWgh.",
    ".dcccc.dPWgh.",
    ".eddd...fghi.",
    ".fee.....ghi.",
    "..f.......i..",
    ".............",
    ".............",
}};

// ---- Fruits and other prizes (22-51) -----------------------------------------------------------
constexpr Art kCherries = {"R=34 r=38 w=12 g=2 L=10 l=100", {
    ".......gg....",
    "......g.gLL..",
    ".....g..gLll.",
    "....g....g...",
    "...g.....g...",
    "..RRR...RRR..",
    ".RwRRR.RwRRR.",
    ".RRRRR.RRRRR.",
    ".RRRRr.RRRRr.",
    "..RRr...RRr..",
    ".............",
}};
constexpr Art kStrawberry = {"R=34 r=38 y=14 G=10 g=2", {
    ".....g.g.....",
    "...gGgGgGg...",
    "..RRgGgGgRR..",
    ".RRyRRRRyRRR.",
    ".RRRRyRRRRyR.",
    ".RyRRRRyRRRR.",
    "..RRyRRRRyR..",
    "..RRRRyRRRr..",
    "...RyRRRRr...",
    "....RRRrr....",
    "......r......",
}};
constexpr Art kOrange = {"a=48 o=57 d=60 g=2 L=10", {
    "......gLL....",
    "......g......",
    "....ooooo....",
    "...oaaoooo...",
    "..oaaoooooo..",
    "..oaooooood..",
    "..ooooooood..",
    "..ooooooodd..",
    "..ooooooddd..",
    "...ooooddd...",
    "....ooddd....",
}};
// Reaches columns 0 and 12, the full width of the box; unlike the walls, a prize has no fixed
// margin to keep.
constexpr Art kLemon = {"y=14 Y=66 d=70 w=15", {
    ".............",
    ".............",
    "....yyyyy....",
    "..yywwyyyyy..",
    ".yywyyyyyyyy.",
    "yyyyyyyyyyyyd",
    ".yyyyyyyyyyd.",
    "..yyyyyyydd..",
    "....ddddd....",
    ".............",
    ".............",
}};
constexpr Art kApple = {"R=34 r=39 w=12 b=6 L=10", {
    "......b......",
    "......bLL....",
    "..RRR.bRRR...",
    ".RwwRRRRRRR..",
    ".RwRRRRRRRRr.",
    ".RRRRRRRRRRr.",
    ".RRRRRRRRRRr.",
    ".RRRRRRRRRrr.",
    "..RRRRRRRrr..",
    "...RRrRRrr...",
    ".............",
}};
constexpr Art kPear = {"p=82 P=86 w=80 b=6 L=10", {
    "......b......",
    "......bLL....",
    ".....ppp.....",
    "....pwppp....",
    "....ppppP....",
    "...pwpppPP...",
    "..pwpppppPP..",
    "..pppppppPP..",
    "..ppppppPPP..",
    "...pppPPPP...",
    ".....PPPP....",
}};
constexpr Art kGrapes = {"a=13 v=5 d=170 g=2 L=10", {
    "......g......",
    ".....gLLL....",
    "...avvavva...",
    "..vvdvvdvvd..",
    "..avvavvavv..",
    "...vvdvvdv...",
    "...avvavva...",
    "....vvdvvd...",
    ".....avva....",
    "......vd.....",
    ".............",
}};
constexpr Art kBanana = {"y=14 Y=68 d=72 b=6", {
    "..........bb.",
    "..........yY.",
    ".........yyY.",
    "........yyYY.",
    ".......yyyYd.",
    "......yyyYYd.",
    "....yyyyYYd..",
    "..yyyyyYYdd..",
    "byyyyYYYdd...",
    ".bYYYddd.....",
    ".............",
}};
// Letters have a meaning only within their own picture: G is 2 and g is 10 here, the other way
// round from kStrawberry. Rows copied between pictures need their legend entries checked.
constexpr Art kWatermelon = {"G=2 g=10 w=15 R=34 r=12 k=8", {
    ".............",
    ".............",
    "GgwRRRRRRRwgG",
    ".GgwRkRRkwgG.",
    ".GgwRRRRRwgG.",
    "..GgwRkRwgG..",
    "...GgwRwgG...",
    "....GgwgG....",
    ".....GgG.....",
    "......G......",
    ".............",
}};
constexpr Art kPeach = {"p=50 o=57 s=52 w=48 g=2 L=10", {
    "......g......",
    "....LLgLL....",
    "....ppspp....",
    "...pwpsppo...",
    "..pwppsppoo..",
    "..pwppsppoo..",
    "..ppppsppoo..",
    "..ppppspooo..",
    "..ppppsoooo..",
    "...ppsoooo...",
    "....ppooo....",
}};
constexpr Art kPlum = {"v=5 V=167 a=13 g=6", {
    "......g......",
    ".....g.......",
    "....vvvvv....",
    "...vavvvvv...",
    "..vavvvvvvv..",
    "..vavvvvvvV..",
    "..vvvvvvvvV..",
    "..vvvvvvvVV..",
    "...vvvvvVV...",
    "....VVVVV....",
    ".............",
}};
constexpr Art kPineapple = {"G=10 g=2 y=14 b=6 o=57", {
    "...G..G..G...",
    "....GgGgG....",
    "......g......",
    "....yoyoy....",
    "...oybyboy...",
    "...yoyoyoy...",
    "...oybyboy...",
    "...yoyoyoy...",
    "...oybyboy...",
    "....yoyoy....",
    ".............",
}};
constexpr Art kBell = {"y=14 Y=66 d=227 w=15 R=34", {
    "......d......",
    ".....yyy.....",
    "....ywyyy....",
    "....wyyyY....",
    "...ywyyyYY...",
    "...wyyyyYY...",
    "..ywyyyyyYY..",
    ".yyyyyyyyyYY.",
    ".ddddddddddd.",
    "......RR.....",
    ".............",
}};
// The ring of the key is open: its middle is '.', so it has the maze's background colour.
constexpr Art kKey = {"y=14 Y=66 d=227", {
    ".............",
    ".............",
    "..yyy........",
    ".yY.Yy.......",
    ".y...yyyyyyy.",
    ".y...yYYYYYYd",
    ".yY.Yd..d.d.d",
    "..ddd...d.d..",
    ".............",
    ".............",
    ".............",
}};
constexpr Art kBalloon = {"R=34 r=39 w=15 s=7", {
    "....RRRRR....",
    "...RwwRRRR...",
    "..RwRRRRRRr..",
    "..RwRRRRRRr..",
    "..RRRRRRRRr..",
    "...RRRRRRr...",
    "....RRRrr....",
    "......r......",
    "......s......",
    ".....s.......",
    "......s......",
}};
constexpr Art kMushroom = {"R=34 r=39 w=15 s=18 S=22", {
    ".............",
    "....RRRRR....",
    "..RRwwRRwRR..",
    ".RwwwRRRRRRR.",
    ".RRRRRRwwRRr.",
    "RRwRRRRwwRRrr",
    "rrrrrrrrrrrrr",
    ".....wsS.....",
    ".....wsS.....",
    "....wwssS....",
    ".............",
}};
constexpr Art kCarrot = {"o=56 d=59 G=10 g=2", {
    "..........G.G",
    ".........GgG.",
    "........ooG.G",
    ".......ooooG.",
    "......ooodo..",
    ".....ooooo...",
    "....odooo....",
    "...ooood.....",
    "..oodoo......",
    ".ooo.........",
    ".o...........",
}};
// The seeds are given as k=0, the same value as '.'. The letter only makes the art easier to read;
// the painted bytes do not differ from background.
constexpr Art kKiwi = {"b=6 B=200 G=10 g=2 w=15 k=0", {
    ".............",
    "....bbbbb....",
    "...bGGGGGb...",
    "..bGgkGkgGb..",
    ".bGkGGwGGkGb.",
    ".bGGGwwwGGGb.",
    ".bGkGGwGGkGb.",
    "..bGgkGkgGb..",
    "...bGGGGGb...",
    "....bbbbb....",
    ".............",
}};
constexpr Art kEggplant = {"v=5 V=170 a=13 G=10 g=2", {
    "...........g.",
    ".........gGg.",
    "........gGGg.",
    ".......vvgg..",
    "......vavvv..",
    ".....vavvvV..",
    "....vavvvVV..",
    "..vvavvvvV...",
    ".vvvvvvvVV...",
    ".vvvvvVVV....",
    "..VVVVV......",
}};
constexpr Art kIceCream = {"p=13 P=177 w=15 b=227 B=6", {
    ".....ppp.....",
    "...pppwpp....",
    "..ppwwpppp...",
    "..pwppppPP...",
    "..ppppppPP...",
    "..bbbbbbbb...",
    "...bBbBbB....",
    "...BbBbBb....",
    "....bBbB.....",
    ".....bB......",
    "......B......",
}};
constexpr Art kHeart = {"R=34 r=39 w=15", {
    ".............",
    "..RRR...RRR..",
    ".RwwRR.RRRRr.",
    ".RwRRRRRRRRr.",
    ".RRRRRRRRRRr.",
    "..RRRRRRRRr..",
    "...RRRRRRr...",
    "....RRRRr....",
    ".....RRr.....",
    "......r......",
    ".............",
}};
constexpr Art kDiamond = {"w=15 c=11 C=3 b=9 B=1", {
    ".............",
    ".............",
    "...wwcccbb...",
    "..wccwcbbCB..",
    ".wwwwccbbbBB.",
    "..wcccccbbB..",
    "...ccccbbB...",
    "....cccbB....",
    ".....cbB.....",
    "......B......",
    ".............",
}};
// The edges are shaded as if lit from the left, with y, then Y, then d, as on several of the
// yellow prizes.
constexpr Art kStar = {"y=14 Y=66 d=70", {
    "......y......",
    "......y......",
    ".....yyY.....",
    "yyyyyyyYYYYYd",
    ".yyyyyyYYYYd.",
    "..yyyyyYYYd..",
    "...yyyYYYd...",
    "...yyyYYYd...",
    "..yyyd..YYd..",
    "..yyd....Yd..",
    ".yd........d.",
}};
constexpr Art kCrown = {"y=14 Y=66 d=227 R=34 B=9 G=10", {
    ".............",
    ".y....y....y.",
    ".yy..yRy..yy.",
    ".yyy.yyy.yyy.",
    ".yyyyyyyyyyy.",
    ".yyyyyyyyyyy.",
    ".yRyyByyGyyR.",
    ".yyyyyyyyyyy.",
    ".ddddddddddd.",
    ".............",
    ".............",
}};
constexpr Art kPumpkin = {"o=57 d=60 y=56 G=10 g=2", {
    "......gG.....",
    ".....gg......",
    "..oodoodoo...",
    ".oyodooodoo..",
    "oyodooodoodo.",
    "oooooooodood.",
    "ooodooodoodd.",
    "ooodooodoodd.",
    ".oodooodddd..",
    "..ooddddd....",
    ".............",
}};
constexpr Art kNotes = {"c=11 C=3", {
    ".............",
    "....cccccccc.",
    "....cccccccc.",
    "....c......c.",
    "....c......c.",
    "....c......c.",
    "....c......c.",
    "..ccc....ccc.",
    ".ccccC..ccccC",
    ".cccC...cccC.",
    "..CC.....CC..",
}};
// The eyes and mouth are k=0 and so come out in the background colour, like holes in the disc.
constexpr Art kFace = {"y=14 Y=66 d=70 k=0", {
    "....yyyyy....",
    "..yyyyyyyyy..",
    ".yyykyyykyyY.",
    ".yyykyyykyyY.",
    "yyyyyyyyyyyYY",
    "yyyyyyyyyyyYY",
    "yykyyyyyykyYd",
    ".yykyyyykyYd.",
    ".yyykkkkyYYd.",
    "..yyyyyYYdd..",
    "....Yyddd....",
}};
constexpr Art kCorn = {"y=14 Y=66 G=10 g=2", {
    ".........yYy.",
    "........yYyYy",
    ".......yYyYyY",
    "......yYyYyYy",
    ".....yYyYyYy.",
    "....GyYyYyY..",
    "...GgGYyYy...",
    "..GgGgGyY....",
    ".GgG.GgG.....",
    "GgG...G......",
    "gG...........",
}};
constexpr Art kCandy = {"r=12 R=34 w=15 y=14", {
    ".............",
    ".............",
    ".r.........r.",
    ".rr..RRR..rr.",
    ".rrrRwwRRrrr.",
    ".yrRwRyRRRry.",
    ".rrrRRyRRrrr.",
    ".rr..RRR..rr.",
    ".r.........r.",
    ".............",
    ".............",
}};
constexpr Art kCheese = {"y=14 Y=66 d=70 k=227", {
    ".............",
    ".........yy..",
    "......yyyyYY.",
    "...yyyyyyYYY.",
    ".yyyyyyYYYYY.",
    ".ddddddddddd.",
    ".ydkYYYYkYYY.",
    ".YkkYYYYYYkY.",
    ".YYYYkYYYYYY.",
    ".YYYYYYYYYYd.",
    ".ddddddddddd.",
}};

// ---- Bonus items (52-58) -----------------------------------------------------------------------
constexpr Art kBomb = {"k=25 K=28 w=17 c=20 b=6 y=14 r=12", {
    "..........y.r",
    ".........b.y.",
    "........b..r.",
    "....kkkcc....",
    "...kkkkkkk...",
    "..kwwkkkkkk..",
    "..kwkkkkkkK..",
    "..kkkkkkkkK..",
    "..kkkkkkkKK..",
    "...kkkkKKK...",
    "....KKKKK....",
}};
// Goes into the store as SPR_BOMBS, while the single bomb above is SPR_BOMB; the two names differ
// by one letter.
constexpr Art kCrate = {"d=6 b=205 L=199", {
    ".............",
    ".ddddddddddd.",
    ".dLbbbbbbbLd.",
    ".dbLbbbbbLbd.",
    ".dbbLbbbLbbd.",
    ".dbbbLbLbbbd.",
    ".dbbbbLbbbbd.",
    ".dbbbLbLbbbd.",
    ".dbbLbbbLbbd.",
    ".dbLbbbbbLbd.",
    ".ddddddddddd.",
}};
constexpr Art kHourglass = {"d=6 D=227 g=7 y=14 Y=66", {
    "..DDDDDDDDD..",
    "...g.....g...",
    "...gyyyyyg...",
    "....gyyyg....",
    ".....gyg.....",
    "......y......",
    ".....g.g.....",
    "....g.y.g....",
    "...g.yYy.g...",
    "...gyYYYyg...",
    "..ddddddddd..",
}};
// A standing figure, not the hero's ball; the icon in the status line is a hero picture instead.
constexpr Art kLife = {"w=15 W=22", {
    ".....wwW.....",
    "....wwwwW....",
    "....wwwwW....",
    ".....wwW.....",
    "...wwwwwwW...",
    "..ww.wwW.WW..",
    "..w..wwW..W..",
    ".....wwW.....",
    "....ww.WW....",
    "....ww.WW....",
    "...www.WWW...",
}};
constexpr Art kDoor = {"d=6 b=205 P=212 p=200 y=14", {
    "..ddddddddd..",
    "..dbbbbbbbd..",
    "..dbPPPPbbd..",
    "..dbPppPbbd..",
    "..dbPPPPbbd..",
    "..dbbbbbyyd..",
    "..dbbbbbyyd..",
    "..dbPPPPbbd..",
    "..dbPppPbbd..",
    "..dbPPPPbbd..",
    "..dbbbbbbbd..",
}};
// Uses greys from its own legend, where w is 16 and not the 15 that w means in many of the prizes.
constexpr Art kDeathCross = {"w=16 g=22", {
    ".....wwg.....",
    ".....wwg.....",
    "..wwwwwwwwg..",
    "..wwwwwwwwg..",
    "..gggwwgggg..",
    ".....wwg.....",
    ".....wwg.....",
    ".....wwg.....",
    ".....wwg.....",
    ".....wwg.....",
    ".....ggg.....",
}};

// ---- Blast phases (59-62) and points (63-66) ---------------------------------------------------
constexpr std::string_view kBlastLegend = "W=15 y=14 a=32 b=33 c=34 d=35 e=36 f=37";
// The burst grows from a white-hot spark the size of a dot (59, also the release item, yellow
// and white so that it is never taken for a grey dot) over a small star (60) and a dense star
// (61, also over a caught hero) to the full disc (62).
constexpr Art kBlast0 = {kBlastLegend, {
    ".............",
    ".............",
    ".............",
    ".............",
    ".....yWy.....",
    ".....WWW.....",
    ".....yWy.....",
    ".............",
    ".............",
    ".............",
    ".............",
}};
// The phases share one legend, so a letter keeps its colour from one to the next. A picture need
// not use all of its letters: kBlast0 has W and y alone.
constexpr Art kBlast1 = {kBlastLegend, {
    ".............",
    ".............",
    "....e.d.e....",
    ".....cbc.....",
    "...cayWyac...",
    "...dbWWWbd...",
    "...cayWyac...",
    ".....cbc.....",
    "....e.d.e....",
    ".............",
    ".............",
}};
// Each phase reaches one row further up and down than the last here: rows 2 to 8 before it, 1 to 9
// in this one, 0 to 10 in the next.
constexpr Art kBlast2 = {kBlastLegend, {
    ".............",
    "...f..e..f...",
    "....e.c.e....",
    "....dbabd....",
    "..e.ayyya.e..",
    ".fdbyyWyybdf.",
    "..e.ayyya.e..",
    "....dbabd....",
    "....e.c.e....",
    "...f..e..f...",
    ".............",
}};
// Rows 4 to 6 fill all 13 columns; the burst cannot grow further within one sprite.
constexpr Art kBlast3 = {kBlastLegend, {
    "....feeef....",
    "..fedddddef..",
    ".fedcbbbcdef.",
    ".edbayyyabde.",
    "fdcayyWyyacdf",
    "fdcayWWWyacdf",
    "fdcayyWyyacdf",
    ".edbayyyabde.",
    ".fedcbbbcdef.",
    "..fedddddef..",
    "....feeef....",
}};

// Digits are three pixels wide and five high, at columns 1, 5 and 9 with an empty column between
// them. The four values differ in the first digit alone.
constexpr Art kPoints100 = {"W=15", {
    ".............",
    ".............",
    ".............",
    "..W..WWW.WWW.",
    ".WW..W.W.W.W.",
    "..W..W.W.W.W.",
    "..W..W.W.W.W.",
    ".WWW.WWW.WWW.",
    ".............",
    ".............",
    ".............",
}};
constexpr Art kPoints200 = {"W=15", {
    ".............",
    ".............",
    ".............",
    ".WW..WWW.WWW.",
    "...W.W.W.W.W.",
    "..W..W.W.W.W.",
    ".W...W.W.W.W.",
    ".WWW.WWW.WWW.",
    ".............",
    ".............",
    ".............",
}};
constexpr Art kPoints400 = {"W=15", {
    ".............",
    ".............",
    ".............",
    ".W.W.WWW.WWW.",
    ".W.W.W.W.W.W.",
    ".WWW.W.W.W.W.",
    "...W.W.W.W.W.",
    "...W.WWW.WWW.",
    ".............",
    ".............",
    ".............",
}};
constexpr Art kPoints800 = {"W=15", {
    ".............",
    ".............",
    ".............",
    ".WWW.WWW.WWW.",
    ".W.W.W.W.W.W.",
    ".WWW.W.W.W.W.",
    ".W.W.W.W.W.W.",
    ".WWW.WWW.WWW.",
    ".............",
    ".............",
    ".............",
}};

// clang-format on

// ---- The store ---------------------------------------------------------------------------------
constexpr std::array<Art, 30> kFruits = {
    kCherries,   kStrawberry, kOrange,   kLemon,     kApple, kPear,    kGrapes,  kBanana,
    kWatermelon, kPeach,      kPlum,     kPineapple, kBell,  kKey,     kBalloon, kMushroom,
    kCarrot,     kKiwi,       kEggplant, kIceCream,  kHeart, kDiamond, kStar,    kCrown,
    kPumpkin,    kNotes,      kFace,     kCorn,      kCandy, kCheese};

// Puts each picture in the slot its number names, so the order of the statements does not matter.
// It makes 66 pictures for 67 slots, and a slot without one keeps its zeros, an empty picture,
// with no error. A number outside the array does stop the build.
constexpr std::array<Pixels, kSpriteCount> BuildStore() {
  std::array<Pixels, kSpriteCount> store{};
  store[SPR_DOT] = Paint(kDot);
  store[SPR_PILL] = Paint(kPill);
  // The store has one corner, open to the right and down. DrawLevel gets a mirror value from
  // GetIndex along with each sprite number and passes both to DrawSprite.
  store[SPR_WALL_CORNER] = Wall(kJoinRight | kJoinDown);
  store[SPR_WALL_TEE_DOWN] = Wall(kJoinLeft | kJoinRight | kJoinDown);
  store[SPR_WALL_TEE_RIGHT] = Wall(kJoinUp | kJoinDown | kJoinRight);
  store[SPR_WALL_CROSS] = Wall(kJoinUp | kJoinLeft | kJoinRight | kJoinDown);
  store[SPR_WALL_HORZ] = Wall(kJoinLeft | kJoinRight);
  store[SPR_WALL_VERT] = Wall(kJoinUp | kJoinDown);
  // The name tells the edge the wall comes from, not the side where the tip is: this one enters at
  // the left and ends at column 8.
  store[SPR_WALL_END_LEFT] = WallEnd(true);
  store[SPR_WALL_END_UP] = WallEnd(false);
  store[SPR_MONSTER + 0] = Paint(kMonster0);
  store[SPR_MONSTER + 1] = Paint(kMonster1);
  store[SPR_MONSTER + 2] = Paint(kMonster2);
  store[SPR_MONSTER + 3] = Paint(kMonster3);
  store[SPR_SCARED] = Paint(kScared);
  // The phase number is added to the first sprite of the direction, so the three must stay
  // together and in order of opening. The store holds hero pictures for right and down only.
  store[SPR_HERO_RIGHT + 0] = Paint(kHeroRight0);
  store[SPR_HERO_RIGHT + 1] = Paint(kHeroRight1);
  store[SPR_HERO_RIGHT + 2] = Paint(kHeroRight2);
  store[SPR_HERO_DOWN + 0] = Paint(kHeroDown0);
  store[SPR_HERO_DOWN + 1] = Paint(kHeroDown1);
  store[SPR_HERO_DOWN + 2] = Paint(kHeroDown2);
  // k runs from 0 to 29, so kCherries lands on SPR_FRUIT and kCheese on SPR_FRUIT + 29. Moving a
  // name within kFruits changes which prize a sprite number shows.
  for (std::size_t k = 0; k < kFruits.size(); ++k) store[SPR_FRUIT + k] = Paint(kFruits[k]);
  store[SPR_BOMB] = Paint(kBomb);
  store[SPR_BOMBS] = Paint(kCrate);
  store[SPR_FREEZE] = Paint(kHourglass);
  store[SPR_LIFE] = Paint(kLife);
  // Drawn above among the maze objects, but numbered with the bonus items.
  store[SPR_HIDEWALLS] = Paint(kRedDisc);
  store[SPR_EXIT] = Paint(kDoor);
  store[SPR_DEATH] = Paint(kDeathCross);
  // Four phases in a row, from the spark to the full disc; adding the phase to SPR_BLAST gives the
  // picture.
  store[SPR_BLAST + 0] = Paint(kBlast0);
  store[SPR_BLAST + 1] = Paint(kBlast1);
  store[SPR_BLAST + 2] = Paint(kBlast2);
  store[SPR_BLAST + 3] = Paint(kBlast3);
  store[SPR_POINTS + 0] = Paint(kPoints100);
  store[SPR_POINTS + 1] = Paint(kPoints200);
  store[SPR_POINTS + 2] = Paint(kPoints400);
  store[SPR_POINTS + 3] = Paint(kPoints800);
  return store;
}

// Being constexpr forces the whole build to run in the compiler, which is what turns the throws
// above into compile errors.
constexpr auto kStore = BuildStore();

// The pixel at flat position i of the store (sprite i / 143, byte i % 143).
constexpr uint8_t Px(int i) {
  // Position 150 is byte 7 of sprite 1, since 150 / 143 = 1 with 7 left over.
  return kStore[i / kSpriteBytes][i % kSpriteBytes];
}

}  // namespace

// A C array is filled only from a brace list: these macros spell out its 9,581 elements, one
// braced list of 143 for each of the 67 sprites.
// clang-format off
#define VX_P1(i) Px(i),
// Each element brings its own comma, so the pieces join without separators, and a brace list may
// end in one. The argument is bracketed because it can itself be a sum, such as (n) * 143 + 100.
#define VX_P10(i) VX_P1(i) VX_P1((i) + 1) VX_P1((i) + 2) VX_P1((i) + 3) VX_P1((i) + 4) \
    VX_P1((i) + 5) VX_P1((i) + 6) VX_P1((i) + 7) VX_P1((i) + 8) VX_P1((i) + 9)
// Expands to 100 elements, positions i to i + 99.
#define VX_P100(i) VX_P10(i) VX_P10((i) + 10) VX_P10((i) + 20) VX_P10((i) + 30) VX_P10((i) + 40) \
    VX_P10((i) + 50) VX_P10((i) + 60) VX_P10((i) + 70) VX_P10((i) + 80) VX_P10((i) + 90)
// One sprite: 100 + 4 * 10 + 3 = 143 elements in braces of their own. Too few would leave zeros at
// the end without an error, so a change of sprite size needs these sums redone; the static_assert
// below stops the build until someone looks here.
#define VX_S(n) {VX_P100((n) * 143) VX_P10((n) * 143 + 100) VX_P10((n) * 143 + 110) \
    VX_P10((n) * 143 + 120) VX_P10((n) * 143 + 130) VX_P1((n) * 143 + 140) \
    VX_P1((n) * 143 + 141) VX_P1((n) * 143 + 142)},
// Ten sprites, n to n + 9, each already followed by its comma.
#define VX_S10(n) VX_S(n) VX_S((n) + 1) VX_S((n) + 2) VX_S((n) + 3) VX_S((n) + 4) \
    VX_S((n) + 5) VX_S((n) + 6) VX_S((n) + 7) VX_S((n) + 8) VX_S((n) + 9)
// Six tens and seven single sprites make the 67, numbers 0 to 66. A new sprite must be added here
// as well as to BuildStore.
#define VX_STORE \
    VX_S10(0) VX_S10(10) VX_S10(20) VX_S10(30) VX_S10(40) VX_S10(50) \
    VX_S(60) VX_S(61) VX_S(62) VX_S(63) VX_S(64) VX_S(65) VX_S(66)
// clang-format on

static_assert(kSpriteCount == 67 && kSpriteBytes == 143);
// The constant copy keeps the built pictures as they were, whatever is written to Sprites while
// the program runs. Both are spelled out from the same macro, so they start equal.
const uint8_t kBuiltSprites[kSpriteCount][kSpriteBytes] = {VX_STORE};
// The working store holds the built pictures from the start, before any code runs.
uint8_t Sprites[kSpriteCount][kSpriteBytes] = {VX_STORE};

#undef VX_STORE
#undef VX_P1
#undef VX_P10
#undef VX_P100
#undef VX_S
#undef VX_S10

}  // namespace vorbalix
