#pragma once
#include "records/frame_note.h"
#include "codec/frame_verdict.h"
#include "records/reply_matcher.h"
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace zpv::rec {

// Event rows are what the line did not carry but a technician looks for: a
// request nobody answered, the port lost, a read the counters held back.
enum class Direction : std::uint8_t { Sent, Received, Event };

// One request sent or one block received, as it was on the line. The note is
// made only when the row is shown or saved; the fault flag is kept for the
// "only faults" filter.
struct TrafficEntry {
    TimeUs time = 0;
    Direction direction = Direction::Sent;
    bool fault = false;
    bool search = false;      // sent or received by the controller search
    bool rack = false;        // sent or received by a rack run
    std::string bytes;        // at most kMaxBytesKept of them
    std::size_t length = 0;   // as many as came
    // Received blocks: the request sent before it and the time since then.
    bool hasRequest = false;
    std::array<std::uint8_t, 8> request{};
    std::uint8_t requestLen = 0;
    std::int64_t replyUs = -1;
    // Requests sent after that one, unanswered too when this block came: the
    // pairing is then a guess, and the note says so.
    std::uint32_t newerOutstanding = 0;
    Verdict verdict = Verdict::Good;
    // Event rows: what happened (bytes: the request concerned, if any).
    std::string event;

    std::string hexText() const;  // "01 03 00 00 00 0D 84 0F"
    std::string note() const;

private:
    std::string lineNote() const;
};

// The traffic log: at most cap rows, and at most byteCap bytes held for them,
// the oldest dropped first. Polling rows meet the row cap first (100,000 rows
// of a 13-register read count 14 MB); a flood of long blocks meets the byte
// cap, so noise holds a bounded 24 MiB however long the blocks.
class TrafficLog {
public:
    static constexpr std::size_t kDefaultCap = 100000;
    static constexpr std::size_t kDefaultByteCap = std::size_t(24) << 20;
    // A flood of noise keeps its length and its first bytes only.
    static constexpr std::size_t kMaxBytesKept = 1024;
    explicit TrafficLog(std::size_t cap = kDefaultCap, std::size_t byteCap = kDefaultByteCap)
        : m_cap(cap ? cap : 1), m_byteCap(byteCap) {}

    // Rows added while marked carry the search's mark, or the rack run's.
    void setSearchMarked(bool on) { m_searchMarked = on; }
    bool searchMarked() const { return m_searchMarked; }
    void setRackMarked(bool on) { m_rackMarked = on; }
    bool rackMarked() const { return m_rackMarked; }

    void addSent(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    void addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    // A row "无应答" for every request left unanswered by `now`.
    void expire(TimeUs now);
    void addEvent(TimeUs t, std::string text);

    std::size_t size() const { return m_rows.size(); }
    const TrafficEntry &at(std::size_t i) const { return m_rows[i]; } // 0 is the oldest held
    std::uint64_t dropped() const { return m_dropped; }
    // Rows ever added: the number of the row at(i) is dropped() + i.
    std::uint64_t added() const { return m_dropped + m_rows.size(); }
    std::size_t cap() const { return m_cap; }
    std::size_t byteCap() const { return m_byteCap; }
    // What the rows held take: each row's own size and its texts beyond it.
    std::size_t bytesHeld() const { return m_bytes; }
    static std::size_t bytesOf(const TrafficEntry &e);

    const std::deque<TrafficEntry> &rows() const { return m_rows; }

private:
    void push(TrafficEntry &&e);
    void addNoReply(TimeUs t, const SentRequest &r);

    std::size_t m_cap;
    std::size_t m_byteCap;
    std::size_t m_bytes = 0;
    std::deque<TrafficEntry> m_rows;
    std::uint64_t m_dropped = 0;
    // The requests still waiting for a reply; outlives dropped rows.
    ReplyMatcher m_matcher;
    bool m_searchMarked = false;
    bool m_rackMarked = false;
};

// The texts of the event rows.
constexpr const char *kNoReplyText = "无应答";
constexpr const char *kPortLostText = "串口已断开";
constexpr const char *kReadHeldBackText = "读取未发送：接收计数大于请求计数";

// Log rows as text: date and time, direction, hex, note, one row a line, tab-separated.
std::string trafficTextLine(const TrafficEntry &e, int offsetMinutes);
const char *directionText(Direction d); // 发送 / 接收 / 事件

} // namespace zpv::rec
