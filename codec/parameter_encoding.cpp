/*
 * Turns the text typed for a setting into the register value to send, or the reason it is refused.
 * The checks run on the number as typed, before scaling and the folding of negatives; the 16-bit
 * range is tested last, after rounding.
 */
#include "codec/parameter_encoding.h"

#include "codec/line_format.h"
#include "codec/number_text.h"
#include "codec/register_map.h"

namespace zpv {

ParameterEncoding encodeParameter(int index, std::string_view text)
{
    ParameterEncoding out;
    if (!isNumeric(text)) {
        out.refusal = WriteRefusal::NotNumeric;
        return out;
    }
    // Can still fail after the numeric test: 1e39 fits a double but not a float.
    const auto parsed = parseFloat32(text);
    if (!parsed) {
        out.refusal = WriteRefusal::NotEncodable;
        return out;
    }
    float v = *parsed;
    const int reg = registerOfWriteIndex(index);
    if (reg == kRowHumHysteresis && !(v >= -10.0f && v <= 10.0f)) {
        out.refusal = WriteRefusal::HysteresisRange;
        return out;
    }
    if (reg == kRowRate && !isControllerRate(v)) {
        out.refusal = WriteRefusal::BaudRate;
        return out;
    }
    if (reg >= 0 && kRegisterMap[std::size_t(reg)].scaling == Scaling::Setting) {
        // -5 becomes -500, then 65035.
        v = v * 100.0f;
        if (v < 0.0f)
            v = v + 65535.0f;
    }
    // Catches what is still negative: -700 gives -70000, then -4465, then 61071.
    if (v < 0.0f)
        v = v + 65536.0f;
    const double n = roundHalfEven(static_cast<double>(v));
    if (!(n >= 0.0 && n <= 65535.0)) {
        out.refusal = WriteRefusal::NotEncodable;
        return out;
    }
    out.value = static_cast<std::uint16_t>(n);
    return out;
}

std::optional<std::uint8_t> writeStation(std::string_view text)
{
    const auto number = parseNumber(text);
    if (!number)
        return std::nullopt;
    return toByte(roundHalfEven(*number));
}

} // namespace zpv
