// The browser's names of the physical keys (KeyboardEvent.code) as USB HID usages.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::web {

// The usage of the key the browser names `code` ("KeyA", "ArrowUp", "Numpad1"); 0 for a name
// with no key of a PC keyboard behind it.
uint16_t UsageOfCode(std::string_view code);

}  // namespace platform::web
