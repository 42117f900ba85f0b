// Any text through the numeric test and the whole-number conversions.
//
// The C library's strtod and strtof (in the "C" locale, which a fuzzer process
// keeps) read the same plain decimal grammar and round correctly, so they are
// the reference for which texts are numbers and for the values they read as.
#include "codec/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what, std::string_view text)
{
    std::fprintf(stderr, "number text: %s for \"%.*s\"\n", what, int(text.size()), text.data());
    std::abort();
}

bool onlyBlanks(const char *p)
{
    return p[std::strspn(p, " \t")] == '\0';
}

// What strtod/strtof make of the whole text: the value, or empty when they do
// not read all of it (blanks around it aside) or it is too large.
template <typename T, typename F>
bool reference(const std::string &text, F convert, T *value)
{
    // Texts outside the number's own characters are not numbers (inf, nan,
    // hexadecimal, grouping, other blanks), whatever strtod would accept.
    if (text.find_first_not_of(" \t+-.0123456789eE") != std::string::npos)
        return false;
    char *end = nullptr;
    errno = 0;
    *value = convert(text.c_str(), &end);
    if (end == text.c_str() || !onlyBlanks(end))
        return false;
    return std::isfinite(*value);
}

template <typename T>
bool sameValue(T a, T b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string owned(text);
    const bool hasNul = owned.find('\0') != std::string::npos;

    const auto number = zpv::parseNumber(text);
    const auto single = zpv::parseFloat32(text);
    double refNumber = 0;
    float refSingle = 0;
    const bool refIsNumber = !hasNul && reference(owned, [](const char *s, char **e) { return std::strtod(s, e); }, &refNumber);
    const bool refIsSingle = !hasNul && reference(owned, [](const char *s, char **e) { return std::strtof(s, e); }, &refSingle);

    if (number.has_value() != refIsNumber)
        fail(number ? "accepted a text that is no number" : "refused a number", text);
    if (!number) {
        if (single)
            fail("the float conversion took what the numeric test refuses", text);
        return 0;
    }
    if (!sameValue(*number, refNumber))
        fail("read as the wrong double", text);
    if (single.has_value() != refIsSingle)
        fail(single ? "float conversion of a text too large for a float" : "float conversion refused", text);
    if (single && !sameValue(*single, refSingle))
        fail("read as the wrong float", text);

    const double x = *number;
    const double whole = zpv::wholePart(x);
    // x itself when whole, else the whole number just below (a fraction has
    // |x| < 2^52, so whole + 1 is exact; x - whole need not be: -1e-300).
    const bool integral = std::floor(x) == x;
    if (integral ? whole != x : !(whole < x && x < whole + 1.0 && std::floor(whole) == whole))
        fail("whole part not the largest whole number not above", text);

    const double nearest = zpv::roundHalfEven(x);
    // Exact: nearest is 0, or lies within 1 of x.
    const long double off = std::fabs(static_cast<long double>(nearest) - x);
    if (std::floor(nearest) != nearest || off > 0.5L)
        fail("nearest whole number too far", text);
    if (off == 0.5L && std::fmod(nearest, 2.0) != 0.0)
        fail("an exact half not rounded to even", text);

    const auto byte = zpv::toByte(whole);
    if (byte.has_value() != (whole >= 0.0 && whole <= 255.0) || (byte && double(*byte) != whole))
        fail("byte conversion", text);
    return 0;
}
