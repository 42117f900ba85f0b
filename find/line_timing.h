#pragma once
#include "codec/line_format.h"

#include <vector>

namespace zpv::find {

using zpv::kRates;

// The five rates with `current` first, the others in list order after it;
// a rate that is not one of the five leaves the list order as it is.
std::vector<int> ratesCurrentFirst(int current);

// Milliseconds `bytes` characters hold the line at `baud` in the
// controller's format.
double lineTimeMs(int bytes, int baud);

// The controller's turnaround plus what a USB adapter and the scheduler add
// before the first byte of a reply reaches us.
constexpr int kTurnaroundMs = 25;

// A try's reply time-out when the operator gives none: the request's and the
// reply's line time plus the turnaround allowance, whole milliseconds up.
int defaultTimeoutMs(int requestBytes, int replyBytes, int baud);

// The silence that has to separate two frames at `baud` in the controller's
// format.
int frameGapMs(int baud);

} // namespace zpv::find
