// Our PCX encoder: 256-colour pictures (version 5, run-length encoded, 8-bit palette at the end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorbalix::pictures {

// `pixels`: width x height palette indices, row by row; `palette6`: 768 bytes of 6-bit values,
// written as 8-bit components (v << 2 | v >> 4) after the marker 0x0C.
std::vector<uint8_t> EncodePCX(const uint8_t* pixels, int width, int height,
                               const uint8_t* palette6);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vorbalix::pictures
