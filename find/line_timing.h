#pragma once
#include <array>
#include <vector>

namespace zpv::find {

// The controller's five line speeds, in the order the window lists them.
constexpr std::array<int, 5> kRates = {2400, 4800, 9600, 19200, 38400};

// The five rates with `current` first, the others in list order after it;
// a rate that is not one of the five leaves the list order as it is.
std::vector<int> ratesCurrentFirst(int current);

// Milliseconds `bytes` characters hold the line at `baud`: start bit, eight
// data bits, stop bit.
double lineTimeMs(int bytes, int baud);

// The controller's turnaround plus what a USB adapter and the scheduler add
// before the first byte of a reply reaches us.
constexpr int kTurnaroundMs = 25;

// A try's reply time-out when the operator gives none: the request's and the
// reply's line time plus the turnaround allowance, whole milliseconds up.
int defaultTimeoutMs(int requestBytes, int replyBytes, int baud);

// The silence that has to separate two frames (3.5 characters), at least
// 2 ms, whole milliseconds up.
int frameGapMs(int baud);

} // namespace zpv::find
