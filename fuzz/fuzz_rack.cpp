// A rack run fed whatever the line might bring back, and the station list
// read from any text. Byte 0 gives the retries (low 2 bits) and how many
// bytes of text follow for the list; then each answer is a length byte and
// that many bytes. Checks what the window and the report rely on: a list read
// is in range, distinct and reads back the same from its own text; every
// finished read is good or failed once, a read takes at most 1 + retries
// tries, and the stations' counts add up.
#include "rack/rack_run.h"
#include "rack/station_list.h"

#include "fuzz_support.h"

#include <set>
#include <string>

namespace {

[[noreturn]] void fail(const char *what) { fuzzsupport::fail("rack", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rack;
    if (size < 2)
        return 0;
    fuzzsupport::Reader in(data, size);
    const int retries = in.byte() & 0x03;
    const std::string text = in.bytes(in.byte());
    const StationList list = parseStationList(text);
    if (list.error == ListError::None) {
        if (list.stations.empty())
            fail("an empty list without its error");
        std::set<int> seen;
        for (int s : list.stations)
            if (s < kFirstStation || s > kLastStation || !seen.insert(s).second)
                fail("a station out of range or twice");
        const StationList back = parseStationList(stationListText(list.stations));
        if (back.error != ListError::None || back.stations != list.stations)
            fail("the list's own text reads back otherwise");
    } else if (!list.stations.empty()) {
        fail("stations with an error");
    }

    Plan plan;
    plan.stations = list.error == ListError::None ? list.stations : std::vector<int>{1, 2, 3};
    if (plan.stations.size() > 8)
        plan.stations.resize(8);
    plan.retries = retries;
    plan.limits[0] = {Limit::Median, -0.5, 0.5};
    plan.limits[1] = {Limit::Fixed, 40.0, 80.0};
    RackRun run(plan);
    TimeMs now = 1;
    int finished = 0;
    for (int round = 0; round < 4 && !in.done(); ++round) {
        run.startRound(now);
        int tries = 0;
        while (run.inRound()) {
            const auto answer = in.counted();
            const auto done = run.answer(answer.data, answer.size, 1.0, now += 10);
            ++tries;
            if (done) {
                ++finished;
                if (tries > 1 + retries)
                    fail("a read took more tries than its retries allow");
                if (done->state == State::NotRead || done->state == State::OutOfLimit)
                    fail("a finished read is neither good nor failed");
                tries = 0;
            }
        }
    }
    int reads = 0;
    for (const Station &st : run.stations()) {
        if (st.reads != st.good + st.failedReads())
            fail("a station's reads are not its good and failed ones");
        if (st.passed() && (st.failedReads() || st.byState[int(State::OutOfLimit)].count))
            fail("passed with a failure");
        if (st.firstFault() > st.lastFault())
            fail("first failure after the last");
        reads += st.reads;
    }
    if (reads != finished)
        fail("finished reads and the stations' counts differ");
    return 0;
}
