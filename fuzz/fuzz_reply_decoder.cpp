// Any block of received bytes, under any reply kind and start-address text.
// Byte 0 picks the kind (1, 5 and 6 among others), byte 1 the length of the
// start-address text that follows; the rest is the block.
#include "codec/number_text.h"
#include "codec/reply_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "reply decoder: %s\n", what);
    std::abort();
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Hundredths as shown: an optional minus, digits, a point and two digits.
bool isHundredths(const std::string &t)
{
    const std::size_t point = t.find('.');
    const std::size_t digitsFrom = !t.empty() && t[0] == '-' ? 1 : 0;
    if (point == std::string::npos || point <= digitsFrom || t.size() != point + 3)
        return false;
    for (std::size_t i = digitsFrom; i < t.size(); ++i)
        if (i != point && (t[i] < '0' || t[i] > '9'))
            return false;
    return true;
}

// The value a hundredths text stands for, times 100, read without a float.
long long hundredthsValue(const std::string &t)
{
    std::string digits = t;
    digits.erase(digits.find('.'), 1);
    return std::stoll(digits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::int16_t kind = static_cast<std::int16_t>(data[0] % 8);
    const std::size_t textLen = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::string_view start(reinterpret_cast<const char *>(data + 2), textLen);
    const std::uint8_t *block = data + 2 + textLen;
    const std::size_t len = size - 2 - textLen;

    const zpv::ReplyUpdate u = zpv::decodeReply(block, len, kind, start);

    // Every byte of the block, in order, as a space and two uppercase digits.
    if (u.receivedText.size() != 3 * len)
        fail("received text length");
    for (std::size_t i = 0; i < len; ++i) {
        const char *t = u.receivedText.data() + 3 * i;
        if (t[0] != ' ' || !isUpperHex(t[1]) || !isUpperHex(t[2]) || hexValue(t[1]) * 16 + hexValue(t[2]) != block[i])
            fail("received text does not spell the block");
    }

    if (kind != zpv::kReplyRegisterRead)
        for (const auto &row : u.rows)
            if (row)
                fail("a row changed by a reply that is no register read");
    if (u.addressText != std::nullopt && kind != zpv::kReplyAddressChange && kind != zpv::kReplyAddressRead)
        fail("the address changed by a reply that carries none");
    if (u.addressText && (u.addressText->empty() || std::stoi(*u.addressText) > 255 || !zpv::isNumeric(*u.addressText)))
        fail("the address is no byte value");

    // Every row text a reader of the window can take for a number: whole
    // numbers on rows 2, 11 and 12, hundredths elsewhere.
    for (int row = 0; row < 13; ++row) {
        const auto &t = u.rows[std::size_t(row)];
        if (!t)
            continue;
        if (!zpv::isNumeric(*t))
            fail("a row text that is no number");
        const bool whole = row == 2 || row == 11 || row == 12;
        if (whole ? t->find_first_not_of("0123456789") != std::string::npos : !isHundredths(*t))
            fail("a row text in the wrong form");
    }

    const long offset = zpv::rowOffset(start);
    if (offset % 2 != 0 || (!zpv::isNumeric(start) && offset != 0))
        fail("row offset");

    // hundredthsText for any 32-bit value taken from the block.
    if (len >= 4) {
        const auto v = static_cast<std::int32_t>(std::uint32_t(block[0]) << 24 | std::uint32_t(block[1]) << 16
                                                 | std::uint32_t(block[2]) << 8 | block[3]);
        const std::string t = zpv::hundredthsText(v);
        if (!isHundredths(t) || hundredthsValue(t) != v)
            fail("hundredths text");
    }
    return 0;
}
