#include "records/reply_timeout.h"

#include "codec/frame_fields.h"

#include <algorithm>
#include <cmath>

namespace zpv::rec {

int defaultReplyTimeoutMs(const std::uint8_t *request, std::size_t len, const LineFormat &line)
{
    const double chars = double(len) + double(expectedReplyLength(request, len)) + 2 * 3.5;
    const double ms = chars * line.bitsPerChar * 1000.0 / line.baud + kReplyTurnaroundMs;
    return std::max(kMinReplyTimeoutMs, int(std::ceil(ms)));
}

} // namespace zpv::rec
