// The polling run's line statistics for any traffic: requests, blocks
// (whole, in pieces, noise), looks for missing replies, a lost line, the end
// of the run and a fresh start. Each step is one byte of kind, two bytes of
// time since the step before (ms), then for traffic a length byte and bytes.
#include "records/line_stats.h"
#include "records/traffic_log.h"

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
    // The statistics count the log's rows, as the records wire them.
    TrafficLog log(64);
    LineStats s;
    log.setRowSink([&s](const TrafficEntry &e) { s.onRow(e); });
    bool lent = false;
    TimeUs t = 0;
    while (!in.done()) {
        const int kind = in.byte() % 8;
        t += TimeUs(in.word()) * 1000 + 1; // the clock never stands still
        const LineStats::Summary before = s.summary();
        if (kind <= 1) {
            const std::string b = in.bytes(in.byte() % 12);
            log.addSent(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
        } else if (kind <= 3) {
            const std::string b = in.bytes(in.byte() % 64);
            log.addReceived(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
        } else if (kind == 4) {
            log.expire(t);
        } else if (kind == 5) {
            // The line lent to the search, or given back.
            lent = !lent;
            if (lent)
                s.interrupt(t, true);
            log.setSearchMarked(lent, t);
        } else if (kind == 6) {
            s.end(t);
        } else {
            s.reset();
            check(s.summary().requests == 0 && !s.ended(), "a fresh start counts from nothing");
            continue;
        }
        const LineStats::Summary a = s.summary();
        // Missing is the run's 无应答 rows: it never goes back.
        check(a.missing >= before.missing, "a missing request stays missing");
        check(a.missing <= a.requests, "each request is missing once at most");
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
