/*
 * Works out how long frames, gaps and replies take on the line, and orders the rates to try.
 */
#include "find/line_timing.h"

#include <algorithm>
#include <cmath>

namespace zpv::find {

std::vector<int> ratesCurrentFirst(int current)
{
    std::vector<int> out(kRates.begin(), kRates.end());
    const auto it = std::find(out.begin(), out.end(), current);
    // With a, b, c, d and c current this gives c, a, b, d.
    if (it != out.end())
        std::rotate(out.begin(), it, it + 1);
    return out;
}

double lineTimeMs(int bytes, int baud) { return zpv::lineTimeMs(bytes, controllerFormat(baud)); }

int defaultTimeoutMs(int requestBytes, int replyBytes, int baud)
{
    // Rounded up once, after adding: 20.3 and 15.4 ms give 36, and the allowance makes it 61.
    return int(std::ceil(lineTimeMs(requestBytes, baud) + lineTimeMs(replyBytes, baud))) + kTurnaroundMs;
}

int frameGapMs(int baud) { return zpv::frameGapMs(controllerFormat(baud)); }

} // namespace zpv::find
