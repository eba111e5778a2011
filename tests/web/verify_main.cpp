// The game's verifier as WebAssembly under node, on the real file system: the browser build's
// answer for a replay, to be compared with the native `vorbalix --verify`.
//   node vorbalix-verify.js DATA_DIR REPLAY    one JSON line on stdout; the verifier's status
#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "replay/verify.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: vorbalix-verify.js DATA_DIR REPLAY\n", stderr);
    return 2;
  }
  const vorbalix::replay::VerifierSetup setup{VORBALIX_VERSION, argv[1],
                                              [] { return platform::headless::MakeBackend(); }};
  // Said by exit: a main that slept (Asyncify) has already returned to node once, without it.
  std::exit(vorbalix::replay::VerifyFile(argv[2], setup));
}
