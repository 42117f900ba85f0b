#pragma once
#include "records/time_stamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zpv::rec {

// Counts of one polling run, made from the requests and blocks as they pass.
// A request is answered when the bytes received after it reach the length of
// its reply (or of an exception reply); it is missing when the next request
// goes out first.
class LineStats {
public:
    void reset();
    void onRequest(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    void onBlock(TimeUs t, const std::uint8_t *bytes, std::size_t len);

    struct Summary {
        std::uint64_t requests = 0, replies = 0, missing = 0, crcErrors = 0, exceptions = 0;
        std::optional<double> periodMeanMs, periodMinMs, periodMaxMs;
        std::optional<double> replyMedianMs, replyMaxMs;
    };
    Summary summary() const;

    // The register count of the last read request; 0 before one.
    int lastReadCount() const { return m_lastReadCount; }

private:
    void complete(TimeUs t);

    std::uint64_t m_requests = 0, m_replies = 0, m_missing = 0, m_crcErrors = 0, m_exceptions = 0;
    bool m_pending = false;
    TimeUs m_requestTime = 0;
    std::size_t m_expected = 0;
    std::string m_reply;
    int m_lastReadCount = 0;

    bool m_havePeriod = false;
    TimeUs m_lastRequestTime = 0;
    std::int64_t m_periodSumUs = 0, m_periodMinUs = 0, m_periodMaxUs = 0;
    std::uint64_t m_periods = 0;

    // Reply times in 0.1 ms bins up to 10 s (the last bin holds the rest):
    // the median in fixed memory, however long the run.
    static constexpr std::size_t kBins = 100000;
    std::vector<std::uint32_t> m_replyBins;
    std::int64_t m_replyMaxUs = 0;
};

} // namespace zpv::rec
