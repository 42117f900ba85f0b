#pragma once
#include <cstddef>
#include <cstdint>

namespace zpv {

// The two checksum bytes as the window keeps them. The names are historical and
// reversed: HiByte holds the CRC's low-order byte (sent first, frame byte 6),
// LoByte its high-order byte (sent last, frame byte 7).
struct CrcBytes {
    std::int32_t HiByte = 0;
    std::uint8_t LoByte = 0;
};

// CRC-16/MODBUS of bytes 0..j inclusive of cmdstring (reflected 0xA001, init 0xFFFF).
CrcBytes Crc16(const std::uint8_t *cmdstring, std::int16_t j);

// The same CRC as a 16-bit value over a whole buffer (low byte goes on the wire first).
std::uint16_t crc16Modbus(const std::uint8_t *data, std::size_t len);

} // namespace zpv
