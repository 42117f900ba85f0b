#pragma once
#include "records/time_stamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zpv::rec {

// A request on the line, kept while its reply may still come.
struct SentRequest {
    TimeUs time = 0;
    std::array<std::uint8_t, 8> bytes{};
    std::uint8_t len = 0;
};

// Which request a reply answers. RTU carries no transaction id, so a reply is
// given to the oldest request still unanswered that it can answer; when other
// requests went out after that one and are unanswered too, nobody can tell
// which of them the reply belongs to, and it is marked so.
struct ReplyMatch {
    bool found = false;
    SentRequest request;
    std::int64_t replyUs = -1;
    // Requests sent after the matched one and still unanswered when it came.
    std::uint32_t newerOutstanding = 0;
    bool uncertain() const { return newerOutstanding > 0; }
};

class ReplyMatcher {
public:
    // A request unanswered this long gets no reply any more (the controller
    // answers within tens of milliseconds; the command line waits as long).
    static constexpr std::int64_t kReplyTimeoutUs = 5'000'000;
    // Beyond this many waiting, the oldest counts as unanswered at once.
    static constexpr std::size_t kMaxOutstanding = 256;

    // Requests that expect no reply (a broadcast to station 0) are not kept.
    // Returns those pushed out by the bound, unanswered.
    std::vector<SentRequest> onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    ReplyMatch onReply(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    // The requests unanswered for kReplyTimeoutUs by `now`, oldest first; they
    // are given up.
    std::vector<SentRequest> expire(TimeUs now);
    std::size_t outstanding() const { return m_waiting.size(); }
    // Those waiting that were sent before t.
    std::size_t waitingBefore(TimeUs t) const;
    void clear() { m_waiting.clear(); }

private:
    std::deque<SentRequest> m_waiting;
};

} // namespace zpv::rec
