#include "find/reply_verdict.h"

#include "codec/crc16.h"

namespace zpv::find {

namespace {

constexpr std::uint8_t kReadHolding = 3;

bool crcHolds(const std::uint8_t *bytes, std::size_t len)
{
    if (len < 3)
        return false;
    const std::uint16_t crc = crc16Modbus(bytes, len - 2);
    return bytes[len - 2] == (crc & 0xFF) && bytes[len - 1] == (crc >> 8);
}

} // namespace

std::size_t expectedReplyLength(const std::uint8_t *bytes, std::size_t len)
{
    if (len < 2)
        return 0;
    if (bytes[1] == (kReadHolding | 0x80))
        return 5;
    if (bytes[1] == kReadHolding && len >= 3)
        return 5u + bytes[2];
    return 0;
}

ReplyCheck judgeReply(const std::uint8_t *bytes, std::size_t len)
{
    ReplyCheck check;
    if (len == 0)
        return check;
    check.verdict = Verdict::Garbled;
    const std::size_t expected = expectedReplyLength(bytes, len);
    // Bytes beyond one frame are a second answer on top of the first.
    if (expected == 0 || len != expected)
        return check;
    const bool exception = bytes[1] & 0x80;
    if (!crcHolds(bytes, len)) {
        // Controllers answering together overlay the same function and count.
        if (!exception && bytes[2] % 2 == 0)
            check.verdict = Verdict::Collision;
        return check;
    }
    check.station = bytes[0];
    if (exception) {
        check.verdict = Verdict::Exception;
        check.exceptionCode = bytes[2];
        return check;
    }
    if (bytes[2] % 2 != 0)
        return check;
    check.verdict = Verdict::Whole;
    for (std::size_t i = 3; i + 1 < len - 2; i += 2)
        check.values.push_back(std::uint16_t(bytes[i] << 8 | bytes[i + 1]));
    return check;
}

} // namespace zpv::find
