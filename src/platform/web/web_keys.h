// The browser's names of the physical keys (KeyboardEvent.code) as USB HID usages, and its
// numbers of a gamepad's buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pad_map.h"

namespace platform::web {

// The usage of the key the browser names `code` ("KeyA", "ArrowUp", "Numpad1"); 0 for a name
// with no key of a PC keyboard behind it.
uint16_t UsageOfCode(std::string_view code);

// The pad button of the Gamepad API's standard mapping numbered `index` (0 the lowest of the
// four on the right, 12-15 the D-pad), when the game uses it.
std::optional<PadButton> PadButtonOfStandard(int index);

}  // namespace platform::web
