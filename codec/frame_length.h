#pragma once
#include "codec/function_codes.h"

#include <cstddef>
#include <cstdint>

// How many bytes a whole frame has: from the request it answers, or from the
// first bytes of the frame itself.
namespace zpv {

// A read reply: station, function, byte count, two bytes a register, CRC.
constexpr std::size_t readReplyLength(std::size_t registers) { return 2 * registers + 5; }
// An exception reply: station, function with the exception bit, code, CRC.
constexpr std::size_t kExceptionLength = 5;
// A request, and the write's echo: station, function, two words, CRC.
constexpr std::size_t kRequestLength = 8;

// The number of bytes a full reply to this request has (0: none expected, or
// fewer than six bytes to tell from).
std::size_t expectedReplyLength(const std::uint8_t *request, std::size_t len);

// Whether a frame of this function byte tells its own length by its header:
// an exception, a read reply (3, 4) or a write echo (6).
bool lengthFromHeader(std::uint8_t function);

// The whole length of the frame these bytes start, once enough of it is there
// to tell: 5 for an exception, byte count + 5 for a read reply, 8 for a write
// echo. 0 while the bytes are too few, or for a function that does not tell.
std::size_t wholeFrameLength(const std::uint8_t *bytes, std::size_t len);

} // namespace zpv
