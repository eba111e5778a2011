// The program's top level: options, the game directory, the backend, the run and its outputs.
#pragma once

#include <functional>
#include <string>

#include "app/options.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace vorbalix::app {

// Returns the process exit status.
int RunProgram(int argc, char** argv);

// The same for another program of the family: its own command line, and `body` run in the game
// directory in place of the game.
int RunFamilyProgram(int argc, char** argv, const Program& program,
                     const std::function<void(const Options&)>& body);

// Installs the machine the options ask for: headless, or the window when this build has one.
// Returns false with a message when it cannot.
bool InstallMachineFor(const Options& options, platform::Script script, const Now& now,
                       std::string* message);

// Runs `game` until the run ends (platform::RunEnded), closes the game's files, then writes what
// the options ask for. Returns the exit status: the run's, or 1 when an output failed.
int RunGame(const Options& options, const std::function<void()>& game,
            const std::function<void()>& close_files);

// Writes --screenshot, --record, --sound-log and --wav from the machine; false (with a line on
// stderr for each) when one could not be written.
bool WriteOutputs(const Options& options, const platform::Machine& machine);

// Ctrl+C and SIGTERM ask the run to end through the normal exit path; a second one kills.
void InstallStopHandlers();

}  // namespace vorbalix::app
