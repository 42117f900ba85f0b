#pragma once
#include "records/time_stamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace zpv::rec {

// A request on the line, kept while its reply may still come.
struct SentRequest {
    TimeUs time = 0;
    std::array<std::uint8_t, 8> bytes{};
    std::uint8_t len = 0;
    // Sent by the controller search: it waits for a try's reply only until
    // its next try (or its end), and its faults are none of the polling's.
    bool search = false;
    // When it counts as unanswered: sent time plus its reply time-out.
    TimeUs deadline = 0;
    int baud = 0;  // the line rate it went at; 0 when not known
};

// Which request a reply answers. RTU carries no transaction id. A reply goes
// to a request with its station and function (the function compared with the
// exception bit taken off), waiting or given up lately (a slow controller
// answers in turn, after the time-out); among several, to the oldest, unless
// a newer one's reply time is far nearer the last one measured (the older
// lost its reply). Requests older than the one answered get no reply any
// more once given up. When requests sent after the chosen one are waiting
// too, the pairing is a guess and is marked so.
struct ReplyMatch {
    bool found = false;
    SentRequest request;
    std::int64_t replyUs = -1;
    // Requests sent after the matched one and still unanswered when it came.
    std::uint32_t newerOutstanding = 0;
    // Its request had already been given up as unanswered.
    bool late = false;
    bool uncertain() const { return newerOutstanding > 0; }
};

class ReplyMatcher {
public:
    static constexpr std::int64_t kDefaultTimeoutUs = 5'000'000;
    static constexpr TimeUs kNoDeadline = std::numeric_limits<TimeUs>::max();
    // Beyond this many waiting, the oldest counts as unanswered at once.
    static constexpr std::size_t kMaxOutstanding = 256;
    // Requests given up are kept this many, for a late reply to find its own.
    static constexpr std::size_t kGivenUpKept = 16;

    // Requests that expect no reply (a broadcast to station 0) are not kept.
    // timeoutUs < 0: until the request is given up some other way (a search
    // try). Returns the requests given up before it went: past their
    // deadline, the search tries still waiting, those pushed out by the bound;
    // oldest first.
    std::vector<SentRequest> onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len,
                                       std::int64_t timeoutUs = kDefaultTimeoutUs, bool search = false,
                                       int baud = 0);
    // Requests past their deadline by t are given up first (into givenUp,
    // oldest first, when asked for).
    ReplyMatch onReply(TimeUs t, const std::uint8_t *bytes, std::size_t len,
                       std::vector<SentRequest> *givenUp = nullptr);
    // The requests whose deadline is past by `now`, oldest first; given up.
    std::vector<SentRequest> expire(TimeUs now);
    // The search tries still waiting, given up (the search ended).
    std::vector<SentRequest> endSearch();
    // All still waiting, let go without a verdict (another takes the line).
    std::vector<SentRequest> letGo();
    std::size_t outstanding() const { return m_waiting.size(); }
    // The earliest deadline of those waiting; kNoDeadline when none has one.
    TimeUs nextDeadline() const;
    void clear()
    {
        m_waiting.clear();
        m_givenUp.clear();
        m_lastReplyUs.reset();
    }

private:
    void giveUp(std::deque<SentRequest>::iterator it, std::vector<SentRequest> &out);
    // Those waiting that `which` picks, given up, oldest first.
    std::vector<SentRequest> giveUpWhere(const std::function<bool(const SentRequest &)> &which);

    std::deque<SentRequest> m_waiting;  // oldest first
    std::deque<SentRequest> m_givenUp;  // oldest first
    std::optional<std::int64_t> m_lastReplyUs;
};

} // namespace zpv::rec
