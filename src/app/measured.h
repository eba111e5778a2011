// The game program with the window's measuring hooks, for the benchmarks (bench/measured_game.cpp);
// only a build with the window has it.
#pragma once

#include "platform/sdl/sdl_measuring.h"

namespace vorbalix::app {

// RunProgram, with `measuring` given to the window. Returns the process exit status.
int RunMeasuredProgram(int argc, char** argv, const platform::sdl::Measuring& measuring);

}  // namespace vorbalix::app
