/*
 * Turns one eight-byte Modbus request into the bytes to send back, reading and changing registers
 * the caller owns. handle() splits the frame into fields, decides by station whether to act on it,
 * and passes it to readRegisters() or writeRegister(). Refusals are built by exception(). Nothing
 * here touches the line: an empty reply means silence. The station address is kept in m_address,
 * and a write to register 0x0B00 changes it for the requests that follow.
 */
#include "sim/modbus_slave.h"

#include "codec/crc16.h"
#include "codec/function_codes.h"
#include "codec/request_frame.h"

namespace zpvsim {

namespace {

using zpv::kAddressReadStation;
using zpv::kReadHolding;
using zpv::kWriteSingle;

constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;

constexpr std::uint8_t kHighestAddress = 250;
constexpr std::uint16_t kMaxReadCount = 125; // Modbus limit for function 3

// Register k from a wire address 0..12 or 0x0A00..0x0A0C, or -1.
int registerIndex(std::uint16_t wire)
{
    // Both forms give the same index: 5 and 0x0A05 give 5, while 13 and 0x0A0D lie one past the
    // last register and give -1.
    if (wire < kRegisterCount)
        return wire;
    if (wire >= kRegisterBase && wire < kRegisterBase + kRegisterCount)
        return wire - kRegisterBase;
    return -1;
}

} // namespace

// The CRC covers whatever the vector holds, so this has to be the last append to a reply.
void appendCrc(std::vector<std::uint8_t> &bytes)
{
    const std::uint16_t crc = zpv::crc16Modbus(bytes.data(), bytes.size());
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
}

ModbusSlave::ModbusSlave(Registers &registers, std::uint8_t address)
    : m_registers(registers), m_address(address)
{
}

SlaveReply ModbusSlave::handle(const zpv::Frame &request)
{
    const std::uint8_t station = request[0];
    const std::uint8_t function = request[1];
    // Fields arrive high byte first: 0x0A and 0x03 give 0x0A03.
    const std::uint16_t field1 = static_cast<std::uint16_t>(request[2] << 8 | request[3]);
    const std::uint16_t field2 = static_cast<std::uint16_t>(request[4] << 8 | request[5]);

    // The address read reaches a controller whose address is unknown, so it is
    // answered from the own address; it wins even when the own address is 250.
    if (station == kAddressReadStation && function == kReadHolding && field1 == 0 && field2 == 1) {
        SlaveReply reply;
        reply.bytes = {m_address, kReadHolding, 2, 0, m_address};
        appendCrc(reply.bytes);
        return reply;
    }

    // A broadcast write is carried out but never answered, as Modbus has it.
    if (station == kBroadcast) {
        if (function == kWriteSingle)
            writeRegister(request, field1, field2, false);
        return {};
    }
    if (station != m_address)
        return {};

    switch (function) {
    case kReadHolding:
        return readRegisters(field1, field2);
    case kWriteSingle:
        return writeRegister(request, field1, field2, true);
    default:
        return exception(function, kIllegalFunction);
    }
}

SlaveReply ModbusSlave::readRegisters(std::uint16_t start, std::uint16_t count) const
{
    // The count is tested before the range, so 200 gives code 3 and 14 gives code 2. Past both
    // tests count is at most 13, so the byte count is at most 26 and fits its byte.
    if (count == 0 || count > kMaxReadCount)
        return exception(kReadHolding, kIllegalValue);
    const int first = registerIndex(start);
    if (first < 0 || first + count > kRegisterCount)
        return exception(kReadHolding, kIllegalAddress);

    SlaveReply reply;
    reply.bytes = {m_address, kReadHolding, static_cast<std::uint8_t>(2 * count)};
    for (int k = first; k < first + count; ++k) {
        const std::uint16_t v = m_registers.value(k);
        reply.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        reply.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    appendCrc(reply.bytes);
    return reply;
}

SlaveReply ModbusSlave::writeRegister(const zpv::Frame &request, std::uint16_t reg,
                                      std::uint16_t value, bool answer)
{
    // This register lies outside the 0x0A00 block, so it has to be handled before the range check
    // below, which would refuse it.
    if (reg == kAddressRegister) {
        if (value < 1 || value > kHighestAddress)
            return answer ? exception(kWriteSingle, kIllegalValue) : SlaveReply{};
        // The reply still goes out under the old address, so that is saved before m_address
        // changes.
        const std::uint8_t old = m_address;
        const auto next = static_cast<std::uint8_t>(value);
        m_address = next;
        if (!answer)
            return {};
        // The tool takes the new address from byte 3 of this reply.
        SlaveReply reply;
        reply.bytes = {old, kWriteSingle, 0x0B, next, 0, next};
        appendCrc(reply.bytes);
        return reply;
    }

    // Only 0x0A03..0x0A0C: the measured rows and the relays are not settings.
    if (reg < kRegisterBase + kTempUpper || reg >= kRegisterBase + kRegisterCount)
        return answer ? exception(kWriteSingle, kIllegalAddress) : SlaveReply{};
    // Unlike a read, a write takes only the 0x0A00 form: 5 was refused above, 0x0A05 gives k = 5.
    const int k = reg - kRegisterBase;
    // k is within 3..12 here, so what can still fail is an unsupported rate for kBaud.
    if (m_registers.write(k, value) != WriteResult::Stored)
        return answer ? exception(kWriteSingle, kIllegalValue) : SlaveReply{};

    SlaveReply reply;
    // The echo includes the request's own CRC, so appendCrc() must not run on it.
    if (answer)
        reply.bytes.assign(request.begin(), request.end());
    if (k == kBaud)
        reply.newBaud = value;
    return reply;
}

SlaveReply ModbusSlave::exception(std::uint8_t function, std::uint8_t code) const
{
    SlaveReply reply;
    reply.bytes = {m_address, static_cast<std::uint8_t>(function | zpv::kExceptionBit), code};
    appendCrc(reply.bytes);
    return reply;
}

} // namespace zpvsim
