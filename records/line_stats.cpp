#include "records/line_stats.h"

#include "codec/frame_fields.h"

#include <algorithm>

namespace zpv::rec {

void LineStats::reset() { *this = LineStats(); }

void LineStats::onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    if (m_pending)
        ++m_missing;
    ++m_requests;
    m_pending = true;
    m_requestTime = t;
    m_expected = expectedReplyLength(bytes, len);
    m_reply.clear();
    if (const FrameCheck c = checkRequest(bytes, len); c.quantity && c.function != 6)
        m_lastReadCount = int(*c.quantity);
    if (m_havePeriod) {
        const std::int64_t gap = t - m_lastRequestTime;
        m_periodSumUs += gap;
        m_periodMinUs = m_periods == 0 ? gap : std::min(m_periodMinUs, gap);
        m_periodMaxUs = m_periods == 0 ? gap : std::max(m_periodMaxUs, gap);
        ++m_periods;
    }
    m_havePeriod = true;
    m_lastRequestTime = t;
}

void LineStats::onBlock(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    if (!m_pending)
        return; // a late or stray block answers nothing now
    m_reply.append(reinterpret_cast<const char *>(bytes), len);
    if (m_reply.size() >= 2 && (std::uint8_t(m_reply[1]) & kExceptionBit))
        m_expected = 5;
    if (m_expected == 0 || m_reply.size() >= m_expected)
        complete(t);
}

void LineStats::complete(TimeUs t)
{
    m_pending = false;
    ++m_replies;
    const std::size_t n = m_expected ? m_expected : m_reply.size();
    const auto *b = reinterpret_cast<const std::uint8_t *>(m_reply.data());
    if (n >= 2 && (b[1] & kExceptionBit))
        ++m_exceptions;
    if (!crcRight(b, n))
        ++m_crcErrors;
    const std::int64_t us = std::max<std::int64_t>(0, t - m_requestTime);
    if (m_replyBins.empty())
        m_replyBins.assign(kBins, 0);
    m_replyBins[std::min<std::size_t>(std::size_t(us / 100), kBins - 1)]++;
    m_replyMaxUs = std::max(m_replyMaxUs, us);
}

LineStats::Summary LineStats::summary() const
{
    Summary s;
    s.requests = m_requests;
    s.replies = m_replies;
    s.missing = m_missing;
    s.crcErrors = m_crcErrors;
    s.exceptions = m_exceptions;
    if (m_periods > 0) {
        s.periodMeanMs = double(m_periodSumUs) / double(m_periods) / 1000.0;
        s.periodMinMs = double(m_periodMinUs) / 1000.0;
        s.periodMaxMs = double(m_periodMaxUs) / 1000.0;
    }
    if (m_replies > 0) {
        // The lower median: the bin holding reply number ceil(n / 2), at its middle.
        const std::uint64_t target = (m_replies + 1) / 2;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < m_replyBins.size(); ++i) {
            seen += m_replyBins[i];
            if (seen >= target) {
                s.replyMedianMs = (double(i) + 0.5) / 10.0;
                break;
            }
        }
        s.replyMaxMs = double(m_replyMaxUs) / 1000.0;
    }
    return s;
}

} // namespace zpv::rec
