// The readable source of colors.dat: one wall colour set per line.
#pragma once

#include <string>
#include <vector>

namespace vorbalix::leveltool {

constexpr int kColorSetBytes = 9;

// Lines "NAME  R G B  R G B  R G B" give the palette entries 131 (the centre line of a wall),
// 133 and 135 (its outer lines), 6-bit values; blank lines and lines from ';' are skipped.
// Appends 9 bytes per set to `bytes`; false, with problems, when a line is wrong or no set is
// given.
bool ParseColors(const std::string& text, std::string* bytes, std::vector<std::string>* problems);

}  // namespace vorbalix::leveltool
