#pragma once
#include "codec/crc16.h"

#include <cstddef>
#include <cstdint>

namespace zpv::rec {

// The big-endian 16-bit field at byte `at` of a frame.
inline unsigned word(const std::uint8_t *b, std::size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; }

// Whether the last two of len bytes are the CRC of those before them, low
// byte first; a frame too short to hold station, function and CRC has none.
inline bool crcRight(const std::uint8_t *bytes, std::size_t len)
{
    if (len < 4)
        return false;
    const std::uint16_t crc = crc16Modbus(bytes, len - 2);
    return bytes[len - 2] == (crc & 0xFF) && bytes[len - 1] == (crc >> 8);
}

} // namespace zpv::rec
