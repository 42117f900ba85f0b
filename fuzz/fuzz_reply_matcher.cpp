// Reply pairing with time-outs for any traffic: requests, replies and looks
// for requests past the time-out, at any spacing. Each step is one byte of
// kind (0 request, 1 reply, 2 a look), two bytes of time since the step
// before (in milliseconds), then for a request or reply a length byte and
// that many bytes.
#include "records/reply_matcher.h"

#include "fuzz_support.h"

#include <cstdint>
#include <string>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("reply matcher", what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    fuzzsupport::Reader in(data, size);
    ReplyMatcher m;
    TimeUs t = 0;
    while (!in.done()) {
        const int kind = in.byte() % 3;
        t += TimeUs(in.word()) * 1000;
        const std::size_t before = m.outstanding();
        if (kind == 0) {
            const std::string b = in.bytes(in.byte() % 12);
            const auto pushed = m.onRequest(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
            check(m.outstanding() <= ReplyMatcher::kMaxOutstanding, "no more requests wait than the bound");
            check(m.outstanding() + pushed.size() <= before + 1, "a request adds one waiting at most");
            for (const SentRequest &r : pushed)
                check(r.time <= t, "what is pushed out was sent before");
        } else if (kind == 1) {
            const std::string b = in.bytes(in.byte() % 40);
            const ReplyMatch r = m.onReply(t, reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
            if (r.found) {
                check(r.request.time <= t, "a reply answers a request sent before it");
                check(r.replyUs == t - r.request.time, "the reply time runs from its request");
                check(m.outstanding() + 1 == before, "the request answered waits no more");
                check(r.newerOutstanding <= m.outstanding(), "newer waiting requests are still waiting");
            } else {
                check(m.outstanding() == before, "an unpaired reply leaves the waiting requests");
            }
        } else {
            const auto given = m.expire(t);
            TimeUs last = INT64_MIN;
            for (const SentRequest &r : given) {
                check(t - r.time >= ReplyMatcher::kReplyTimeoutUs, "only requests past the time-out are given up");
                check(r.time >= last, "given up oldest first");
                last = r.time;
            }
            check(m.outstanding() + given.size() == before, "what is given up waits no more");
            check(m.waitingBefore(t - ReplyMatcher::kReplyTimeoutUs) == 0, "nothing past the time-out still waits");
        }
    }
    return 0;
}
