/*
 * Builds the eight-byte requests and seals them with their CRC. A builder leaves bytes 6 and 7 at
 * zero, so completeFrame must run last; changing bytes 0..5 afterwards leaves a stale CRC.
 */
#include "codec/request_frame.h"

namespace zpv {

CrcBytes completeFrame(Frame &frame)
{
    const CrcBytes crc = Crc16(frame.data(), 5);
    frame[6] = static_cast<std::uint8_t>(crc.HiByte);
    frame[7] = crc.LoByte;
    return crc;
}

Frame readRegistersFrame(std::uint8_t station, std::uint8_t function, std::uint8_t start, std::uint8_t count)
{
    return Frame{station, function, 0, start, 0, count, 0, 0};
}

Frame writeRegisterFrame(std::uint8_t station, std::uint8_t registerLow, std::uint16_t value)
{
    Frame f{};
    f[0] = station;
    f[1] = 6;
    // High byte of the register address: registerLow 3 addresses 0x0A03.
    f[2] = 0x0A;
    f[3] = registerLow;
    // High byte first: 1000 goes out as 3, 232.
    f[4] = static_cast<std::uint8_t>(value / 256);
    f[5] = static_cast<std::uint8_t>(value % 256);
    return f;
}

Frame addressChangeFrame(std::uint8_t oldAddress, std::uint8_t newAddress)
{
    Frame f{};
    f[0] = oldAddress;
    f[1] = 6;
    f[2] = 0x0B;
    f[3] = 0;
    f[4] = 0;
    f[5] = newAddress;
    return f;
}

Frame addressReadFrame()
{
    Frame f{};
    f[0] = kAddressReadStation;
    f[1] = 3;
    f[2] = 0;
    f[3] = 0;
    f[4] = 0;
    f[5] = 1;
    return f;
}

} // namespace zpv
