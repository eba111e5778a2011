// Feeds arbitrary bytes as top.dat, games.dat, its journal, levels.dat or colors.dat to the game.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "records/safefiles.h"
#include "records/savedgames.h"
#include "records/scores.h"
#include "screens/gamelist.h"
#include "screens/scoretable.h"
#include "state/party.h"

namespace {

using namespace vorbalix;

void Write(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// A 320x200 picture of one colour, so that the table and the list are drawn.
void WritePicture(const char* name) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = 319 & 0xFF, file[9] = 319 >> 8, file[10] = 199, file[65] = 1;
  file[66] = 320 & 0xFF, file[67] = 320 >> 8;
  for (int i = 0; i < 64000; i += 50) file.insert(file.end(), {0xC0 | 50, 7});
  file.push_back(0x0C);
  file.insert(file.end(), 768, 0x80);
  Write(name, file.data(), file.size());
}

// Runs `body` until it returns or waits for a key that never comes.
template <typename F>
void Run(F body) {
  try {
    body();
  } catch (const platform::RunEnded&) {
  }
}

void Fresh() {
  CloseFiles();
  for (const char* name : {kScoreName, kGamesName, kLevelsName, kColorsName, kJournalName}) {
    unlink(name);
  }
  platform::headless::Start();
  ResetKeyQueue();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A working directory of this run under TMPDIR, removed when the run ends.
  static std::string dir;
  const char* tmp = std::getenv("TMPDIR");
  dir =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vorbalix-fuzz-records-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    if (chdir("/") == 0) std::filesystem::remove_all(dir, ignored);
  });
  WritePicture("best.dat");
  WritePicture("list.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 4;
  ++data, --size;
  Fresh();
  switch (kind) {
    case 0:  // the score table, shown and entered into
      Write(kScoreName, data, size);
      OpenFiles();
      Party.Score = 1;
      platform::TheMachine().PushKey({0x1C, 0x0D});
      Run(WriteScoreTable);
      Run([] { ShowScoreTable(10); });
      break;
    case 1:  // every slot, loaded and listed
      Write(kGamesName, data, size);
      OpenFiles();
      for (int16_t slot = 0; slot < kSlots; ++slot) LoadGame(slot);
      platform::TheMachine().PushKey({0x01, 0x1B});
      Run([] { SelectGame(0); });
      break;
    case 2:  // a journal left by a stopped save
      OpenFiles();
      CloseFiles();
      Write(kJournalName, data, size);
      OpenFiles();
      for (int16_t slot = 0; slot < kSlots; ++slot) LoadGame(slot);
      break;
    case 3:  // the same bytes as mazes and as colour sets
      Write(kLevelsName, data, size);
      Write(kColorsName, data, size);
      OpenFiles();
      for (uint32_t n = 0; n <= Levels + 1 && n < 64; ++n) {
        Party.ColorSetNo = n;
        LoadLevel(n);
      }
      break;
  }
  return 0;
}
