#pragma once
#include <optional>
#include <string_view>

namespace zpv::rec {

// Bits one character takes on the line for a settings text such as
// "9600,N,8,1": start bit, data bits, parity bit, stop bits.
struct LineFormat {
    int baud = 9600;
    int bitsPerChar = 10;
};
std::optional<LineFormat> parseLineFormat(std::string_view settings);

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
