#include "codec/frame_fields.h"

#include "codec/request_frame.h"

namespace zpv {

namespace {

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

FrameCheck checkRequest(const std::uint8_t *bytes, std::size_t len)
{
    FrameCheck c = headOf(bytes, len);
    if (c.tooShort)
        return c;
    if (isReadFunction(c.function) || c.function == kWriteSingle)
        takeWords(c, bytes, len);
    c.expectedLength = kRequestLength;
    c.lengthWrong = len != kRequestLength;
    return c;
}

FrameCheck checkReply(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest)
{
    FrameCheck c = headOf(bytes, len);
    if (c.tooShort)
        return c;
    // An exception and a read reply tell their own length; any other reply
    // has it only from a request of the same function.
    if (c.function & kExceptionBit) {
        c.exception = true;
        c.exceptionCode = bytes[2];
        c.expectedLength = wholeFrameLength(bytes, len);
    } else if (isReadFunction(c.function)) {
        c.byteCount = bytes[2];
        c.expectedLength = wholeFrameLength(bytes, len);
    } else if (lastRequest && lastRequest->len >= 2 && lastRequest->bytes[1] == c.function) {
        c.expectedLength = expectedReplyLength(lastRequest->bytes, lastRequest->len);
    }
    if (c.function == kWriteSingle)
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
