/*
 * Keeps running totals for one polling run and turns them into a summary on demand. Rows from the
 * traffic log come in through onRow(): sent rows drive the request count and the periods, event
 * rows the missing count, received rows the replies, errors and reply times. The first request and
 * the end time bound the run, and ownRequest() uses both to decide which replies and missing
 * answers belong to it.
 */
#include "records/line_stats.h"

#include "codec/frame_fields.h"
#include "codec/function_codes.h"

#include <algorithm>

namespace zpv::rec {

void LineStats::reset() { *this = LineStats(); }

void LineStats::end(TimeUs t)
{
    // The first end stands; a later call only clears the pause.
    if (!m_ended)
        m_ended = t;
    m_pausedAt.reset();
}

void LineStats::lineLost(TimeUs t)
{
    // Tested before end(), which sets m_ended: a line lost after the run has ended is not recorded
    // as its cause.
    if (!m_ended)
        m_lost = true;
    end(t);
}

void LineStats::interrupt(TimeUs t, bool runGoing, Holder by)
{
    // The next request then only sets a new starting time, so the pause does not enter the mean or
    // the maximum.
    m_havePeriod = false;
    if (runGoing && !m_ended) {
        m_pausedAt = t;
        m_pausedBy = by;
    }
}

bool LineStats::ownRequest(const TrafficEntry &e) const
{
    // Both bounds are inclusive: a request sent exactly at the end time still belongs to the run.
    if (e.search || !e.hasRequest || !m_firstRequest || e.requestTime < *m_firstRequest)
        return false;
    return !(m_ended && e.requestTime > *m_ended);
}

void LineStats::onRow(const TrafficEntry &e)
{
    if (e.search)
        return;
    switch (e.direction) {
    case Direction::Sent: {
        if (m_ended)
            return;
        const TimeUs t = e.time;
        if (!m_firstRequest)
            m_firstRequest = t;
        m_pausedAt.reset();
        ++m_requests;
        const auto *b = reinterpret_cast<const std::uint8_t *>(e.bytes.data());
        // A single write is left out because its quantity is the value written, not a register
        // count.
        if (const FrameCheck c = checkRequest(b, e.bytes.size()); c.quantity && c.function != kWriteSingle)
            m_lastReadCount = int(*c.quantity);
        // Requests at 0, 100 and 210 ms give two periods, 100 and 110 ms; the first request gives
        // none.
        if (m_havePeriod) {
            const std::int64_t gap = t - m_lastRequestTime;
            m_periodSumUs += gap;
            m_periodMinUs = m_periods == 0 ? gap : std::min(m_periodMinUs, gap);
            m_periodMaxUs = m_periods == 0 ? gap : std::max(m_periodMaxUs, gap);
            ++m_periods;
        }
        m_havePeriod = true;
        m_lastRequestTime = t;
        return;
    }
    case Direction::Event:
        if (e.unanswered && ownRequest(e))
            ++m_missing;
        return;
    case Direction::Received:
        break;
    }
    if (!ownRequest(e))
        return;
    // Once the run has ended its requests get only what comes within their
    // time-out: the counts stand still after that.
    if (m_ended && e.late && e.time > *m_ended)
        return;
    ++m_replies;
    // An exception reply is counted here alone, whatever its verdict.
    if (e.exception)
        ++m_exceptions;
    else
        switch (e.verdict) {
        case Verdict::Good: break;
        case Verdict::Noise: ++m_noise; break;
        case Verdict::StationWrong: ++m_stationErrors; break;
        case Verdict::CrcWrong:
        case Verdict::LengthWrong: ++m_crcErrors; break;
        }
    if (e.newerOutstanding > 0 || e.late)
        ++m_uncertain;
    if (m_replyBins.empty()) {
        m_replyBins.assign(kBins, 0);
        m_replyBinSums.assign(kBins, 0);
    }
    // A reply after 12345 us goes to bin 123; from 10 s on, everything shares the last bin.
    const std::size_t bin = std::min<std::size_t>(std::size_t(e.replyUs / 100), kBins - 1);
    m_replyBins[bin]++;
    m_replyBinSums[bin] += e.replyUs;
    m_replyMaxUs = std::max(m_replyMaxUs, e.replyUs);
}

LineStats::Summary LineStats::summary() const
{
    Summary s;
    s.requests = m_requests;
    s.replies = m_replies;
    s.missing = m_missing;
    s.crcErrors = m_crcErrors;
    s.exceptions = m_exceptions;
    s.uncertain = m_uncertain;
    s.stationErrors = m_stationErrors;
    s.noise = m_noise;
    s.endedAt = m_ended;
    s.lineLost = m_lost;
    s.pausedAt = m_pausedAt;
    s.pausedBy = m_pausedBy;
    if (m_periods > 0) {
        s.periodMeanMs = double(m_periodSumUs) / double(m_periods) / 1000.0;
        s.periodMinMs = double(m_periodMinUs) / 1000.0;
        s.periodMaxMs = double(m_periodMaxUs) / 1000.0;
    }
    if (m_replies > 0) {
        // The lower median: the bin holding reply number ceil(n / 2), at the
        // mean of the times in it.
        const std::uint64_t target = (m_replies + 1) / 2;
        // With 5 replies the target is the third, with 4 the second. The bin that first reaches it
        // has just raised the sum, so its count is not zero and the division holds.
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < m_replyBins.size(); ++i) {
            seen += m_replyBins[i];
            if (seen >= target) {
                s.replyMedianMs = double(m_replyBinSums[i]) / double(m_replyBins[i]) / 1000.0;
                break;
            }
        }
        s.replyMaxMs = double(m_replyMaxUs) / 1000.0;
    }
    return s;
}

} // namespace zpv::rec
