#pragma once
#include "codec/request_frame.h"
#include "find/line_timing.h"
#include "find/reply_verdict.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace zpv::find {

// One controller that answered.
struct Found {
    int station = 0;
    int rate = 0;
    double replyMs = 0;        // from the request going out to the reply's last byte
    // Rows 0 and 1 as the window shows them, where they were read: both in a
    // quick find, the temperature (register 0) in a full scan.
    std::string temperature;
    std::string humidity;
    int exceptionCode = 0;     // full scan: the exception it answered with, 0 for none
    bool unconfirmed = false;  // quick find: the read of its thirteen registers failed
};

// The stations and rates a full scan goes through.
struct ScanRange {
    int from = 1;
    int to = 249;
    std::vector<int> rates{kRates.begin(), kRates.end()};
};

struct TryLimits {
    int timeoutMs = 0;  // after the request's line time; 0: from the line
    int retries = 1;    // more tries on silence; a full scan's also on bytes that are no whole reply
};

// One request to put on the line.
struct Try {
    int rate = 0;
    Frame frame{};
    int replyBytes = 0;   // the length of the whole reply it asks for
    int sendAfterMs = 0;  // silence to keep first (a frame gap after traffic or a rate change)
    int waitMs = 0;       // from sending until the try counts as silent
};

// A quick find or a full scan as a plan of tries and the verdicts on their
// replies. The caller sends current(), collects what comes back until the
// reply is whole (wholeReplyLength) or waitMs has passed, hands it to
// answer(), and goes on until done().
class Search {
public:
    // The address read at every rate, the current one first; each one that
    // answers whole is confirmed with a read of its thirteen registers.
    static Search quickFind(int currentRate, TryLimits limits);
    // A read of register 0 at every station of the range, rate by rate.
    static Search fullScan(const ScanRange &range, TryLimits limits);

    bool done() const { return m_plan.empty(); }
    // Only while not done.
    Try current() const;
    // What came back for current() (nothing: silence) and the time from
    // sending it to the last byte.
    void answer(const std::uint8_t *bytes, std::size_t len, double replyMs);
    // Drops every try still planned.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    int triesDone() const { return m_triesDone; }
    // Made so far and still planned (a retry counts once it is due); after
    // cancel(), what was planned when it came.
    int triesPlanned() const { return m_cancelled ? m_plannedAtCancel : m_triesDone + int(m_plan.size()); }
    // What the planned tries take when every one stays silent, with the
    // retries each then gets.
    double msLeft() const;

    const std::vector<Found> &found() const { return m_found; }
    // Rates at which the address read came back as a collision.
    const std::vector<int> &collisionRates() const { return m_collisions; }
    // Tries per rate that got bytes which were no frame.
    const std::map<int, int> &garbledByRate() const { return m_garbled; }
    bool isQuickFind() const { return m_quick; }

private:
    enum class Kind { AddressRead, Confirm, Probe };
    struct Slot {
        Kind kind;
        int rate;
        int station;
    };
    explicit Search(TryLimits limits, bool quick) : m_limits(limits), m_quick(quick) {}
    int waitFor(const Slot &slot) const;
    static int replyBytesFor(Kind kind);
    // Another try of the current slot while retries are left; false when none are.
    bool retry();
    void next();
    void add(Found f);

    TryLimits m_limits;
    bool m_quick;
    std::deque<Slot> m_plan;
    int m_attempt = 0;
    int m_triesDone = 0;
    bool m_cancelled = false;
    int m_plannedAtCancel = 0;
    int m_lastRate = 0;
    bool m_trafficSeen = false;
    std::vector<Found> m_found;
    std::vector<int> m_collisions;
    std::map<int, int> m_garbled;
};

} // namespace zpv::find
