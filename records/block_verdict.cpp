/*
 * Judges a received block, first as one whole reply, then, when that fails, as noise before a
 * reply that runs to the block's very end. With neither, the first check's findings decide.
 */
#include "records/block_verdict.h"

#include "codec/frame_length.h"

namespace zpv::rec {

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
        if (wholeFrameLength(bytes + at, len - at) != len - at)
            continue;
        const FrameCheck inner = checkReply(bytes + at, len - at, request);
        // A wrong station rules a candidate out here and the search goes on, though the whole
        // block above may have one.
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
