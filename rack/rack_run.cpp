/*
 * Polls the stations of a plan in rounds, without touching the line itself. The caller starts a
 * round, then sends what current() gives and hands what came back to answer(), until the last
 * station is done. answer() judges the bytes, asks for a retry or books the result in the station,
 * and moves on. The end of the round works out the medians and settles the states that depend on
 * them. roundDueInMs() then tells how long to wait before the next start.
 */
#include "rack/rack_run.h"

#include "codec/frame_fields.h"
#include "codec/line_format.h"
#include "codec/reply_decoder.h"
#include "find/line_timing.h"
#include "find/reply_verdict.h"

#include <algorithm>
#include <cmath>

namespace zpv::rack {

bool Limit::holds(double value, double median) const
{
    switch (kind) {
    case None:
        return true;
    case Fixed:
        return value >= low && value <= high;
    case Median:
        return value >= median + low && value <= median + high;
    }
    return true;
}

void Tally::add(TimeMs t)
{
    // The first time is set once and the last on every call, so times must be added in order.
    if (count++ == 0)
        first = t;
    last = t;
}

void Spread::add(double v)
{
    // The first value sets both ends; otherwise the initial ones would count as a reading.
    if (n++ == 0)
        low = high = v;
    low = std::min(low, v);
    high = std::max(high, v);
    sum += v;
}

// Keeps a long run's curve within a bounded number of points: at the cap every second point is
// dropped and new values are taken half as often.
void Trace::add(TimeMs t, double v)
{
    if (skipped++ % every != 0)
        return;
    points.emplace_back(t, v);
    if (points.size() < kTraceCap)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); i += 2)
        points[kept++] = points[i];
    points.resize(kept);
    every *= 2;
    skipped = 1;
}

// Readings out of their limits are not counted here, since their replies were good.
int Station::failedReads() const
{
    return byState[int(State::NoReply)].count + byState[int(State::BadReply)].count
         + byState[int(State::CrcError)].count;
}

// Gives 0 when the station had no fault, so 0 in t also means none found yet.
TimeMs Station::firstFault() const
{
    TimeMs t = 0;
    for (State s : {State::OutOfLimit, State::NoReply, State::BadReply, State::CrcError}) {
        const Tally &k = byState[int(s)];
        if (k.count && (t == 0 || k.first < t))
            t = k.first;
    }
    return t;
}

TimeMs Station::lastFault() const
{
    TimeMs t = 0;
    for (State s : {State::OutOfLimit, State::NoReply, State::BadReply, State::CrcError})
        t = std::max(t, byState[int(s)].count ? byState[int(s)].last : 0);
    return t;
}

// One read failed after its retries is enough to fail a station, and one never read does not pass
// either.
bool Station::passed() const
{
    return reads > 0 && failedReads() == 0 && byState[int(State::OutOfLimit)].count == 0;
}

State judgeRead(int station, const std::uint8_t *bytes, std::size_t len, std::array<std::uint16_t, kRows> *raw)
{
    if (len == 0)
        return State::NoReply;
    // The CRC is judged only when the bytes have exactly the length of a whole reply; other
    // lengths go on to judgeReply.
    const std::size_t whole = find::wholeReplyLength(bytes, len);
    if (whole > 0 && len == whole && !crcRight(bytes, len))
        return State::CrcError;
    const find::ReplyCheck check = find::judgeReply(bytes, len);
    // A whole reply also has to come from the station asked and carry kRows values. raw is written
    // only for a normal read.
    if (check.verdict != find::Verdict::Whole || check.station != station || check.values.size() != kRows)
        return State::BadReply;
    if (raw)
        std::copy(check.values.begin(), check.values.end(), raw->begin());
    return State::Normal;
}

RackRun::RackRun(Plan plan) : m_plan(std::move(plan))
{
    // A negative number of retries would not change the comparison in answer(), but the plan then
    // shows what is done.
    m_plan.retries = std::max(0, m_plan.retries);
    for (int s : m_plan.stations) {
        Station st;
        st.station = s;
        m_stations.push_back(st);
    }
}

int RackRun::defaultTimeoutMs(int rate) { return find::defaultTimeoutMs(kRequestBytes, kReplyBytes, rate); }

// Starting again in the middle of a round drops its progress. With no stations no round begins,
// and answer() keeps returning nothing.
void RackRun::startRound(TimeMs now)
{
    if (m_stations.empty())
        return;
    m_inRound = true;
    m_at = 0;
    m_attempt = 0;
    m_readThisRound.clear();
    m_roundStart = now;
    // Until a round is finished, a new start also moves the beginning of the run.
    if (m_rounds == 0)
        m_firstStart = now;
}

