#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zpv {

// The numeric test shared by every box: a plain decimal number, optionally signed,
// with an optional decimal exponent and blanks (spaces or tabs) around it.
// Empty, blank-only and sign-only texts fail, as do inf, nan, hexadecimal,
// grouping, full-width digits and numbers too large for a double; a number too
// small for it reads as zero.
// Independent of the locale: the decimal separator is always a point.
std::optional<double> parseNumber(std::string_view text);
inline bool isNumeric(std::string_view text) { return parseNumber(text).has_value(); }

// The same text converted straight to the nearest 32-bit float (no detour
// through double, which could round twice). Empty when the text fails the
// numeric test or is too large for a float (one too small reads as zero).
std::optional<float> parseFloat32(std::string_view text);

// Whole part: the largest whole number not greater than x (-0.5 gives -1).
double wholePart(double x);

// Nearest whole number, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double x);

// A whole number that fits a frame byte, or empty when it lies outside 0..255.
std::optional<std::uint8_t> toByte(double whole);

} // namespace zpv
