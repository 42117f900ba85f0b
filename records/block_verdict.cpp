#include "records/block_verdict.h"

namespace zpv::rec {

std::size_t frameLengthByHeader(const std::uint8_t *bytes, std::size_t len)
{
    if (len < 2)
        return 0;
    const std::uint8_t function = bytes[1];
    if (function & kExceptionBit)
        return 5;
    if (function == 3 || function == 4)
        return len >= 3 ? std::size_t(bytes[2]) + 5 : 0;
    if (function == 6)
        return 8;
    return 0;
}

namespace {

bool wholeAndRight(const FrameCheck &c) { return !c.tooShort && !c.lengthWrong && c.crcRight; }

} // namespace

BlockVerdict judgeBlock(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &request)
{
    BlockVerdict v;
    v.check = checkReply(bytes, len, request);
    if (wholeAndRight(v.check)) {
        v.exception = v.check.exception;
        v.verdict = verdictOf(v.check);
        return v;
    }
    // Noise, then a reply that ends the block: named at its offset.
    for (std::size_t at = 1; at + 4 <= len; ++at) {
        if (frameLengthByHeader(bytes + at, len - at) != len - at)
            continue;
        const FrameCheck inner = checkReply(bytes + at, len - at, request);
        if (wholeAndRight(inner) && !inner.stationWrong) {
            v.verdict = Verdict::Noise;
            v.replyAt = at;
            v.check = inner;
            return v;
        }
    }
    v.verdict = v.check.exception ? Verdict::Noise : verdictOf(v.check);
    return v;
}

} // namespace zpv::rec
