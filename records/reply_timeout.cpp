/*
 * Adds up the characters of the request, its expected reply and two frame gaps in floating point,
 * so rounding up happens only once, on the final milliseconds.
 */
#include "records/reply_timeout.h"

#include "codec/frame_fields.h"
#include "codec/frame_length.h"
#include "codec/line_format.h"

#include <algorithm>
#include <cmath>

namespace zpv::rec {

int defaultReplyTimeoutMs(const std::uint8_t *request, std::size_t len, const LineFormat &line)
{
    const double chars = double(len) + double(expectedReplyLength(request, len)) + 2 * kFrameGapChars;
    const double ms = lineTimeMs(chars, line) + kReplyTurnaroundMs;
    return std::max(kMinReplyTimeoutMs, int(std::ceil(ms)));
}

} // namespace zpv::rec
