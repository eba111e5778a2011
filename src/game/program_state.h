// The whole game's state as the program finds it at start, before VorbMain runs.
#pragma once

namespace vorbalix {

// Every global of the game's libraries back to its value at program start: the data files
// closed, no file in use (Levels and Colors3 0, no date), the built-in maze, colours, palette and
// sprites, empty records, queues and buffers, the random source at its first seed. The tests,
// the fuzz targets and the benchmarks start from here and set what they need on top.
void ResetProgramState();

}  // namespace vorbalix
