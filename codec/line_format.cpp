/*
 * Converts line settings between their text and a LineFormat, and works out how long characters
 * take on the wire. Parsing splits the text into four trimmed fields, then checks them in order
 * and gives up at the first bad one. The frame gap is the time of 3.5 characters, so it follows
 * the rate and the bits per character.
 */
#include "codec/line_format.h"

#include <algorithm>
#include <cmath>

namespace zpv {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool isControllerRate(double rate)
{
    // The integer rates are compared as doubles, so 9600.5 does not match.
    return std::find(kRates.begin(), kRates.end(), rate) != kRates.end();
}

std::string lineFormatText(const LineFormat &f)
{
    const char parity = f.parity == Parity::Even ? 'E' : f.parity == Parity::Odd ? 'O' : 'N';
    return std::to_string(f.rate) + ',' + parity + ',' + std::to_string(f.dataBits) + ','
        + std::to_string(f.stopBits);
}

std::optional<LineFormat> parseLineFormat(std::string_view text)
{
    std::array<std::string_view, 4> parts;
    std::size_t n = 0;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // Tested before storing, so a fifth field is refused instead of running past the array.
        if (n == parts.size())
            return std::nullopt;
        parts[n++] = trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (n != parts.size())
        return std::nullopt;

    LineFormat f;
    const std::string_view rate = parts[0];
    // Seven digits give at most 9999999, so the sum below cannot overflow an int.
    if (rate.empty() || rate.size() > 7)
        return std::nullopt;
    f.rate = 0;
    for (char c : rate) {
        if (c < '0' || c > '9')
            return std::nullopt;
        f.rate = f.rate * 10 + (c - '0');
    }
    if (f.rate < 50 || f.rate > 4000000)
        return std::nullopt;

    const std::string_view parity = parts[1];
    if (parity == "N" || parity == "n")
        f.parity = Parity::None;
    else if (parity == "E" || parity == "e")
        f.parity = Parity::Even;
    else if (parity == "O" || parity == "o")
        f.parity = Parity::Odd;
    else
        return std::nullopt;

    if (parts[2] == "8" || parts[2] == "7")
        f.dataBits = parts[2][0] - '0';
    else
        return std::nullopt;
    if (parts[3] == "1" || parts[3] == "2")
        f.stopBits = parts[3][0] - '0';
    else
        return std::nullopt;
    return f;
}

double lineTimeMs(double chars, const LineFormat &f)
{
    return f.rate > 0 ? chars * f.bitsPerChar() * 1000.0 / f.rate : 0.0;
}

int frameGapMs(const LineFormat &f)
{
    // 9600,N,8,1 has 10 bits a character: 3.5 * 10 * 1000 / 9600 = 3.65, giving 4 ms. At 38400 it
    // is 0.91, raised to 2.
    return std::max(2, int(std::ceil(lineTimeMs(kFrameGapChars, f))));
}

} // namespace zpv
