#pragma once
#include "codec/function_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zpv {

// What a reply changes in the window. Rows and the address stay empty when the
// reply does not reach them: those boxes keep their earlier text.
struct ReplyUpdate {
    std::string receivedText;                         // the block as " 01 03 ..."
    std::array<std::optional<std::string>, 13> rows;  // parameter rows 0..12
    std::array<std::optional<double>, 13> values;     // the numbers those rows show
    std::array<std::uint16_t, 13> registers{};        // the register values they come from
    std::optional<std::string> addressText;           // both address boxes
};

// Decodes one received block under the kind the last request left. startText is
// the start-address box's text at the time the block arrives.
ReplyUpdate decodeReply(const std::uint8_t *block, std::size_t len, std::int16_t replyKind,
                        std::string_view startText);

// Row offset for a start-address text: 0 for 0, 1 or a non-number, else 2 x (s - 1).
long rowOffset(std::string_view startText);

// The text that row `row` shows for the raw register pair value v (0..65535).
std::string rowText(int row, std::int32_t v);

// rowText(row, v) written into out, which has room for kRowTextRoom
// characters; returns its length.
constexpr std::size_t kRowTextRoom = 24;
std::size_t writeRowText(int row, std::int32_t v, char *out);

// The number rowText(row, v) shows, as the boxes' numeric test reads it.
double rowValue(int row, std::int32_t v);

// v / 100 with at least one digit before the point and exactly two after it.
std::string hundredthsText(std::int32_t v);

} // namespace zpv
