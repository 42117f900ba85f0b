#include "codec/hex_text.h"

namespace zpv {

namespace {
const char kDigits[] = "0123456789ABCDEF";
}

std::string FormatHex(std::uint8_t bb)
{
    return std::string{kDigits[bb >> 4], kDigits[bb & 0x0F]};
}

namespace {

// Three characters a byte, written in place: the reply path runs this on
// every poll, and a 64 KiB block is 192 KB of text.
std::string hexText(const std::uint8_t *bytes, std::size_t len, bool blankFirst)
{
    std::string text(len * 3, ' ');
    char *out = text.data() + (blankFirst ? 1 : 0);
    for (std::size_t i = 0; i < len; ++i, out += 3) {
        out[0] = kDigits[bytes[i] >> 4];
        out[1] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

std::string requestHexText(const std::uint8_t *bytes, std::size_t len) { return hexText(bytes, len, false); }

std::string receivedHexText(const std::uint8_t *bytes, std::size_t len) { return hexText(bytes, len, true); }

} // namespace zpv
