#pragma once

// CRC-32 (the reflected 0xEDB88320 polynomial) computed bit by bit: the
// check sum the schema cache files carry, worked out apart from the
// layer's own table so that a test can seal or judge a file independently.

#include <cstdint>
#include <string_view>

inline std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
