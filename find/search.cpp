/*
 * Keeps a search as a queue of slots and works it off from the front. current() builds the request
 * for the front slot and changes nothing; answer() judges the reply, then leaves the slot in place
 * for another try or removes it and records the outcome. A whole address read puts a confirming
 * read in front, so that it is the next try, at the same rate. The last try's rate and traffic
 * decide whether the next one has to wait for a gap.
 */
#include "find/search.h"

#include "codec/frame_length.h"
#include "codec/register_map.h"
#include "codec/reply_decoder.h"

#include <algorithm>
#include <cmath>

namespace zpv::find {

namespace {

Frame readFrame(int station, int count)
{
    Frame f = readRegistersFrame(std::uint8_t(station), kReadHolding, 0, std::uint8_t(count));
    completeFrame(f);
    return f;
}

// The station a reply names: byte 0, but a controller answering with the
// address read's own header FA gives its address in the register.
int stationOf(const ReplyCheck &check)
{
    // Only the low byte is the address: a register of 0x0105 names station 5.
    if (check.station == kAddressReadStation && !check.values.empty())
        return check.values[0] & 0xFF;
    return check.station;
}

} // namespace

Search Search::quickFind(int currentRate, TryLimits limits)
{
    Search s(limits, true);
    for (int rate : ratesCurrentFirst(currentRate))
        s.m_plan.push_back({Kind::AddressRead, rate, kAddressReadStation});
    // The current rate counts as the last one used, so a first try at that rate goes out without a
    // gap.
    s.m_lastRate = currentRate;
    return s;
}

Search Search::fullScan(const ScanRange &range, TryLimits limits)
{
    Search s(limits, false);
    // Both ends are brought into 1..250, so 0 to 300 becomes 1 to 250. A start above the end plans
    // nothing, and the search is done at once.
    const int from = std::clamp(range.from, 1, 250);
    const int to = std::clamp(range.to, 1, 250);
    for (int rate : range.rates)
        for (int station = from; station <= to; ++station)
            s.m_plan.push_back({Kind::Probe, rate, station});
    if (!s.m_plan.empty())
        s.m_lastRate = s.m_plan.front().rate;
    return s;
}

int Search::replyBytesFor(Kind kind)
{
    return int(readReplyLength(kind == Kind::Confirm ? kRegisterCount : 1));
}

int Search::waitFor(const Slot &slot) const
{
    const int reply = replyBytesFor(slot.kind);
    const int timeout = m_limits.timeoutMs > 0 ? m_limits.timeoutMs : defaultTimeoutMs(int(kRequestLength), reply, slot.rate);
    // The wait runs from sending, a given time-out from the request's end: with a request of 8.3
    // ms, a time-out of 100 waits 109.
    return int(std::ceil(lineTimeMs(int(kRequestLength), slot.rate))) + timeout;
}

Try Search::current() const
{
    const Slot &slot = m_plan.front();
    Try t;
    t.rate = slot.rate;
    t.frame = slot.kind == Kind::AddressRead ? [] {
        Frame f = addressReadFrame();
        completeFrame(f);
        return f;
    }() : readFrame(slot.station, slot.kind == Kind::Confirm ? kRegisterCount : 1);
    t.replyBytes = replyBytesFor(slot.kind);
    // After a silent try at the same rate the line has already been quiet for the whole wait, so
    // the request can go at once.
    t.sendAfterMs = (m_trafficSeen || slot.rate != m_lastRate) ? frameGapMs(slot.rate) : 0;
    t.waitMs = waitFor(slot);
    return t;
}

double Search::msLeft() const
{
    double ms = 0;
    for (const Slot &slot : m_plan)
        ms += waitFor(slot);
    return ms;
}

bool Search::retry()
{
    // m_attempt counts the tries after the first, so a limit of 1 allows two sends of a slot and 0
    // allows one.
    if (m_attempt >= m_limits.retries)
        return false;
    ++m_attempt;
    return true;
}

void Search::next()
{
    m_plan.pop_front();
    m_attempt = 0;
}

void Search::add(Found f)
{
    // The first entry stands. In a scan up to 250, station 5 can answer its own probe and later
    // the read at 250, which names 5 again.
    const bool known = std::any_of(m_found.begin(), m_found.end(), [&](const Found &g) {
        return g.station == f.station && g.rate == f.rate;
    });
    if (!known)
        m_found.push_back(std::move(f));
}

void Search::answer(const std::uint8_t *bytes, std::size_t len, double replyMs)
{
    if (done())
        return;
    // A copy, because next() removes the front slot while the cases below still need its rate and
    // station.
    const Slot slot = m_plan.front();
    ++m_triesDone;
    m_lastRate = slot.rate;
    m_trafficSeen = len > 0;
    const ReplyCheck check = judgeReply(bytes, len);
    if (check.verdict == Verdict::Garbled)
        ++m_garbled[slot.rate];

    switch (slot.kind) {
    case Kind::AddressRead:
        if (check.verdict == Verdict::Silence && retry())
            return;
        // Removed before the confirming read is put in front; the other way round, next() would
        // drop the confirming read.
        next();
        if (check.verdict == Verdict::Whole && !check.values.empty()) {
            m_plan.push_front({Kind::Confirm, slot.rate, stationOf(check)});
        } else if (check.verdict == Verdict::Exception) {
            // An exception gets no confirming read, so the controller is listed as unconfirmed
            // with its code.
            add({check.station, slot.rate, replyMs, {}, {}, check.exceptionCode, true});
        } else if (check.verdict == Verdict::Collision) {
            // Overlaid answers name no station, so only the rate is kept.
            m_collisions.push_back(slot.rate);
        }
        return;
    case Kind::Confirm:
        if (check.verdict == Verdict::Silence && retry())
            return;
        next();
        // The station already answered the address read, so a failed confirmation still lists it;
        // the code stays 0 unless the reply was an exception.
        if (check.verdict == Verdict::Whole && check.values.size() >= 2)
            add({slot.station, slot.rate, replyMs, rowText(0, check.values[0]), rowText(1, check.values[1]), 0, false});
        else
            add({slot.station, slot.rate, replyMs, {}, {}, check.exceptionCode, true});
        return;
    case Kind::Probe:
        if ((check.verdict == Verdict::Silence || check.verdict == Verdict::Garbled
             || check.verdict == Verdict::Collision) && retry())
            return;
        // The slot is finished here: silence, garbled bytes or a collision after the last retry
        // add no entry.
        next();
        // Register 0 is the temperature, but a read at 250 is the address
        // read, answered with the address.
        if (check.verdict == Verdict::Whole && !check.values.empty())
            add({stationOf(check), slot.rate, replyMs,
                 slot.station == kAddressReadStation ? std::string() : rowText(0, check.values[0]), {}, 0, false});
        else if (check.verdict == Verdict::Exception)
            add({check.station, slot.rate, replyMs, {}, {}, check.exceptionCode, false});
        return;
    }
}

} // namespace zpv::find
