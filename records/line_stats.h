#pragma once
#include "records/time_stamp.h"
#include "records/traffic_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zpv::rec {

// Counts of one polling run, made from the traffic log's rows as they are
// added, so the pairing and the verdicts are the log's own: a request is
// missing exactly when the log has its "无应答" row. The run's requests are
// those sent after reset() and before end(); what they get afterwards within
// their time-out still counts, a late reply after the end does not. The search's rows are none of the run's.
class LineStats {
public:
    void reset();
    void onRow(const TrafficEntry &e);
    // What took the line from the polling run.
    enum class Holder { Search, Rack };
    // The line goes to the controller search or a rack run at t (the log
    // lets the requests still waiting go unjudged): the pause is no period
    // of the run, and a run that was going is paused until its next request.
    void interrupt(TimeUs t, bool runGoing, Holder by = Holder::Search);
    // The run ended at t: later requests are not its own.
    void end(TimeUs t);
    // The line was lost at t while polling: the run ends there.
    void lineLost(TimeUs t);
    bool ended() const { return m_ended.has_value(); }

    struct Summary {
        std::uint64_t requests = 0, replies = 0, missing = 0, crcErrors = 0, exceptions = 0;
        // Replies another request was waiting behind or whose request had
        // been given up (late), replies from another station, noise.
        std::uint64_t uncertain = 0, stationErrors = 0, noise = 0;
        std::optional<double> periodMeanMs, periodMinMs, periodMaxMs;
        std::optional<double> replyMedianMs, replyMaxMs;
        std::optional<TimeUs> endedAt;
        bool lineLost = false;           // the run ended with the line lost
        std::optional<TimeUs> pausedAt;  // the search or a rack run holds the line since
        Holder pausedBy = Holder::Search; // which of them, while paused
    };
    Summary summary() const;

    // The register count of the last read request; 0 before one.
    int lastReadCount() const { return m_lastReadCount; }

private:
    bool ownRequest(const TrafficEntry &e) const;

    std::uint64_t m_requests = 0, m_replies = 0, m_missing = 0, m_crcErrors = 0, m_exceptions = 0;
    std::uint64_t m_uncertain = 0, m_stationErrors = 0, m_noise = 0;
    int m_lastReadCount = 0;
    std::optional<TimeUs> m_ended;
    bool m_lost = false;
    std::optional<TimeUs> m_firstRequest;
    std::optional<TimeUs> m_pausedAt;
    Holder m_pausedBy = Holder::Search;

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
