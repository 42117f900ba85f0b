#pragma once
#include "codec/line_format.h"

#include <optional>

namespace zpv::rec {

using zpv::LineFormat;
using zpv::parseLineFormat;

// Milliseconds a read of `count` registers holds a half-duplex line: the
// 8-byte request, the 2 x count + 5 byte reply and two 3.5-character gaps.
double readLineTimeMs(int count, const LineFormat &line);

// Milliseconds the 8-byte request itself takes, with its 3.5-character gap.
double requestLineTimeMs(const LineFormat &line);

// The shortest period the line allows: the measured time from a request to
// the end of its reply plus the request's own line time, and never less than
// the computed line time of the read (all there is before a measurement).
double neededPeriodMs(int count, const LineFormat &line, std::optional<double> measuredReplyMs = std::nullopt);

// True when requests at this period would collide with the replies.
inline bool periodTooShort(double periodMs, int count, const LineFormat &line,
                           std::optional<double> measuredReplyMs = std::nullopt)
{
    return periodMs < neededPeriodMs(count, line, measuredReplyMs);
}

} // namespace zpv::rec
