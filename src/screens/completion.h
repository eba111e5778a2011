// The completion screen after the last maze of the level file, with its check code.
#pragma once

#include <cstdint>

namespace vorbalix {

void Congratulations();
void GeneratePassword(uint32_t score, char* text);

}  // namespace vorbalix
