// The headless backend: no window, no audio device, no sleeping; keys come from a script.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform::headless {

std::unique_ptr<Backend> MakeBackend();

// Installs a fresh headless machine: frame buffer cleared, text mode, palette black, keyboard
// empty, clock at 0, speaker silent, the script's events queued.
void Start(const MachineOptions& options = {}, Script script = {});

}  // namespace platform::headless
