#include "codec/frame_fields.h"

#include "codec/request_frame.h"

namespace zpv {

namespace {

bool isRead(std::uint8_t function) { return function == 3 || function == 4; }

// The fields at bytes 2..5 of a frame that holds them.
void takeWords(FrameCheck &c, const std::uint8_t *bytes, std::size_t len)
{
    if (len < 6)
        return;
    c.address = std::uint16_t(word(bytes, 2));
    c.quantity = std::uint16_t(word(bytes, 4));
}

// Station, function and CRC verdict: what every frame of four bytes or more has.
FrameCheck headOf(const std::uint8_t *bytes, std::size_t len)
{
    FrameCheck c;
    c.tooShort = len < 4;
    if (c.tooShort)
        return c;
    c.station = bytes[0];
    c.function = bytes[1];
    c.crcRight = crcRight(bytes, len);
    return c;
}

} // namespace

std::size_t expectedReplyLength(const std::uint8_t *request, std::size_t len)
{
    if (len < 6)
        return 0;
    switch (request[1]) {
    case 3:
    case 4:
        return 2 * std::size_t(word(request, 4)) + 5;
    case 6:
        return 8;
    default:
        return 0;
    }
}

FrameCheck checkRequest(const std::uint8_t *bytes, std::size_t len)
{
    FrameCheck c = headOf(bytes, len);
    if (c.tooShort)
        return c;
    if (isRead(c.function) || c.function == 6)
        takeWords(c, bytes, len);
    c.expectedLength = 8;
    c.lengthWrong = len != 8;
    return c;
}

FrameCheck checkReply(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest)
{
    FrameCheck c = headOf(bytes, len);
    if (c.tooShort)
        return c;
    if (c.function & kExceptionBit) {
        c.exception = true;
        c.exceptionCode = bytes[2];
        c.expectedLength = 5;
    } else if (isRead(c.function)) {
        c.byteCount = bytes[2];
        c.expectedLength = std::size_t(bytes[2]) + 5;
    } else if (lastRequest && lastRequest->len >= 2 && lastRequest->bytes[1] == c.function) {
        c.expectedLength = expectedReplyLength(lastRequest->bytes, lastRequest->len);
    }
    if (c.function == 6)
        takeWords(c, bytes, len);
    c.lengthWrong = c.expectedLength != 0 && len != c.expectedLength;
    // Bytes after a whole frame (noise, a second reply) leave its own CRC standing.
    if (c.lengthWrong && c.expectedLength >= 4 && len > c.expectedLength)
        c.crcRight = crcRight(bytes, c.expectedLength);
    // The address read goes to a station that answers with its own address.
    if (lastRequest && lastRequest->len >= 1 && lastRequest->bytes[0] != kAddressReadStation)
        c.stationWrong = lastRequest->bytes[0] != c.station;
    return c;
}

} // namespace zpv
