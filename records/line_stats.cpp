#include "records/line_stats.h"

#include "codec/frame_fields.h"
#include "codec/function_codes.h"

#include <algorithm>

namespace zpv::rec {

namespace {

// The length of the reply frame that begins `f`, by its own header; 0 while
// the header is not all in. A function without a known reply takes the bytes
// as they came.
std::size_t frameLength(const std::string &f)
{
    const auto *b = reinterpret_cast<const std::uint8_t *>(f.data());
    if (f.size() >= 2 && !lengthFromHeader(b[1]))
        return f.size();
    return wholeFrameLength(b, f.size());
}
} // namespace

void LineStats::reset() { *this = LineStats(); }

void LineStats::end(TimeUs t)
{
    if (!m_ended)
        m_ended = t;
}

void LineStats::onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    if (m_ended)
        return;
    // Part of a reply and then the next request: that request had no whole reply.
    if (!m_reply.empty()) {
        if (m_matcher.onReply(t, reinterpret_cast<const std::uint8_t *>(m_reply.data()), m_reply.size()).found)
            ++m_missing;
        m_reply.clear();
    }
    ++m_requests;
    m_missing += m_matcher.onRequest(t, bytes, len).size();
    if (const FrameCheck c = checkRequest(bytes, len); c.quantity && c.function != kWriteSingle)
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
    if (m_matcher.outstanding() == 0)
        return; // a stray block answers nothing of this run
    m_reply.append(reinterpret_cast<const char *>(bytes), len);
    while (!m_reply.empty() && m_matcher.outstanding() > 0) {
        const std::size_t n = frameLength(m_reply);
        if (n == 0 || m_reply.size() < n)
            return; // the rest is still on its way
        complete(t, m_reply.substr(0, n));
        m_reply.erase(0, n);
    }
    m_reply.clear();
}

void LineStats::complete(TimeUs t, const std::string &frame)
{
    const auto *b = reinterpret_cast<const std::uint8_t *>(frame.data());
    const std::size_t n = frame.size();
    const ReplyMatch m = m_matcher.onReply(t, b, n);
    if (!m.found)
        return;
    ++m_replies;
    // The frame is cut to its own length here, so the log's check of the same
    // frame judges it the same way.
    const FrameCheck c = checkReply(b, n, RequestView{m.request.bytes.data(), m.request.len});
    if (c.exception) {
        // Only a sound exception frame is an exception reply; the rest is noise.
        if (c.crcRight)
            ++m_exceptions;
        else
            ++m_noise;
    } else if (!c.crcRight) {
        ++m_crcErrors;
    } else if (c.stationWrong) {
        ++m_stationErrors;
    }
    if (m.uncertain())
        ++m_uncertain;
    if (m_replyBins.empty()) {
        m_replyBins.assign(kBins, 0);
        m_replyBinSums.assign(kBins, 0);
    }
    const std::size_t bin = std::min<std::size_t>(std::size_t(m.replyUs / 100), kBins - 1);
    m_replyBins[bin]++;
    m_replyBinSums[bin] += m.replyUs;
    m_replyMaxUs = std::max(m_replyMaxUs, m.replyUs);
}

void LineStats::expire(TimeUs now) { m_missing += m_matcher.expire(now).size(); }

void LineStats::interrupt()
{
    // A request a newer one went out behind is missing already, and no late
    // reply can now be paired with it: it stays counted.
    if (m_havePeriod)
        m_missing += m_matcher.waitingBefore(m_lastRequestTime);
    m_matcher.clear();
    m_reply.clear();
    m_havePeriod = false;
}

LineStats::Summary LineStats::summary() const
{
    Summary s;
    s.requests = m_requests;
    s.replies = m_replies;
    // A request still waiting while a newer one went out counts as missing
    // until a late reply shows up for it.
    s.missing = m_missing + (m_havePeriod ? m_matcher.waitingBefore(m_lastRequestTime) : 0);
    s.crcErrors = m_crcErrors;
    s.exceptions = m_exceptions;
    s.uncertain = m_uncertain;
    s.stationErrors = m_stationErrors;
    s.noise = m_noise;
    s.endedAt = m_ended;
    if (m_periods > 0) {
        s.periodMeanMs = double(m_periodSumUs) / double(m_periods) / 1000.0;
        s.periodMinMs = double(m_periodMinUs) / 1000.0;
        s.periodMaxMs = double(m_periodMaxUs) / 1000.0;
    }
    if (m_replies > 0) {
        // The lower median: the bin holding reply number ceil(n / 2), at the
        // mean of the times in it.
        const std::uint64_t target = (m_replies + 1) / 2;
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
