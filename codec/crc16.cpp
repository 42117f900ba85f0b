#include "codec/crc16.h"

#include <array>

namespace zpv {

namespace {

// One step of the reflected 0xA001 polynomial per table entry: a byte costs a
// lookup instead of eight shifts, on every request and every checked reply.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t r = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? static_cast<std::uint16_t>((r >> 1) ^ 0xA001) : static_cast<std::uint16_t>(r >> 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

} // namespace

std::uint16_t crc16Modbus(const std::uint8_t *data, std::size_t len)
{
    std::uint16_t r = 0xFFFF;
    for (std::size_t i = 0; i < len; ++i)
        r = static_cast<std::uint16_t>((r >> 8) ^ kTable[(r ^ data[i]) & 0xFF]);
    return r;
}

CrcBytes Crc16(const std::uint8_t *cmdstring, std::int16_t j)
{
    CrcBytes out;
    if (j < 0)
        j = -1;
    const std::uint16_t r = crc16Modbus(cmdstring, static_cast<std::size_t>(j + 1));
    out.HiByte = r & 0xFF;
    out.LoByte = static_cast<std::uint8_t>(r >> 8);
    return out;
}

} // namespace zpv
