// The editor's working state beside the sources: written after every change, read back at open.
#include "editor/recovery.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "editor/document.h"
#include "platform/files.h"

namespace vorbalix::editor {
namespace {

namespace fs = std::filesystem;

// "vorbalix-edit recovery 1", "mazes N current C", then for each maze "title BYTES", the title,
// a line break, its 403-byte record and a line break; "end" closes a whole file. The records
// keep every cell code as it is, also those a source has no character for.
constexpr std::string_view kHeader = "vorbalix-edit recovery 1\n";
constexpr std::string_view kEnd = "end\n";
constexpr size_t kMaxBytes = size_t{1} << 20;  // 999 mazes with the longest titles fit

// Reads "WORD NUMBER" and the space or line break after it.
bool Number(std::string_view* text, std::string_view word, char after, size_t* value) {
  if (text->substr(0, word.size() + 1) != std::string(word) + " ") return false;
  text->remove_prefix(word.size() + 1);
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), *value);
  if (error != std::errc() || end == text->data() + text->size() || *end != after) return false;
  text->remove_prefix(static_cast<size_t>(end - text->data()) + 1);
  return true;
}

bool Take(std::string_view* text, size_t bytes, std::string_view* part) {
  if (text->size() < bytes + 1 || (*text)[bytes] != '\n') return false;
  *part = text->substr(0, bytes);
  text->remove_prefix(bytes + 1);
  return true;
}

bool ReadMaze(std::string_view* text, mazesrc::Maze* maze) {
  size_t title_bytes = 0;
  std::string_view title, record;
  if (!Number(text, "title", '\n', &title_bytes) || title_bytes > 4 * mazesrc::kMaxTitleLetters ||
      !Take(text, title_bytes, &title) || !Take(text, mazesrc::kRecordBytes, &record)) {
    return false;
  }
  mazesrc::Record bytes;
  std::copy(record.begin(), record.end(), bytes.begin());
  *maze = mazesrc::UnpackRecord(bytes);
  maze->title = mazesrc::CleanTitle(title);
  return true;
}

}  // namespace

fs::path RecoveryFile(const fs::path& folder) {
  return folder / ".recovery";
}

bool KeepRecovery(const fs::path& folder, const std::vector<mazesrc::Maze>& mazes, size_t current) {
  std::string text(kHeader);
  text += "mazes " + std::to_string(mazes.size()) + " current " + std::to_string(current) + "\n";
  for (const mazesrc::Maze& maze : mazes) {
    const std::string title = mazesrc::CleanTitle(maze.title);
    const mazesrc::Record record = mazesrc::PackRecord(maze);
    text += "title " + std::to_string(title.size()) + "\n" + title + "\n";
    text.append(record.begin(), record.end()).append("\n");
  }
  text += kEnd;
  std::error_code error;
  fs::create_directories(folder, error);
  return platform::WriteFileSafely(RecoveryFile(folder).c_str(), text.data(), text.size());
}

bool ReadRecovery(const fs::path& folder, std::vector<mazesrc::Maze>* mazes, size_t* current) {
  std::string bytes;
  if (platform::ReadFileCapped(RecoveryFile(folder).c_str(), kMaxBytes, &bytes) !=
      platform::ReadResult::kRead) {
    return false;
  }
  std::string_view text(bytes);
  size_t count = 0;
  if (text.substr(0, kHeader.size()) != kHeader) return false;
  text.remove_prefix(kHeader.size());
  if (!Number(&text, "mazes", ' ', &count) || !Number(&text, "current", '\n', current) ||
      count == 0 || count > kMaxMazes || *current >= count) {
    return false;
  }
  mazes->assign(count, mazesrc::Maze{});
  for (mazesrc::Maze& maze : *mazes) {
    if (!ReadMaze(&text, &maze)) return false;
  }
  return text == kEnd;
}

void DropRecovery(const fs::path& folder) {
  std::error_code error;
  for (const fs::path& file :
       {RecoveryFile(folder), fs::path(RecoveryFile(folder).string() + ".tmp")}) {
    if (fs::is_regular_file(fs::symlink_status(file, error))) fs::remove(file, error);
  }
}

}  // namespace vorbalix::editor
