#include "records/reply_matcher.h"

#include <algorithm>

namespace zpv::rec {

std::vector<SentRequest> ReplyMatcher::onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    std::vector<SentRequest> pushedOut;
    if (len < 2 || bytes[0] == 0)
        return pushedOut;
    SentRequest r;
    r.time = t;
    r.len = std::uint8_t(std::min(len, r.bytes.size()));
    std::copy_n(bytes, r.len, r.bytes.begin());
    m_waiting.push_back(r);
    while (m_waiting.size() > kMaxOutstanding) {
        pushedOut.push_back(m_waiting.front());
        m_waiting.pop_front();
    }
    return pushedOut;
}

ReplyMatch ReplyMatcher::onReply(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    ReplyMatch m;
    if (m_waiting.empty())
        return m;
    // Best: same station and function (an exception reply carries the
    // function with its top bit). Then the same function from another
    // station (the address read, or a wrong station answering). Then the
    // oldest of all, for a block too broken to tell.
    auto pick = m_waiting.end();
    if (len >= 2) {
        const std::uint8_t function = bytes[1] & 0x7F;
        pick = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const SentRequest &r) {
            return r.bytes[0] == bytes[0] && r.bytes[1] == function;
        });
        if (pick == m_waiting.end())
            pick = std::find_if(m_waiting.begin(), m_waiting.end(),
                                [&](const SentRequest &r) { return r.bytes[1] == function; });
    }
    if (pick == m_waiting.end())
        pick = m_waiting.begin();
    m.found = true;
    m.request = *pick;
    m.replyUs = std::max<std::int64_t>(0, t - pick->time);
    m.newerOutstanding = std::uint32_t(m_waiting.end() - pick - 1);
    m_waiting.erase(pick);
    return m;
}

std::size_t ReplyMatcher::waitingBefore(TimeUs t) const
{
    return std::size_t(std::count_if(m_waiting.begin(), m_waiting.end(), [t](const SentRequest &r) { return r.time < t; }));
}

std::vector<SentRequest> ReplyMatcher::expire(TimeUs now)
{
    std::vector<SentRequest> gone;
    while (!m_waiting.empty() && now - m_waiting.front().time >= kReplyTimeoutUs) {
        gone.push_back(m_waiting.front());
        m_waiting.pop_front();
    }
    return gone;
}

} // namespace zpv::rec
