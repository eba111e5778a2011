// The program itself with a witness spliced in at link time: what the game's own routines saw at
// the end of each game (its score) and on each completion screen (the code it showed), one line
// each on stdout. The replays it keeps are checked against these.
#include <cstdint>
#include <cstdio>

#include "app/run.h"
#include "screens/completion.h"
#include "state/party.h"

extern "C" void __real__ZN8vorbalix4DrawEv();
extern "C" void __wrap__ZN8vorbalix4DrawEv() {
  __real__ZN8vorbalix4DrawEv();
  std::printf("game %u\n", static_cast<unsigned>(vorbalix::Party.Score));
}

extern "C" void __real__ZN8vorbalix15CongratulationsEv();
extern "C" void __wrap__ZN8vorbalix15CongratulationsEv() {
  __real__ZN8vorbalix15CongratulationsEv();
  char code[16] = {};
  vorbalix::GeneratePassword(vorbalix::Party.Score, code);  // as the screen printed it
  std::printf("completion %s\n", code);
}

int main(int argc, char** argv) {
  const int status = vorbalix::app::RunProgram(argc, argv);
  std::fflush(stdout);
  return status;
}
