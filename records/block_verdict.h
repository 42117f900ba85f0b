#pragma once
#include "codec/frame_fields.h"
#include "codec/frame_verdict.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zpv::rec {

// What a received block is worth, the one judgement the log's note, the
// line statistics and the readings row share.
struct BlockVerdict {
    Verdict verdict = Verdict::Good;
    // A sound exception frame (right length and CRC).
    bool exception = false;
    // Noise came first and a whole reply with a right CRC fills the rest of
    // the block from this offset on; 0 when there is none such.
    std::size_t replyAt = 0;
    // The check of the block, or of the reply from replyAt on.
    FrameCheck check;
};

// A whole frame with a right CRC is judged by its station; the noise before a
// whole right reply, bytes with the exception bit but no sound exception
// frame, and the rest by length, then CRC.
BlockVerdict judgeBlock(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &request);

} // namespace zpv::rec
