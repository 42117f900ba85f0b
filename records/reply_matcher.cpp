#include "records/reply_matcher.h"

#include "codec/frame_fields.h"

#include <algorithm>
#include <cstdlib>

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

std::vector<SentRequest> ReplyMatcher::giveUpWhere(const std::function<bool(const SentRequest &)> &which)
{
    std::vector<SentRequest> gone;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (which(*it)) {
            const auto at = it - m_waiting.begin();
            giveUp(it, gone);
            it = m_waiting.begin() + at;
        } else {
            ++it;
        }
    }
    return gone;
}

std::vector<SentRequest> ReplyMatcher::expire(TimeUs now)
{
    return giveUpWhere([now](const SentRequest &r) { return r.deadline <= now; });
}

TimeUs ReplyMatcher::nextDeadline() const
{
    TimeUs next = kNoDeadline;
    for (const SentRequest &r : m_waiting)
        next = std::min(next, r.deadline);
    return next;
}

std::vector<SentRequest> ReplyMatcher::endSearch()
{
    return giveUpWhere([](const SentRequest &r) { return r.search; });
}

std::vector<SentRequest> ReplyMatcher::letGo()
{
    std::vector<SentRequest> gone(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return gone;
}

std::vector<SentRequest> ReplyMatcher::onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len,
                                                 std::int64_t timeoutUs, bool search, int baud)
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
    r.baud = baud;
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
    // The requests it may answer, oldest first: those waiting and those
    // given up lately (a slow controller answers in turn, after the time-out).
    // The oldest takes it, unless a newer one's reply time lies far nearer
    // the last one measured (a quarter of the distance or less): the older
    // then lost its reply. Replies queued behind a slow controller, each
    // somewhat later than the last, stay in turn. Before any was measured,
    // the oldest waiting takes it, or else the oldest given up.
    struct Candidate {
        const SentRequest *request;
        bool givenUp;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    const auto pickAmong = [&](bool withGivenUp, auto fits) -> const Candidate * {
        candidates.clear();
        if (withGivenUp)
            for (std::size_t i = 0; i < m_givenUp.size(); ++i)
                if (fits(m_givenUp[i]))
                    candidates.push_back({&m_givenUp[i], true, i});
        for (std::size_t i = 0; i < m_waiting.size(); ++i)
            if (fits(m_waiting[i]))
                candidates.push_back({&m_waiting[i], false, i});
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.request->time < b.request->time; });
        if (candidates.empty())
            return nullptr;
        if (!m_lastReplyUs) {
            const auto waiting = std::find_if(candidates.begin(), candidates.end(),
                                              [](const Candidate &c) { return !c.givenUp; });
            return waiting != candidates.end() ? &*waiting : &candidates.front();
        }
        const auto off = [&](const Candidate &c) { return std::llabs((t - c.request->time) - *m_lastReplyUs); };
        const Candidate *pick = &candidates.front();
        for (const Candidate &c : candidates)
            if (4 * off(c) < off(*pick))
                pick = &c;
        return pick;
    };
    const Candidate *pick = nullptr;
    bool byHeader = false;
    if (len >= 2) {
        const std::uint8_t function = bytes[1] & std::uint8_t(~kExceptionBit);
        pick = pickAmong(true, [&](const SentRequest &r) { return answers(r, bytes[0], function); });
        byHeader = pick != nullptr;
        // The same function from another station (a wrong station answering).
        if (!pick)
            pick = pickAmong(false, [&](const SentRequest &r) { return r.bytes[1] == function; });
    }
    // A block too broken to tell answers a request waiting, by its time alone.
    if (!pick)
        pick = pickAmong(false, [](const SentRequest &) { return true; });
    if (!pick)
        return m;
    m.found = true;
    m.request = *pick->request;
    m.late = pick->givenUp;
    m.replyUs = std::max<std::int64_t>(0, t - m.request.time);
    m.newerOutstanding = std::uint32_t(std::count_if(m_waiting.begin(), m_waiting.end(),
                                                     [&](const SentRequest &r) { return r.time > m.request.time; }));
    if (pick->givenUp)
        m_givenUp.erase(m_givenUp.begin() + std::ptrdiff_t(pick->index));
    else
        m_waiting.erase(m_waiting.begin() + std::ptrdiff_t(pick->index));
    // Those given up before it get no reply any more: it came in turn.
    m_givenUp.erase(std::remove_if(m_givenUp.begin(), m_givenUp.end(),
                                   [&](const SentRequest &r) { return r.time <= m.request.time; }),
                    m_givenUp.end());
    // Only a reply that named its own request, and only the polling's, sets
    // the time the next pairing leans on.
    if (byHeader && !m.request.search)
        m_lastReplyUs = m.replyUs;
    return m;
}

} // namespace zpv::rec