// Call it only within a round: after the last station m_at is past the end of the list until
// startRound resets it.
Request RackRun::current() const
{
    Request r;
    r.station = m_stations[m_at].station;
    r.frame = readRegistersFrame(std::uint8_t(r.station), 3, 0, kRows);
    completeFrame(r.frame);
    // Every frame on the line, a reply from another station too, needs
    // 3.5 characters of silence after it before the next request.
    const LineFormat line = controllerFormat(m_plan.rate);
    r.sendAfterMs = m_trafficSeen ? frameGapMs(line) : 0;
    const int timeout = m_plan.timeoutMs > 0 ? m_plan.timeoutMs : defaultTimeoutMs(m_plan.rate);
    // The wait covers sending the request as well, rounded up: 8.3 ms on the line and a timeout of
    // 100 make 109.
    r.waitMs = int(std::ceil(lineTimeMs(kRequestBytes, line))) + timeout;
    return r;
}

// Returns nothing outside a round and when a retry is due; current() then gives the same station
// again.
std::optional<ReadDone> RackRun::answer(const std::uint8_t *bytes, std::size_t len, double replyMs, TimeMs now)
{
    if (!m_inRound)
        return std::nullopt;
    m_trafficSeen = len > 0;
    Station &st = m_stations[m_at];
    std::array<std::uint16_t, kRows> raw{};
    const State state = judgeRead(st.station, bytes, len, &raw);
    // With 2 retries a station gets up to three tries. Only the last is booked, so a failure
    // mended by a retry leaves no mark in the tallies.
    if (state != State::Normal && m_attempt < m_plan.retries) {
        ++m_attempt;
        return std::nullopt;
    }
    ++st.reads;
    st.state = state;
    st.lastReadAt = now;
    if (state == State::Normal) {
        ++st.good;
        st.raw = raw;
        for (int k = 0; k < kRows; ++k)
            st.values[std::size_t(k)] = rowValue(k, raw[std::size_t(k)]);
        st.hasReading = true;
        st.lastReplyAt = now;
        st.lastReplyMs = replyMs;
        st.temperature.add(st.values[0]);
        st.humidity.add(st.values[1]);
        st.trace.add(now, st.values[0]);
        m_readThisRound.push_back(m_at);
        // Fixed bounds are judged at once. Bounds about the median wait for
        // the round's end; meanwhile the last round's median shows the state.
        if (!within(st, Limit::Fixed, m_median)) {
            st.state = State::OutOfLimit;
            st.byState[int(State::OutOfLimit)].add(now);
        } else if (m_medianTold && !within(st, Limit::Median, m_median)) {
            // Only a provisional state, so it is not tallied: finishRound judges this reading
            // against its own round's median and counts it there.
            st.state = State::OutOfLimit;
        }
    } else {
        st.byState[int(state)].add(now);
    }
    // Taken before m_at moves on. It carries the verdict on the reply, which stays Normal for a
    // reading out of its limits.
    const ReadDone done{m_at, state, now};
    m_attempt = 0;
    if (++m_at == m_stations.size())
        finishRound(now);
    return done;
}

void RackRun::finishRound(TimeMs now)
{
    m_inRound = false;
    ++m_rounds;
    m_lastEnd = now;
    m_lastRoundMs = now - m_roundStart;
    for (int k = 0; k < kRows; ++k) {
        std::vector<double> v;
        for (std::size_t i : m_readThisRound)
            v.push_back(m_stations[i].values[std::size_t(k)]);
        if (v.empty()) {
            m_median[std::size_t(k)].reset();
            continue;
        }
        std::sort(v.begin(), v.end());
        const std::size_t mid = v.size() / 2;
        // The median of 24, 25 and 27 is 25; of 24, 25, 26 and 27 it is 25.5.
        m_median[std::size_t(k)] = v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
    }
    // Of two readings the median lies halfway: it cannot tell which one
    // drifts, so a bound about it waits for three.
    m_medianTold = m_readThisRound.size() >= kMedianQuorum;
    for (std::size_t i : m_readThisRound) {
        Station &st = m_stations[i];
        if (!within(st, Limit::Fixed, m_median))
            continue; // out already, and counted at its read
        const bool out = m_medianTold && !within(st, Limit::Median, m_median);
        // Can also turn the provisional state back to Normal. A fault is booked at the time of its
        // reading, not at the round's end.
        st.state = out ? State::OutOfLimit : State::Normal;
        if (out)
            st.byState[int(State::OutOfLimit)].add(st.lastReplyAt);
    }
}

bool RackRun::within(const Station &st, Limit::Kind kind, const std::array<std::optional<double>, kRows> &median) const
{
    for (int k = 0; k < kRows; ++k) {
        const Limit &l = m_plan.limits[std::size_t(k)];
        // The 0 for a missing median does not affect fixed limits, which ignore it; median limits
        // are asked about only once m_medianTold is set.
        if (l.kind == kind && !l.holds(st.values[std::size_t(k)], median[std::size_t(k)].value_or(0)))
            return false;
    }
    return true;
}

// The period runs from the start of the last round, not its end: with 60000 ms and a start 12000
// ms ago, 48000 remain. A round longer than the period makes the next due at once.
int RackRun::roundDueInMs(TimeMs now) const
{
    if (m_rounds == 0)
        return 0;
    const TimeMs due = m_roundStart + m_plan.periodMs - now;
    return int(std::clamp<TimeMs>(due, 0, m_plan.periodMs));
}

} // namespace zpv::rack
