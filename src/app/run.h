// The program's top level: options, the game directory, the backend, the run and its outputs.
#pragma once

namespace vorbalix::app {

// Returns the process exit status.
int RunProgram(int argc, char** argv);

}  // namespace vorbalix::app
