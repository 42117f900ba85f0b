// Line settings texts ("9600,N,8,1") as any text: a text taken names a
// character the serial control can set (7 or 8 data bits, no, even or odd
// parity, 1 or 2 stop bits) at a rate of 50 to 4,000,000, its own text reads
// back as the same format, and its line times and frame gap are finite and
// positive. Every text built from such a format, blanks around its fields
// too, is taken with its rate and bits.
#include "codec/line_format.h"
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
    using namespace zpv;
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (const auto f = parseLineFormat(text)) {
        check(f->rate >= 50 && f->rate <= 4000000, "a rate within 50..4000000");
        check((f->dataBits == 7 || f->dataBits == 8) && (f->stopBits == 1 || f->stopBits == 2), "a real character");
        check(parseLineFormat(lineFormatText(*f)) == f, "its own text reads back as it");
        for (int count : {1, 13, 125}) {
            const double ms = rec::readLineTimeMs(count, *f);
            check(std::isfinite(ms) && ms > 0, "a read's line time is finite and positive");
            check(rec::neededPeriodMs(count, *f) >= ms, "the needed period holds the read");
        }
        check(std::isfinite(rec::requestLineTimeMs(*f)) && rec::requestLineTimeMs(*f) > 0, "a request's line time");
        check(frameGapMs(*f) >= 2, "a frame gap of 2 ms at least");
    }
    if (size >= 5) {
        const int rate = 50 + int((data[0] | (data[1] << 8) | (data[2] << 16)) % 3999951);
        const char parity = "NEOneo"[data[3] % 6];
        const int bits = 7 + data[4] % 2, stop = 1 + (data[4] >> 1) % 2;
        const std::string pad = (data[4] & 4) ? " " : "";
        const std::string made = pad + std::to_string(rate) + pad + ',' + parity + ',' + pad + std::to_string(bits) + ','
            + std::to_string(stop) + pad;
        const auto f = parseLineFormat(made);
        check(f.has_value(), "a real format's text is taken");
        check(f->rate == rate, "its rate");
        const bool none = parity == 'N' || parity == 'n';
        check(f->bitsPerChar() == 1 + bits + (none ? 0 : 1) + stop, "its bits");
    }
    return 0;
}
