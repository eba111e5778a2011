// What another game in the same directory did to the player's files during a run: kept by the
// game's replays, given back by the verifier.
#include "replay/file_looks.h"

#include <algorithm>

namespace vorbalix::replay {

FileLooks::FileLooks(const std::vector<PlayerFile>& start) : keeping_(true) {
  for (const PlayerFile& file : start) on_disk_[file.name] = file.unusable ? "" : file.bytes;
  Install();
}

FileLooks::FileLooks(std::vector<FileLook> looks) : keeping_(false), looks_(std::move(looks)) {
  Install();
}

FileLooks::~FileLooks() {
  FileWatch = {};
}

void FileLooks::Install() {
  FileWatch.read_again = [this](const char* name, size_t size, std::string* bytes) {
    ReadAgain(name, size, bytes);
  };
  FileWatch.locked = [this](const char* name, Locked found) { return Lock(name, found); };
  FileWatch.wrote = [this](const char* name, size_t offset, const uint8_t* data, size_t size) {
    if (!keeping_) return;  // the scratch directory's file takes the write itself
    std::string& file = on_disk_[name];
    if (file.size() < offset + size) file.resize(offset + size, '\0');
    file.replace(offset, size, reinterpret_cast<const char*>(data), size);
  };
}

const FileLook* FileLooks::Given(const std::string& name, uint64_t n, bool busy) const {
  const auto it = std::find_if(looks_.begin(), looks_.end(), [&](const FileLook& look) {
    return look.name == name && look.n == n && look.busy == busy;
  });
  return it != looks_.end() ? &*it : nullptr;
}

void FileLooks::ReadAgain(const char* name, size_t size, std::string* bytes) {
  const uint64_t n = reads_[name]++;
  if (!keeping_) {
    if (const FileLook* look = Given(name, n, false)) *bytes = look->bytes;
    return;
  }
  // A lone game reads what the file began with and what it wrote itself, up to what it reads.
  const std::string& own = on_disk_[name];
  if (*bytes != own.substr(0, std::min(own.size(), size)))
    looks_.push_back({name, n, false, *bytes});
}

Locked FileLooks::Lock(const char* name, Locked found) {
  const uint64_t n = locks_[name]++;
  if (!keeping_) return Given(name, n, true) != nullptr ? Locked::kBusy : found;
  if (found == Locked::kBusy) looks_.push_back({name, n, true, ""});
  return found;
}

}  // namespace vorbalix::replay
