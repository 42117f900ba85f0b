// A search fed whatever a line might bring back. Byte 0 picks a quick find
// or a full scan and its range; then each answer is a length byte and that
// many bytes. Checks the invariants the window relies on: tries only rise,
// planned never falls below done, a controller is listed once and only at a
// rate tried, and a search ends within its bound of tries.
#include "find/search.h"

#include "fuzz_support.h"

#include <algorithm>

namespace {

[[noreturn]] void fail(const char *what) { fuzzsupport::fail("search", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::find;
    if (size < 1)
        return 0;
    fuzzsupport::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    const TryLimits limits{pick & 0x40 ? 50 : 0, (pick >> 4) & 0x3};
    Search s = pick & 0x80 ? Search::fullScan({1 + (pick & 0x0F), 250 - (pick & 0x07), {9600, 38400}}, limits)
                           : Search::quickFind(kRates[pick % kRates.size()], limits);
    // Each slot takes at most 1 + retries tries, a quick find's address read
    // one confirming read more.
    const int bound = (s.triesPlanned() * 2) * (1 + limits.retries);
    int lastDone = 0;
    while (!s.done()) {
        const auto answer = in.counted();
        const Try t = s.current();
        if (t.waitMs <= 0 || t.rate <= 0)
            fail("a try without a wait or a rate");
        s.answer(answer.data, answer.size, 1.0);
        if (s.triesDone() != lastDone + 1)
            fail("a try not counted once");
        lastDone = s.triesDone();
        if (s.triesPlanned() < s.triesDone())
            fail("progress out of order");
        if (s.triesDone() > bound)
            fail("the search does not end");
    }
    const auto &found = s.found();
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!(pick & 0x80) ? std::find(kRates.begin(), kRates.end(), found[i].rate) == kRates.end()
                           : found[i].rate != 9600 && found[i].rate != 38400)
            fail("found at a rate never tried");
        for (std::size_t j = 0; j < i; ++j)
            if (found[j].station == found[i].station && found[j].rate == found[i].rate)
                fail("one controller listed twice");
    }
    return 0;
}
