#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelo {

// CRC-32 (IEEE 802.3, as zlib computes it); constexpr so a blank stamp's header can be built at compile time.
constexpr std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
    crc = ~crc;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace kelo
