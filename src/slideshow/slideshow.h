// The picture slideshow: the title show and the help pages.
#pragma once

#include <cstdint>

namespace vorbalix {

// Mode 0: any key ends the show. Non-zero: Enter turns the page, Esc ends it, other keys stop
// the clock. Returns the key that ended the show, or KEY_ESC.
uint16_t SlidePCX(int16_t count, const char* const* names, int16_t* current, int16_t seconds,
                  uint8_t mode);

}  // namespace vorbalix
