// Any row text on any of the ten set buttons, and any station text.
// The first byte picks the row (index 0..9), the rest is the text.
#include "codec/number_text.h"
#include "codec/parameter_encoding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what, int index, std::string_view text)
{
    std::fprintf(stderr, "parameter encoding: %s for index %d, \"%.*s\"\n", what, index, int(text.size()),
                 text.data());
    std::abort();
}

bool isRate(double v) { return v == 2400 || v == 4800 || v == 9600 || v == 19200 || v == 38400; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int index = data[0] % 10;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    const zpv::ParameterEncoding enc = zpv::encodeParameter(index, text);
    const auto number = zpv::parseNumber(text);

    if ((enc.refusal == zpv::WriteRefusal::NotNumeric) == number.has_value())
        fail("numeric test and refusal disagree", index, text);
    if (enc.refusal == zpv::WriteRefusal::HysteresisRange && (index != 6 || std::fabs(*number) <= 10.0))
        fail("hysteresis refusal", index, text);
    if (enc.refusal == zpv::WriteRefusal::BaudRate && (index != 9 || isRate(*number)))
        fail("baud rate refusal", index, text);

    if (enc.refusal == zpv::WriteRefusal::None) {
        if (index == 9 && !isRate(enc.value))
            fail("a baud rate that is none of the five", index, text);
        // Hysteresis -10..10 in hundredths, negatives folded up by 65535.
        if (index == 6 && !(enc.value <= 1000 || enc.value >= 65535 - 1000))
            fail("hysteresis value beyond -10..10", index, text);
    }
    // A setting from 0 to 655.34 is written as its hundredths, rounded: the
    // float steps cost at most a few float units of the product.
    if (number && index <= 7 && *number >= 0.0 && *number <= 655.34 && (index != 6 || *number <= 10.0)) {
        if (enc.refusal != zpv::WriteRefusal::None)
            fail("refused a value that fits the register", index, text);
        const double hundredths = *number * 100.0;
        if (std::fabs(enc.value - hundredths) > 0.5 + 1e-6 * hundredths + 1e-6)
            fail("register value is not the hundredths", index, text);
    }

    // The station byte: the number's nearest whole value, when that fits.
    const auto station = zpv::writeStation(text);
    if (station && (!number || std::fabs(*station - *number) > 0.5))
        fail("station byte", index, text);
    if (!station && number && *number >= 0.0 && *number <= 255.0)
        fail("station byte refused", index, text);
    return 0;
}
