// The readable source of colors.dat: one wall colour set per line.
#include "levels/colorfile.h"

#include <sstream>

namespace vorbalix::leveltool {

namespace {

// Packs the colour source into nine bytes a set, one byte a value. ParseColors hands each line
// that is neither blank nor a comment to ParseLine, which builds the set aside and appends it only
// when the whole line is right, so a bad line leaves no partial set behind.
bool ParseLine(const std::string& line, std::string* bytes, std::string* problem) {
  std::istringstream in(line);
  std::string name;
  in >> name;
  std::string set;
  for (int i = 0; i < kColorSetBytes; ++i) {
    int value = 0;
    if (!(in >> value)) {
      *problem = "set '" + name + "' needs nine values (red, green, blue of 131, 133, 135)";
      return false;
    }
    if (value < 0 || value > 63) {
      *problem = "set '" + name + "': " + std::to_string(value) + " is not a value from 0 to 63";
      return false;
    }
    set.push_back(static_cast<char>(value));
  }
  std::string rest;
  if (in >> rest && rest[0] != ';') {
    *problem = "set '" + name + "' has more than nine values";
    return false;
  }
  bytes->append(set);
  return true;
}

}  // namespace

bool ParseColors(const std::string& text, std::string* bytes, std::vector<std::string>* problems) {
  std::istringstream in(text);
  std::string line;
  int number = 0, sets = 0;
  // The caller's list may already hold problems, so success means that it has not grown, not that
  // it is empty.
  const size_t before = problems->size();
  while (std::getline(in, line)) {
    ++number;
    // Counting \r as blank lets empty lines of a CRLF file be skipped.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';') continue;
    std::string problem;
    if (ParseLine(line, bytes, &problem)) {
      ++sets;
    } else {
      problems->push_back("line " + std::to_string(number) + ": " + problem);
    }
  }
  if (sets == 0) problems->push_back("no colour set given");
  return problems->size() == before;
}

}  // namespace vorbalix::leveltool
