#pragma once
#include "codec/crc16.h"
#include "codec/frame_length.h"
#include "codec/function_codes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The fields of a Modbus RTU request or reply on the line, and whether they
// hold together: station, function, register and count, exception, length, CRC.
namespace zpv {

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

// What a look at one frame on the line finds. The main window shows blocks as
// they come and checks nothing; the records check every one.
struct FrameCheck {
    bool tooShort = false;     // fewer than 4 bytes: no station, function and CRC
    std::uint8_t station = 0;
    std::uint8_t function = 0; // with the exception bit, as sent
    // The two 16-bit fields of a read request (start, count) or of a write and
    // its echo (register, value), when the frame holds them.
    std::optional<std::uint16_t> address, quantity;
    std::optional<std::uint8_t> byteCount; // of a read reply
    bool crcRight = false;
    bool exception = false;
    std::uint8_t exceptionCode = 0;
    // The length the frame should have by its own function and byte count,
    // or by the request it answers; 0 when it cannot be told.
    std::size_t expectedLength = 0;
    bool lengthWrong = false;
    bool stationWrong = false; // a reply from another station than the request's
    bool fault() const { return tooShort || !crcRight || exception || lengthWrong || stationWrong; }
};

// The bytes of a request, as the reply check needs them.
struct RequestView {
    const std::uint8_t *bytes = nullptr;
    std::size_t len = 0;
};

FrameCheck checkRequest(const std::uint8_t *bytes, std::size_t len);
// lastRequest: the request sent before this block, if any.
FrameCheck checkReply(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest);

} // namespace zpv
