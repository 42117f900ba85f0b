#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zpv {

// Why a setting's text cannot be written.
enum class WriteRefusal {
    None,
    NotNumeric,      // the text is not a number
    HysteresisRange, // index 6 outside -10..10
    BaudRate,        // index 9 not one of the five rates
    NotEncodable,    // beyond float range, or the register value falls outside 0..65535
};

struct ParameterEncoding {
    WriteRefusal refusal = WriteRefusal::None;
    std::uint16_t value = 0; // the register value, valid when refusal is None
};

// Encodes the text of parameter row index + 3 (index 0..9) as the controller's
// register value. The working value is a 32-bit float: each product and sum is
// rounded to float before the next step, and negatives fold in by adding 65535
// (and, below -65535, 65536 as well) -- the controller's own encoding.
ParameterEncoding encodeParameter(int index, std::string_view text);

// The station byte of a write: the text rounded half to even, or empty when it
// is no number or does not round into 0..255.
std::optional<std::uint8_t> writeStation(std::string_view text);

} // namespace zpv
