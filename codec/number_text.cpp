#include "codec/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace zpv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberBody {
    std::string_view text; // what std::from_chars must parse completely
    bool belowOne = false; // the magnitude is below 1 (so an out-of-range result is an underflow)
};

// Trims the blanks and checks the grammar; on success returns the text that
// std::from_chars must parse completely (a '+' sign dropped, '-' kept).
std::optional<NumberBody> numberBody(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty())
        return std::nullopt;

    std::size_t i = 0;
    std::string_view body = t;
    if (t[0] == '+' || t[0] == '-') {
        if (t[0] == '+')
            body = t.substr(1);
        i = 1;
    }
    // Besides the grammar, the decimal order of the leading significant digit
    // (digits before the point after leading zeros, or minus the zeros after
    // it), so that an out-of-range conversion can be told apart: too large or
    // too small. Counts saturate; only the sign of the order matters.
    constexpr long long kCap = 1000000000LL;
    std::size_t intDigits = 0, fracDigits = 0;
    long long significantInt = 0, fracZeros = 0;
    bool nonzero = false;
    while (i < t.size() && isDigit(t[i])) {
        if (t[i] != '0')
            nonzero = true;
        if (nonzero && significantInt < kCap)
            ++significantInt;
        ++i;
        ++intDigits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            if (t[i] != '0')
                nonzero = true;
            if (!nonzero && fracZeros < kCap)
                ++fracZeros;
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            negative = t[i++] == '-';
        std::size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            if (exponent < kCap)
                exponent = exponent * 10 + (t[i] - '0');
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (negative)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;
    // Order of the leading digit: 0 for 1..9.99, negative below 1.
    const long long order = (significantInt > 0 ? significantInt - 1 : -(fracZeros + 1)) + exponent;
    // from_chars does not take a leading '+', nor "-+..." which the grammar excludes.
    return NumberBody{body, order < 0};
}

template <typename T>
std::optional<T> convert(std::string_view text)
{
    const auto body = numberBody(text);
    if (!body)
        return std::nullopt;
    // from_chars rejects "+1e5" forms only through the sign, handled above; a
    // leading '+' in the exponent is accepted by it.
    T value{};
    const char *first = body->text.data();
    const char *last = first + body->text.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ptr != last)
        return std::nullopt;
    // from_chars reports a result that rounds to zero as out of range, like one
    // that overflows. A number too small for T is still a number: its nearest
    // value is a zero of the same sign. Only too large a number is refused.
    if (res.ec == std::errc::result_out_of_range && body->belowOne)
        return body->text.front() == '-' ? -T(0) : T(0);
    if (res.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseNumber(std::string_view text) { return convert<double>(text); }

std::optional<float> parseFloat32(std::string_view text) { return convert<float>(text); }

double wholePart(double x) { return std::floor(x); }

double roundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff > 0.5)
        return lower + 1.0;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::optional<std::uint8_t> toByte(double whole)
{
    if (!(whole >= 0.0 && whole <= 255.0))
        return std::nullopt;
    return static_cast<std::uint8_t>(whole);
}

} // namespace zpv
