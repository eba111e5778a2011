// Little-endian 16- and 32-bit values in byte buffers: the byte order of every file the game keeps.
#pragma once

#include <cstdint>

namespace platform {

inline void PutLe16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(uint8_t* out, uint32_t v) {
  PutLe16(out, static_cast<uint16_t>(v));
  PutLe16(out + 2, static_cast<uint16_t>(v >> 16));
}

inline uint16_t GetLe16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | in[1] << 8);
}

inline uint32_t GetLe32(const uint8_t* in) {
  return GetLe16(in) | uint32_t{GetLe16(in + 2)} << 16;
}

}  // namespace platform
