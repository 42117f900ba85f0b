#pragma once
#include "codec/frame_length.h"
#include "codec/register_map.h"
#include "codec/request_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zpv::rack {

// Milliseconds since the epoch, as the caller's clock gives them.
using TimeMs = std::int64_t;

constexpr int kRows = kRegisterCount;
// The reply to a read of the thirteen registers, and the request.
constexpr int kReplyBytes = int(readReplyLength(kRows));
constexpr int kRequestBytes = int(kRequestLength);

// What a station's last read came to. The last three are failed reads.
enum class State {
    NotRead,    // no read finished yet
    Normal,     // 正常
    OutOfLimit, // 超限: a reading outside one of its limits
    NoReply,    // 无应答: silence through every try
    BadReply,   // 异常应答: an exception, another station, a wrong length, no frame
    CrcError,   // CRC 错误: a reply of the right shape with a broken CRC
};
constexpr int kStateCount = 6;

// A bound on one of the thirteen rows, in the units the row shows (℃, %RH,
// the relay number...). Fixed: low..high. Median: median+low..median+high,
// the median of the rack's good readings in the same round (judged once
// there are kMedianQuorum of them).
struct Limit {
    enum Kind { None, Fixed, Median };
    Kind kind = None;
    double low = 0;
    double high = 0;
    bool holds(double value, double median) const;
};
using Limits = std::array<Limit, kRows>;
// Good readings a round needs before bounds about its median are judged.
constexpr std::size_t kMedianQuorum = 3;

struct Plan {
    std::vector<int> stations;
    int rate = 9600;
    int periodMs = 1000; // from one round's start to the next's
    int timeoutMs = 0;   // after the request's line time; 0: from the line
    int retries = 1;     // more tries after silence or a broken reply
    Limits limits{};
};

// One request to put on the line.
struct Request {
    int station = 0;
    Frame frame{};
    int sendAfterMs = 0; // the frame gap to keep after earlier traffic
    int waitMs = 0;      // from sending until the try counts as silent
};

// How often something happened, and when first and last.
struct Tally {
    int count = 0;
    TimeMs first = 0;
    TimeMs last = 0;
    void add(TimeMs t);
};

// Lowest, mean and highest of a row's good readings.
struct Spread {
    int n = 0;
    double low = 0, high = 0, sum = 0;
    void add(double v);
    double mean() const { return n ? sum / n : 0; }
};

// A station's temperature over the run, kept to at most kTraceCap points:
// when full, every other point goes and the rest keep their times.
struct Trace {
    static constexpr std::size_t kTraceCap = 1024;
    std::vector<std::pair<TimeMs, double>> points;
    int every = 1;  // one point kept per this many readings
    int skipped = 0;
    void add(TimeMs t, double v);
};

struct Station {
    int station = 0;
    State state = State::NotRead;
    std::array<std::uint16_t, kRows> raw{}; // the last good reading
    std::array<double, kRows> values{};     // the same as the rows show them
    bool hasReading = false;
    TimeMs lastReadAt = 0;   // the last read finished
    TimeMs lastReplyAt = 0;  // the last good reply
    double lastReplyMs = 0;  // from sending to its last byte
    int reads = 0;           // reads finished, good or not
    int good = 0;            // reads that brought a good reply
    std::array<Tally, kStateCount> byState{}; // OutOfLimit and the failed states
    Spread temperature, humidity;
    Trace trace;
    int failedReads() const;
    // The first and last time it failed a read or a limit; 0 when never.
    TimeMs firstFault() const;
    TimeMs lastFault() const;
    // 合格: read at least once, every read good and within its limits.
    bool passed() const;
};

// What a finished read was, for the caller to show and record: the read's
// own outcome (Normal for a good reply, whatever its limits say; the
// station's state says that).
struct ReadDone {
    std::size_t index = 0; // into stations()
    State state = State::NotRead;
    TimeMs at = 0;
};

// The judgement of one reply to a read of the thirteen registers from `station`.
State judgeRead(int station, const std::uint8_t *bytes, std::size_t len, std::array<std::uint16_t, kRows> *raw);

// Rounds over a rack: every station's thirteen registers read in turn, each
// reply waited for (or its time-out, through the retries) before the next
// request. The caller starts a round when roundDueInMs() says, sends
// current(), collects the reply until it is whole or waitMs has passed, hands
// it to answer(), and goes on until the round is over.
class RackRun {
public:
    explicit RackRun(Plan plan);

    const Plan &plan() const { return m_plan; }
    void startRound(TimeMs now);
    bool inRound() const { return m_inRound; }
    // Only while inRound().
    Request current() const;
    // What came back for current() (nothing: silence), the time from sending
    // it to the last byte, and now. A read finished (good, or failed after
    // its retries) is returned; a retry returns nothing.
    std::optional<ReadDone> answer(const std::uint8_t *bytes, std::size_t len, double replyMs, TimeMs now);
    // After a round: how long until the next is due, 0 when it is late
    // already (the stations took longer than the period).
    int roundDueInMs(TimeMs now) const;

    int roundsDone() const { return m_rounds; }
    // The real time of the last round finished, start to end.
    TimeMs lastRoundMs() const { return m_lastRoundMs; }
    TimeMs firstRoundAt() const { return m_firstStart; }
    TimeMs lastEndAt() const { return m_lastEnd; }
    const std::vector<Station> &stations() const { return m_stations; }
    // The median of a row over the good readings of the last round judged.
    std::optional<double> lastMedian(int row) const { return m_median[std::size_t(row)]; }

    // The wait a try gets when the plan gives no time-out.
    static int defaultTimeoutMs(int rate);

private:
    void finishRound(TimeMs now);
    // Whether the station's last reading keeps every bound of that kind.
    bool within(const Station &st, Limit::Kind kind, const std::array<std::optional<double>, kRows> &median) const;

    Plan m_plan;
    std::vector<Station> m_stations;
    std::vector<std::size_t> m_readThisRound; // stations with a good reading in the round
    std::size_t m_at = 0;
    int m_attempt = 0;
    bool m_inRound = false;
    bool m_trafficSeen = false;
    int m_rounds = 0;
    TimeMs m_roundStart = 0;
    TimeMs m_firstStart = 0;
    TimeMs m_lastEnd = 0;
    TimeMs m_lastRoundMs = 0;
    std::array<std::optional<double>, kRows> m_median{};
    bool m_medianTold = false; // the last round had a median to judge by
};

} // namespace zpv::rack
