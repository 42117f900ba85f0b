#pragma once
#include "codec/crc16.h"

#include <array>
#include <cstdint>
#include <string>

namespace zpv {

// An eight-byte Modbus RTU request: station, function, two 16-bit fields sent
// high byte first, then the CRC low byte and high byte.
using Frame = std::array<std::uint8_t, 8>;

// Fills bytes 6 and 7 from the CRC of bytes 0..5 and returns the CRC bytes as
// the window keeps them.
CrcBytes completeFrame(Frame &frame);

// The four requests with bytes 0..5 filled and the CRC bytes still 0: the
// caller completes them, so the window keeps the CRC bytes of each request.
Frame readRegistersFrame(std::uint8_t station, std::uint8_t function, std::uint8_t start, std::uint8_t count);
Frame writeRegisterFrame(std::uint8_t station, std::uint8_t registerLow, std::uint16_t value);
Frame addressChangeFrame(std::uint8_t oldAddress, std::uint8_t newAddress);
Frame addressReadFrame();

// The station that answers the address read, whatever its own address.
constexpr std::uint8_t kAddressReadStation = 250;

} // namespace zpv
