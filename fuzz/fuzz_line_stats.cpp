// The polling run's line statistics for any traffic: requests, blocks
// (whole, in pieces, noise), looks for missing replies, a lost line, the end
// of the run and a fresh start. Each step is one byte of kind, two bytes of
// time since the step before (ms), then for traffic a length byte and bytes.
#include "records/line_stats.h"

#include "fuzz_support.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("line stats", what);
}

bool sane(const std::optional<double> &v) { return !v || (std::isfinite(*v) && *v >= 0); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    fuzzsupport::Reader in(data, size);
    LineStats s;
    TimeUs t = 0;
    while (!in.done()) {
        const int kind = in.byte() % 8;
        t += TimeUs(in.word()) * 1000;
        const LineStats::Summary before = s.summary();
        if (kind <= 1) {
            const std::string b = in.bytes(in.byte() % 12);
            s.onRequest(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
        } else if (kind <= 3) {
            const std::string b = in.bytes(in.byte() % 64);
            s.onBlock(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
        } else if (kind == 4) {
            s.expire(t);
        } else if (kind == 5) {
            s.interrupt();
        } else if (kind == 6) {
            s.end(t);
        } else {
            s.reset();
            check(s.summary().requests == 0 && !s.ended(), "a fresh start counts from nothing");
            continue;
        }
        const LineStats::Summary a = s.summary();
        // A request missing behind a newer one is taken back only by its late reply.
        check(a.missing + (a.replies - before.replies) >= before.missing, "missing requests leave only by a reply");
        check(a.requests >= before.requests && a.replies >= before.replies
                  && a.crcErrors >= before.crcErrors && a.exceptions >= before.exceptions
                  && a.noise >= before.noise && a.uncertain >= before.uncertain
                  && a.stationErrors >= before.stationErrors,
              "the other counts only grow within a run");
        // After the end no request is the run's; a reply on its way may still
        // come for one of its own.
        if (before.endedAt)
            check(a.requests == before.requests && a.endedAt == before.endedAt && a.periodMeanMs == before.periodMeanMs,
                  "no request counts after the end");
        check(a.replies <= a.requests, "each request is answered once at most");
        check(a.requests <= before.requests + 1, "one request at a time");
        check(sane(a.periodMeanMs) && sane(a.periodMinMs) && sane(a.periodMaxMs), "periods are finite");
        check(sane(a.replyMedianMs) && sane(a.replyMaxMs), "reply times are finite");
        if (a.periodMeanMs)
            check(*a.periodMinMs <= *a.periodMeanMs + 1e-6 && *a.periodMeanMs <= *a.periodMaxMs + 1e-6,
                  "the mean period lies between the shortest and the longest");
        if (a.replyMedianMs)
            check(a.replyMaxMs && *a.replyMedianMs <= *a.replyMaxMs + 1e-6, "the median reply is no longer than the longest");
    }
    return 0;
}
