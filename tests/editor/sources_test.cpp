// The maze sources as the editor reads and writes them: what it writes reads back to the same
// maze (over the mazes fuzz target's corpus and findings), titles cleaned, reading capped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/editing.h"
#include "mazes_property.h"
#include "mazesrc/levelfile.h"

namespace vorbalix::testing {
namespace {

namespace fs = std::filesystem;
using mazesrc::Maze;

const fs::path kFuzz = fs::path(VORBALIX_SOURCE_DIR) / "fuzz";

// Binary mode keeps every byte as stored, so a carriage return or a control byte in a fuzz input
// reaches the parser unchanged. A file that cannot be opened reads as an empty string, with no
// error raised here.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Shipped() {
  return ReadText(fs::path(VORBALIX_SOURCE_DIR) / "data/levels/01-pervye-shagi.txt");
}

// The source with its title line replaced.
std::string Titled(const std::string& title_line) {
  const std::string shipped = Shipped();
  // The tail starts at the newline itself, so title_line must come without one. If the shipped
  // source were missing, find would give npos and substr would throw instead of handing on a
  // source with no maze.
  return title_line + shipped.substr(shipped.find('\n'));
}

TEST(MazeSources, EverySourceWrittenReadsBackToTheSameMaze) {
  int inputs = 0;
  for (const char* dir : {"corpus/fuzz_mazes", "regressions/fuzz_mazes"}) {
    for (const auto& entry : fs::directory_iterator(kFuzz / dir)) {
      const std::string text = ReadText(entry.path());
      // An empty string is the pass; any other text describes the fault and shows up in the
      // failure next to the file's path.
      EXPECT_EQ(fuzz::MazeSourceFault(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                "")
          << entry.path();
      ++inputs;
    }
  }
  // Without a floor on the count, empty folders would let the loop pass with nothing checked.
  EXPECT_GE(inputs, 6);
}

TEST(MazeSources, TitlesAreCleanedOnTheWayIn) {
  // The control byte and "First" are separate literals because a hex escape takes in every hex
  // digit after it, and F is one.
  const struct {
    const char* line;
    const char* title;
  } cases[] = {
      {"title: First steps", "First steps"},
      {"title: First\r\r", "First"},
      {"title: \x01"
       "First\tsteps\x0b\x7f ",
       "First steps"},
      {"title:   Лабиринт 3  ", "Лабиринт 3"},
      {"title:", ""},
  };
  for (const auto& c : cases) {
    Maze maze;
    std::vector<mazesrc::Problem> problems;
    ASSERT_TRUE(mazesrc::ParseSource(Titled(c.line), &maze, &problems)) << c.line;
    EXPECT_EQ(maze.title, c.title) << c.line;
    // Cleaning a clean title must change nothing, or a title would drift with each save and read.
    EXPECT_EQ(mazesrc::CleanTitle(maze.title), maze.title);
  }
  // A name from anywhere (a file's name, say): its newlines and the letters past the cap go.
  EXPECT_EQ(mazesrc::CleanTitle("a\nb.dat 1"), "a b.dat 1");
  EXPECT_EQ(mazesrc::CleanTitle(std::string(200, 'x')),
            std::string(mazesrc::kMaxTitleLetters, 'x'));
  // The leading spaces go before the cap is counted, or the 100 of them would use it up. The cap
  // counts letters, not bytes: ж is two bytes but takes one place.
  EXPECT_EQ(mazesrc::CleanTitle(std::string(100, ' ') + "ж" + std::string(80, 'x')),
            "ж" + std::string(mazesrc::kMaxTitleLetters - 1, 'x'));
}

TEST(MazeSources, ReadingIsCappedWithTheLineThatPassesTheCap) {
  const std::string long_title = "title: " + std::string(40 << 20, 'x');
  std::string long_comments;
  for (int k = 0; long_comments.size() <= mazesrc::kMaxSourceBytes; ++k) {
    long_comments += "; a comment line of the source that goes on\n";
  }
  const size_t comment_lines = static_cast<size_t>(
      std::count(long_comments.begin(),
                 long_comments.begin() + static_cast<long>(mazesrc::kMaxSourceBytes), '\n'));
  std::string cyrillic_title = "title: ";
  for (size_t k = 0; k < mazesrc::kMaxTitleLetters; ++k) cyrillic_title += "ж";
  const struct {
    const char* what;
    std::string text;
    bool read;
    int line;  // of the problem
  } cases[] = {
      {"a 40 MB title line", Titled(long_title), false, 1},
      {"a title one letter too long",
       Titled("title: " + std::string(mazesrc::kMaxTitleLetters + 1, 'x')), false, 1},
      {"a title of the most letters, each two bytes", Titled(cyrillic_title), true, 0},
      {"too many comments", long_comments + Shipped(), false, static_cast<int>(comment_lines + 1)},
  };
  for (const auto& c : cases) {
    Maze maze;
    std::vector<mazesrc::Problem> problems;
    EXPECT_EQ(mazesrc::ParseSource(c.text, &maze, &problems), c.read) << c.what;
    if (c.read) continue;
    // Stops the test before problems[0] is read from an empty list.
    ASSERT_EQ(problems.size(), 1u) << c.what;
    EXPECT_EQ(mazesrc::DescribeInSource("m.txt", 0, "", problems[0], {})
                  .rfind("m.txt:" + std::to_string(c.line) + ": ", 0),
              0u)
        << c.what << ": " << problems[0].message;
    // A UTF-8 letter takes at most four bytes, so even a refused 40 MB title must not be left in
    // the maze.
    EXPECT_LE(maze.title.size(), 4 * mazesrc::kMaxTitleLetters) << c.what;
  }
}

// A tunnel pair of a level file that no tunnel line can name is refused rather than written as
// a source that does not read back.
TEST(MazeSources, WritingRefusesWhatCannotBeReadBack) {
  // A port in use is 11 times its row: 165 is row 15, 176 the bottom row 16, and 12 falls on no
  // row. A pair of two zeros is unused and is accepted.
  const struct {
    const char* what;
    std::array<int16_t, mazesrc::kPortCount> ports;
    bool written;
  } cases[] = {
      {"pairs of rows 1 and 15", {11, 165, 0, 0, 0, 0}, true},
      {"a pair with one end 0", {0, 55, 0, 0, 0, 0}, false},
      {"a pair in the bottom row", {176, 11, 0, 0, 0, 0}, false},
      {"a pair that is no row", {12, 11, 0, 0, 0, 0}, false},
      {"a negative pair", {-11, 11, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    Maze maze = editor::BlankMaze();
    maze.ports = c.ports;
    std::string text;
    std::vector<mazesrc::Problem> problems;
    EXPECT_EQ(mazesrc::FormatSource(maze, &text, &problems), c.written) << c.what;
    if (!c.written) continue;
    Maze back;
    mazesrc::ParseSource(text, &back, &problems);
    EXPECT_EQ(back.ports, maze.ports) << c.what;
  }
}

}  // namespace
}  // namespace vorbalix::testing
