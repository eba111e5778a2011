// SHA-256 of some bytes, as lower-case hex: how the hall names replays and data files.
#pragma once

#include <string>
#include <string_view>

namespace vorbalix::hall {

std::string Sha256Hex(std::string_view bytes);

// Whether `text` is 64 lower-case hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace vorbalix::hall
