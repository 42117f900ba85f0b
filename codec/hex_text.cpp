#include "codec/hex_text.h"

namespace zpv {

namespace {
const char kDigits[] = "0123456789ABCDEF";
}

std::string FormatHex(std::uint8_t bb)
{
    return std::string{kDigits[bb >> 4], kDigits[bb & 0x0F]};
}

std::string requestHexText(const std::uint8_t *bytes, std::size_t len)
{
    std::string text;
    text.reserve(len * 3);
    for (std::size_t i = 0; i < len; ++i) {
        text += FormatHex(bytes[i]);
        text += ' ';
    }
    return text;
}

std::string receivedHexText(const std::uint8_t *bytes, std::size_t len)
{
    std::string text;
    text.reserve(len * 3);
    for (std::size_t i = 0; i < len; ++i) {
        text += ' ';
        text += FormatHex(bytes[i]);
    }
    return text;
}

} // namespace zpv
