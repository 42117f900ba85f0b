#include "records/line_time.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace zpv::rec {

std::optional<LineFormat> parseLineFormat(std::string_view settings)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = settings.find(',', start);
        parts.push_back(settings.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4)
        return std::nullopt;
    const auto number = [](std::string_view s, int &out) {
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    };
    LineFormat f;
    int data = 0, stop = 0;
    if (!number(parts[0], f.baud) || f.baud <= 0 || !number(parts[2], data) || !number(parts[3], stop))
        return std::nullopt;
    // A serial character: 5 to 8 data bits, 1 or 2 stop bits, and no parity
    // (N) or one parity bit (even, odd, mark, space).
    if (data < 5 || data > 8 || stop < 1 || stop > 2 || parts[1].size() != 1)
        return std::nullopt;
    const char p = parts[1][0];
    const std::string_view letters = "NEOMSneoms";
    if (letters.find(p) == std::string_view::npos)
        return std::nullopt;
    const bool parity = !(p == 'N' || p == 'n');
    f.bitsPerChar = 1 + data + (parity ? 1 : 0) + stop;
    return f;
}

namespace {
double charsMs(double chars, const LineFormat &line) { return chars * line.bitsPerChar * 1000.0 / line.baud; }
} // namespace

double readLineTimeMs(int count, const LineFormat &line) { return charsMs(8.0 + (2.0 * count + 5.0) + 2 * 3.5, line); }

double requestLineTimeMs(const LineFormat &line) { return charsMs(8.0 + 3.5, line); }

double neededPeriodMs(int count, const LineFormat &line, std::optional<double> measuredReplyMs)
{
    // The bytes alone set a floor a real line never beats (a pseudo-terminal does).
    const double bytes = readLineTimeMs(count, line);
    return measuredReplyMs ? std::max(bytes, *measuredReplyMs + requestLineTimeMs(line)) : bytes;
}

} // namespace zpv::rec
