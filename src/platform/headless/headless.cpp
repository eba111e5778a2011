// The headless backend: virtual time jumps, nothing sleeps, and a run with no input left ends.
#include "platform/headless/headless.h"

namespace platform::headless {
namespace {

class HeadlessBackend final : public Backend {
 public:
  uint64_t Wait(Machine&, uint64_t until_us, bool) override { return until_us; }
  uint64_t WaitForInput(Machine&) override { throw RunEnded{0}; }
};

}  // namespace

std::unique_ptr<Backend> MakeBackend() {
  return std::make_unique<HeadlessBackend>();
}

void Start(const MachineOptions& options, Script script) {
  InstallMachine(std::make_unique<Machine>(MakeBackend(), options, std::move(script)));
}

}  // namespace platform::headless
