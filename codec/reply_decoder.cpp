#include "codec/reply_decoder.h"

#include "codec/hex_text.h"
#include "codec/number_text.h"
#include "codec/register_map.h"

#include <algorithm>
#include <cstdlib>

namespace zpv {

namespace {

// Room for any 32-bit value's text.
constexpr std::size_t kTextRoom = kRowTextRoom;

std::uint64_t magnitude(std::int32_t v)
{
    return v < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
}

// The decimal digits of a, written backwards to end at `p`.
char *digitsBackwards(std::uint64_t a, char *p)
{
    do {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    return p;
}

// v / 100 written backwards to end at `end`; returns where it starts. The
// sign stands apart from the digits: -50 is "-0.50".
char *hundredthsBackwards(std::int32_t v, char *end)
{
    const std::uint64_t a = magnitude(v);
    char *p = end;
    *--p = static_cast<char>('0' + a % 10);
    *--p = static_cast<char>('0' + (a / 10) % 10);
    *--p = '.';
    p = digitsBackwards(a / 100, p);
    if (v < 0)
        *--p = '-';
    return p;
}

// A whole number written backwards, as std::to_string writes it.
char *wholeBackwards(std::int32_t v, char *end)
{
    char *p = digitsBackwards(magnitude(v), end);
    if (v < 0)
        *--p = '-';
    return p;
}

// What row `row` shows for the raw value v: the number, in hundredths or whole.
struct RowReading {
    std::int32_t v;
    bool hundredths;
};

RowReading rowReading(int row, std::int32_t v)
{
    const bool whole = row >= 0 && row < kRegisterCount && !kRegisterMap[std::size_t(row)].hundredths();
    return {signedWord(row, v), !whole};
}

// Row `row`'s text for v, written backwards to end at `end`.
char *rowTextBackwards(int row, std::int32_t v, char *end)
{
    const RowReading r = rowReading(row, v);
    return r.hundredths ? hundredthsBackwards(r.v, end) : wholeBackwards(r.v, end);
}

} // namespace

std::string hundredthsText(std::int32_t v)
{
    char buf[kTextRoom];
    const char *p = hundredthsBackwards(v, buf + sizeof buf);
    return std::string(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

std::string rowText(int row, std::int32_t v)
{
    char buf[kTextRoom];
    const char *p = rowTextBackwards(row, v, buf + sizeof buf);
    return std::string(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

std::size_t writeRowText(int row, std::int32_t v, char *out)
{
    char buf[kTextRoom];
    const char *p = rowTextBackwards(row, v, buf + sizeof buf);
    const std::size_t n = static_cast<std::size_t>(buf + sizeof buf - p);
    std::copy(p, p + n, out);
    return n;
}

double rowValue(int row, std::int32_t v)
{
    const RowReading r = rowReading(row, v);
    return r.hundredths ? r.v / 100.0 : double(r.v);
}

long rowOffset(std::string_view startText)
{
    // The box nearly always holds a few plain digits: their value is the
    // number the full test would find, and its whole part.
    if (!startText.empty() && startText.size() <= 3
        && std::all_of(startText.begin(), startText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long s = 0;
        for (char c : startText)
            s = s * 10 + (c - '0');
        return s == 0 ? 0 : 2 * (s - 1);
    }
    const auto number = parseNumber(startText);
    if (!number)
        return 0;
    // Beyond a few hundred no pair of a 255-byte count can reach a row any more,
    // so clamping keeps the arithmetic safe without changing which rows are hit.
    const double s = std::clamp(wholePart(*number), -1000.0, 1000.0);
    if (s == 0.0)
        return 0;
    return 2 * (static_cast<long>(s) - 1);
}

ReplyUpdate decodeReply(const std::uint8_t *block, std::size_t len, std::int16_t replyKind,
                        std::string_view startText)
{
    ReplyUpdate update;
    update.receivedText = receivedHexText(block, len);

    switch (replyKind) {
    case kReplyRegisterRead: {
        if (len < 3)
            break;
        const long offset = rowOffset(startText);
        const std::size_t limit = static_cast<std::size_t>(block[2]) + 1;
        std::uint8_t high = 0, low = 0; // carried over when the block is short
        long pair = 0;
        for (std::size_t i = 3; i <= limit; i += 2, ++pair) {
            if (i < len)
                high = block[i];
            if (i + 1 < len)
                low = block[i + 1];
            const long row = pair + offset;
            if (row < 0 || row > 12)
                continue;
            update.rows[static_cast<std::size_t>(row)] = rowText(static_cast<int>(row), high * 256 + low);
            update.values[static_cast<std::size_t>(row)] = rowValue(static_cast<int>(row), high * 256 + low);
            update.registers[static_cast<std::size_t>(row)] = static_cast<std::uint16_t>(high * 256 + low);
        }
        break;
    }
    case kReplyAddressChange:
        if (len >= 4)
            update.addressText = std::to_string(block[3]);
        break;
    case kReplyAddressRead:
        if (len >= 1)
            update.addressText = std::to_string(block[0]);
        break;
    default:
        break;
    }
    return update;
}

} // namespace zpv
