#pragma once
#include "codec/request_frame.h"
#include "sim/registers.h"

#include <cstdint>
#include <vector>

namespace zpvsim {

// What one request makes the controller do on the line.
struct SlaveReply {
    std::vector<std::uint8_t> bytes; // empty: stay silent
    unsigned newBaud = 0;            // not 0: change the line speed once the bytes are out
};

constexpr std::uint8_t kBroadcast = 0;
constexpr std::uint16_t kAddressRegister = 0x0B00;
constexpr std::uint16_t kRegisterBase = 0x0A00; // 0x0A00 + k names register k too

// Modbus RTU request handling as the controller does it: a pure function of the
// request bytes and the register state, so it can be driven without a line.
class ModbusSlave {
public:
    ModbusSlave(Registers &registers, std::uint8_t address);

    // One eight-byte request whose CRC is already known to be good.
    SlaveReply handle(const zpv::Frame &request);

    std::uint8_t address() const { return m_address; }

private:
    SlaveReply readRegisters(std::uint16_t start, std::uint16_t count) const;
    SlaveReply writeRegister(const zpv::Frame &request, std::uint16_t reg, std::uint16_t value,
                             bool answer);
    SlaveReply exception(std::uint8_t function, std::uint8_t code) const;

    Registers &m_registers;
    std::uint8_t m_address;
};

// Appends the CRC-16/MODBUS of the bytes so far, low byte first.
void appendCrc(std::vector<std::uint8_t> &bytes);

} // namespace zpvsim
