#pragma once
#include <cstdint>

// The Modbus function codes the controller answers, and the kinds of reply a
// request leaves the window waiting for.
namespace zpv {

enum FunctionCode : std::uint8_t {
    kReadHolding = 3,  // read holding registers: every request of this tool that reads
    kReadInput = 4,    // read input registers: answered like a holding read
    kWriteSingle = 6,  // write one register; the reply echoes the request
};

// Set in a reply's function byte when the controller refuses the request.
constexpr std::uint8_t kExceptionBit = 0x80;

// Functions whose reply carries a byte count after the function byte.
constexpr bool isReadFunction(std::uint8_t function) { return function == kReadHolding || function == kReadInput; }

// What the last request announced its reply to be, as the window keeps it.
enum ReplyKindValue : std::int16_t {
    kReplyRegisterRead = 1,
    kReplyAddressChange = 5,
    kReplyAddressRead = 6, // also the parameter write's echo
};

} // namespace zpv
