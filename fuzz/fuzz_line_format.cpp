// Line settings texts ("9600,N,8,1") as any text: a text taken names a real
// character frame (5 to 8 data bits, a parity or none, 1 or 2 stop bits) at
// a positive rate, and its line times are finite and positive. Every text
// built from such a frame is taken back as it was.
#include "records/line_time.h"

#include "fuzz_support.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("line format", what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (const auto f = parseLineFormat(text)) {
        check(f->baud > 0, "a positive rate");
        check(f->bitsPerChar >= 7 && f->bitsPerChar <= 12, "a character of 7 to 12 bits");
        for (int count : {1, 13, 125}) {
            const double ms = readLineTimeMs(count, *f);
            check(std::isfinite(ms) && ms > 0, "a read's line time is finite and positive");
            check(neededPeriodMs(count, *f) >= ms, "the needed period holds the read");
        }
        check(std::isfinite(requestLineTimeMs(*f)) && requestLineTimeMs(*f) > 0, "a request's line time");
    }
    if (size >= 4) {
        const int baud = 1 + int(data[0] | (data[1] << 8));
        const char parity = "NEOMSneoms"[data[2] % 10];
        const int bits = 5 + data[3] % 4, stop = 1 + (data[3] >> 4) % 2;
        const std::string made = std::to_string(baud) + ',' + parity + ',' + std::to_string(bits) + ',' + std::to_string(stop);
        const auto f = parseLineFormat(made);
        check(f.has_value(), "a real frame's text is taken");
        check(f->baud == baud, "its rate");
        const bool none = parity == 'N' || parity == 'n';
        check(f->bitsPerChar == 1 + bits + (none ? 0 : 1) + stop, "its bits");
    }
    return 0;
}
