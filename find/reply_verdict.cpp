#include "find/reply_verdict.h"

#include "codec/frame_fields.h"
#include "codec/frame_length.h"

namespace zpv::find {

std::size_t wholeReplyLength(const std::uint8_t *bytes, std::size_t len)
{
    // Every request of a search is a holding read: a frame of another
    // function answers none of them.
    if (len < 2 || (bytes[1] & ~kExceptionBit) != kReadHolding)
        return 0;
    return wholeFrameLength(bytes, len);
}

ReplyCheck judgeReply(const std::uint8_t *bytes, std::size_t len)
{
    ReplyCheck check;
    if (len == 0)
        return check;
    check.verdict = Verdict::Garbled;
    const std::size_t expected = wholeReplyLength(bytes, len);
    // Bytes beyond one frame are a second answer on top of the first.
    if (expected == 0 || len != expected)
        return check;
    const bool exception = bytes[1] & kExceptionBit;
    if (!crcRight(bytes, len)) {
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
