/*
 * Works out a frame's whole length from the request it answers or from its own first bytes; 0
 * means it cannot be told.
 */
#include "codec/frame_length.h"

namespace zpv {

std::size_t expectedReplyLength(const std::uint8_t *request, std::size_t len)
{
    if (len < 6)
        return 0;
    // Bytes 4 and 5 count registers: 13 of them give 31 bytes.
    if (isReadFunction(request[1]))
        return readReplyLength(std::size_t(request[4]) << 8 | request[5]);
    if (request[1] == kWriteSingle)
        return kRequestLength;
    return 0;
}

bool lengthFromHeader(std::uint8_t function)
{
    return (function & kExceptionBit) || isReadFunction(function) || function == kWriteSingle;
}

std::size_t wholeFrameLength(const std::uint8_t *bytes, std::size_t len)
{
    if (len < 2)
        return 0;
    const std::uint8_t function = bytes[1];
    if (function & kExceptionBit)
        return kExceptionLength;
    // The 5 bytes around the data are added to the byte count: 26 gives 31.
    if (isReadFunction(function))
        return len >= 3 ? readReplyLength(0) + bytes[2] : 0;
    if (function == kWriteSingle)
        return kRequestLength;
    return 0;
}

} // namespace zpv
