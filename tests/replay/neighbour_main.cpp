// The program with another game in the same directory spliced in at link time: at the second
// list of saved games it has saved a game of its own into slot 2 and written a score table with
// its own entry; at the third it holds the lock of games.dat to the end of the run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/run.h"
#include "records/datafiles.h"
#include "records/savedgames.h"

namespace {

std::string Bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What another game leaves: slot 1 a copy of slot 0 under its own name, in place; the table
// replaced whole, its own entry of 9000 points at the top.
void AnotherGameSavesAndScores() {
  std::string games = Bytes("games.dat");
  if (games.size() == vorbalix::kGamesFileBytes) {
    std::string slot = games.substr(0, vorbalix::kSlotBytes);
    slot.replace(0, vorbalix::kSlotNameBytes, std::string("Other\0\0\0", 8));
    std::fstream("games.dat", std::ios::in | std::ios::out | std::ios::binary)
        .seekp(vorbalix::kSlotBytes)
        .write(slot.data(), static_cast<std::streamsize>(slot.size()));
  }
  std::string table = Bytes("top.dat");
  if (table.size() >= vorbalix::kScoreFileBytes) {
    const std::string entry("Other\0\0\0\0\0\0\0\x28\x23\0\0\x03\0\0\0\x03\x01\xeb\x07", 24);
    table = entry + table.substr(0, vorbalix::kScoreFileBytes - 24);
    std::ofstream("top.dat.other", std::ios::binary) << table;
    std::rename("top.dat.other", "top.dat");
  }
}

int lists = 0;

}  // namespace

extern "C" unsigned char __real__ZN8vorbalix10SelectGameEh(unsigned char saving);
extern "C" unsigned char __wrap__ZN8vorbalix10SelectGameEh(unsigned char saving) {
  ++lists;
  if (lists == 2) AnotherGameSavesAndScores();
  if (lists == 3) {
    const int fd = ::open("games.dat", O_RDWR | O_CLOEXEC);  // held to the end of the run
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::perror("neighbour: games.dat");
  }
  return __real__ZN8vorbalix10SelectGameEh(saving);
}

int main(int argc, char** argv) {
  return vorbalix::app::RunProgram(argc, argv);
}
