#pragma once
#include "records/frame_note.h"
#include "codec/frame_verdict.h"
#include "records/line_time.h"
#include "records/reply_matcher.h"
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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
    bool search = false;      // the line lent out: a search try or a rack run's request, its reply or its 无应答
    bool rack = false;        // of those, a rack run's
    int baud = 0;             // the line rate in force; 0 when not known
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
    // Its request had been given up unanswered before it came.
    bool late = false;
    // A sound exception frame.
    bool exception = false;
    // Noise came first; a whole right reply stands from this offset on.
    std::uint16_t replyAt = 0;
    // Received and 无应答 rows: when the request concerned was sent.
    TimeUs requestTime = 0;
    // A 无应答 row: the request concerned got no reply within its time-out.
    bool unanswered = false;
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

    // Requests sent while marked are the search's: each waits only until the
    // next request (or the search's end at t), and their rows carry its mark.
    void setSearchMarked(bool on, TimeUs t = -1);
    bool searchMarked() const { return m_searchMarked; }
    // The same for a rack run, whose rows carry the rack's label instead.
    void setRackMarked(bool on, TimeUs t = -1);
    bool rackMarked() const { return m_rackMarked; }

    // The line in force from t on, for each new row's rate and a request's
    // time-out from the line. A search try still waiting is given up: the
    // search has moved on to its next rate.
    void setLine(const std::optional<LineFormat> &line, TimeUs t = -1);
    // The reply time-out of a polling request; 0: from the line (see
    // defaultReplyTimeoutMs), or 5 s while the line is not known.
    void setReplyTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The time-out a request sent now would get.
    std::int64_t replyTimeoutUs(const std::uint8_t *bytes, std::size_t len) const;

    // Sees every row as it is added, before any is dropped.
    void setRowSink(std::function<void(const TrafficEntry &)> sink) { m_sink = std::move(sink); }

    void addSent(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    // A block of several whole, right frames back to back is a row each.
    void addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    // A row "无应答" for every request left unanswered by `now`.
    void expire(TimeUs now);
    void addEvent(TimeUs t, std::string text, bool fault = true);
    // Requests still waiting for a reply.
    std::size_t waiting() const { return m_matcher.outstanding(); }
    // When the first of them is due to be given up (ReplyMatcher::kNoDeadline: none is).
    TimeUs nextDeadline() const { return m_matcher.nextDeadline(); }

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
    void addNoReplies(TimeUs t, const std::vector<SentRequest> &gone);
    void addFrame(TimeUs t, const std::uint8_t *bytes, std::size_t len);

    std::size_t m_cap;
    std::size_t m_byteCap;
    std::size_t m_bytes = 0;
    std::deque<TrafficEntry> m_rows;
    std::uint64_t m_dropped = 0;
    // The requests still waiting for a reply; outlives dropped rows.
    ReplyMatcher m_matcher;
    bool m_searchMarked = false;
    bool m_rackMarked = false;
    TimeUs m_lastTime = 0;
    std::optional<LineFormat> m_line;
    int m_timeoutMs = 0;
    std::function<void(const TrafficEntry &)> m_sink;
};

// The texts of the event rows.
constexpr const char *kNoReplyText = "无应答";
constexpr const char *kPortLostText = "串口已断开";
constexpr const char *kPortOpenedText = "串口已打开";
constexpr const char *kPortClosedText = "串口已关闭";
constexpr const char *kReadHeldBackText = "读取未发送：接收计数大于请求计数";
constexpr const char *kLineChangedText = "线路设置改为";
constexpr const char *kPollingStartedText = "开始循环";
constexpr const char *kPollingStoppedText = "停止循环";

// What took the line, as the rows it lends are labelled: 查找设备 or 多站巡检.
const char *lentLineLabel(bool rack);
// The row of a poll request still waiting when the search or a rack run took
// the line: 未判定：查找设备接管线路时仍在等待应答.
std::string notJudgedText(bool rack);

// Log rows as text: date and time, rate, direction, hex, note, one row a
// line, tab-separated.
std::string trafficTextLine(const TrafficEntry &e, int offsetMinutes);
// The line rate a row was at, "9600"; empty when not known.
std::string rateText(const TrafficEntry &e);
const char *directionText(Direction d); // 发送 / 接收 / 事件

} // namespace zpv::rec
