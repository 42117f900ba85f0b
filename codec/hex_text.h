#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zpv {

// One byte as exactly two uppercase hex digits: 0 -> "00", 255 -> "FF".
std::string FormatHex(std::uint8_t bb);

// Request text: every byte as two digits followed by one space ("01 03 ... 0F ").
std::string requestHexText(const std::uint8_t *bytes, std::size_t len);

// Received text: every byte as one space followed by two digits (" 01 03 1A").
std::string receivedHexText(const std::uint8_t *bytes, std::size_t len);

} // namespace zpv
