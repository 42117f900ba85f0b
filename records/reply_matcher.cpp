#include "records/reply_matcher.h"

#include "codec/frame_fields.h"

#include <algorithm>

namespace zpv::rec {

namespace {

// The address read goes to FA and is answered by whichever station is there.
constexpr std::uint8_t kAnyStation = 0xFA;

bool answers(const SentRequest &r, std::uint8_t station, std::uint8_t function)
{
    return r.bytes[1] == function && (r.bytes[0] == station || r.bytes[0] == kAnyStation);
}

} // namespace

void ReplyMatcher::giveUp(std::deque<SentRequest>::iterator it, std::vector<SentRequest> &out)
{
    out.push_back(*it);
    m_givenUp.push_back(*it);
    if (m_givenUp.size() > kGivenUpKept)
        m_givenUp.pop_front();
    m_waiting.erase(it);
}

std::vector<SentRequest> ReplyMatcher::expire(TimeUs now)
{
    std::vector<SentRequest> gone;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->deadline <= now) {
            const auto at = it - m_waiting.begin();
            giveUp(it, gone);
            it = m_waiting.begin() + at;
        } else {
            ++it;
        }
    }
    return gone;
}

std::vector<SentRequest> ReplyMatcher::endSearch()
{
    std::vector<SentRequest> gone;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->search) {
            const auto at = it - m_waiting.begin();
            giveUp(it, gone);
            it = m_waiting.begin() + at;
        } else {
            ++it;
        }
    }
    return gone;
}

std::vector<SentRequest> ReplyMatcher::letGo()
{
    std::vector<SentRequest> gone(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return gone;
}

std::vector<SentRequest> ReplyMatcher::onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len,
                                                 std::int64_t timeoutUs, bool search)
{
    std::vector<SentRequest> gone = expire(t);
    // A search try waits only until the next request goes.
    for (SentRequest &r : endSearch())
        gone.push_back(r);
    std::sort(gone.begin(), gone.end(), [](const SentRequest &a, const SentRequest &b) { return a.time < b.time; });
    if (len < 2 || bytes[0] == 0)
        return gone;
    SentRequest r;
    r.time = t;
    r.len = std::uint8_t(std::min(len, r.bytes.size()));
    std::copy_n(bytes, r.len, r.bytes.begin());
    r.search = search;
    r.deadline = timeoutUs < 0 ? kNoDeadline : t + timeoutUs;
    m_waiting.push_back(r);
    while (m_waiting.size() > kMaxOutstanding)
        giveUp(m_waiting.begin(), gone);
    return gone;
}

ReplyMatch ReplyMatcher::onReply(TimeUs t, const std::uint8_t *bytes, std::size_t len,
                                 std::vector<SentRequest> *givenUp)
{
    std::vector<SentRequest> gone = expire(t);
    if (givenUp)
        *givenUp = gone;
    ReplyMatch m;
    // Among those that can answer, the oldest, unless a newer one's reply
    // time lies far nearer the last one measured (a quarter of the distance
    // or less): the older then lost its reply. Replies queued behind a slow
    // controller, each later than the last, stay with the oldest.
    const auto nearest = [&](auto first, auto last, auto fits) {
        auto pick = last;
        const auto off = [&](auto it) { return std::llabs((t - it->time) - m_lastReplyUs.value_or(0)); };
        for (auto it = first; it != last; ++it) {
            if (!fits(*it))
                continue;
            if (pick == last) {
                pick = it;
                if (!m_lastReplyUs)
                    break;
            } else if (4 * off(it) < off(pick)) {
                pick = it;
            }
        }
        return pick;
    };
    auto pick = m_waiting.end();
    bool byHeader = false;
    if (len >= 2) {
        const std::uint8_t function = bytes[1] & std::uint8_t(~kExceptionBit);
        pick = nearest(m_waiting.begin(), m_waiting.end(),
                       [&](const SentRequest &r) { return answers(r, bytes[0], function); });
        byHeader = pick != m_waiting.end();
        // The same function from another station (a wrong station answering).
        if (pick == m_waiting.end())
            pick = nearest(m_waiting.begin(), m_waiting.end(),
                           [&](const SentRequest &r) { return r.bytes[1] == function; });
        if (pick == m_waiting.end()) {
            const auto late = nearest(m_givenUp.begin(), m_givenUp.end(),
                                      [&](const SentRequest &r) { return answers(r, bytes[0], function); });
            if (late != m_givenUp.end()) {
                m.found = true;
                m.late = true;
                m.request = *late;
                m.replyUs = std::max<std::int64_t>(0, t - late->time);
                // It and those given up before it get no reply any more.
                m_givenUp.erase(m_givenUp.begin(), late + 1);
                if (!m.request.search)
                    m_lastReplyUs = m.replyUs;
                return m;
            }
        }
    }
    // A block too broken to tell answers the oldest request waiting.
    if (pick == m_waiting.end())
        pick = m_waiting.begin();
    if (pick == m_waiting.end())
        return m;
    m.found = true;
    m.request = *pick;
    m.replyUs = std::max<std::int64_t>(0, t - pick->time);
    m.newerOutstanding = std::uint32_t(m_waiting.end() - pick - 1);
    m_waiting.erase(pick);
    // Only a reply that named its own request, and only the polling's, sets
    // the time the next pairing leans on.
    if (byHeader && !m.request.search)
        m_lastReplyUs = m.replyUs;
    return m;
}

} // namespace zpv::rec
