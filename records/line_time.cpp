#include "records/line_time.h"

#include "codec/frame_length.h"

#include <algorithm>

namespace zpv::rec {

double readLineTimeMs(int count, const LineFormat &line)
{
    const double reply = double(readReplyLength(std::size_t(std::max(count, 0))));
    return lineTimeMs(double(kRequestLength) + reply + 2 * kFrameGapChars, line);
}

double requestLineTimeMs(const LineFormat &line) { return lineTimeMs(double(kRequestLength) + kFrameGapChars, line); }

double neededPeriodMs(int count, const LineFormat &line, std::optional<double> measuredReplyMs)
{
    // The bytes alone set a floor a real line never beats (a pseudo-terminal does).
    const double bytes = readLineTimeMs(count, line);
    return measuredReplyMs ? std::max(bytes, *measuredReplyMs + requestLineTimeMs(line)) : bytes;
}

} // namespace zpv::rec
