#pragma once
#include "records/reply_matcher.h"
#include "records/time_stamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zpv::rec {

// Counts of one polling run, made from the requests and blocks as they pass.
// Bytes received are put together into frames by their own header; a frame
// answers the oldest request still waiting that it can answer (see
// ReplyMatcher). A request is missing when no reply came within the reply
// timeout or before the next request went (until a late reply comes for
// it), or when only part of one came before the next request went.
class LineStats {
public:
    void reset();
    void onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    void onBlock(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    // Requests waiting since before now - the reply timeout count as missing.
    void expire(TimeUs now);
    // The line goes to something else for a while (the controller search):
    // the requests still waiting are not judged, since their replies come
    // while others hold the line, and the pause is no period of the run.
    void interrupt();
    // The run ended at t: later requests are not its own.
    void end(TimeUs t);
    bool ended() const { return m_ended.has_value(); }

    struct Summary {
        std::uint64_t requests = 0, replies = 0, missing = 0, crcErrors = 0, exceptions = 0;
        // Replies another request was waiting behind (timed from the oldest),
        // replies from another station, blocks that were no frame at all.
        std::uint64_t uncertain = 0, stationErrors = 0, noise = 0;
        std::optional<double> periodMeanMs, periodMinMs, periodMaxMs;
        std::optional<double> replyMedianMs, replyMaxMs;
        std::optional<TimeUs> endedAt;
    };
    Summary summary() const;

    // The register count of the last read request; 0 before one.
    int lastReadCount() const { return m_lastReadCount; }

private:
    void complete(TimeUs t, const std::string &frame);

    std::uint64_t m_requests = 0, m_replies = 0, m_missing = 0, m_crcErrors = 0, m_exceptions = 0;
    std::uint64_t m_uncertain = 0, m_stationErrors = 0, m_noise = 0;
    ReplyMatcher m_matcher;
    std::string m_reply; // the frame being put together
    int m_lastReadCount = 0;
    std::optional<TimeUs> m_ended;

    bool m_havePeriod = false;
    TimeUs m_lastRequestTime = 0;
    std::int64_t m_periodSumUs = 0, m_periodMinUs = 0, m_periodMaxUs = 0;
    std::uint64_t m_periods = 0;

    // Reply times in 0.1 ms bins up to 10 s (the last bin holds the rest),
    // with each bin's sum: the median in fixed memory, however long the run,
    // and never outside the times it stands for.
    static constexpr std::size_t kBins = 100000;
    std::vector<std::uint32_t> m_replyBins;
    std::vector<std::int64_t> m_replyBinSums;
    std::int64_t m_replyMaxUs = 0;
};

} // namespace zpv::rec
