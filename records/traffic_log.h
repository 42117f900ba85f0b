#pragma once
#include "records/frame_note.h"
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace zpv::rec {

enum class Direction : std::uint8_t { Sent, Received };

// One request sent or one block received, as it was on the line. The note is
// made only when the row is shown or saved; the fault flag is kept for the
// "only faults" filter.
struct TrafficEntry {
    TimeUs time = 0;
    Direction direction = Direction::Sent;
    bool fault = false;
    bool search = false;      // sent or received by the controller search
    std::string bytes;        // at most kMaxBytesKept of them
    std::size_t length = 0;   // as many as came
    // Received blocks: the request sent before it and the time since then.
    bool hasRequest = false;
    std::array<std::uint8_t, 8> request{};
    std::uint8_t requestLen = 0;
    std::int64_t replyUs = -1;

    std::string hexText() const;  // "01 03 00 00 00 0D 84 0F"
    std::string note() const;

private:
    std::string lineNote() const;
};

// The traffic log: at most cap rows, the oldest dropped first.
class TrafficLog {
public:
    static constexpr std::size_t kDefaultCap = 100000;
    // A flood of noise keeps its length and its first bytes only.
    static constexpr std::size_t kMaxBytesKept = 1024;
    explicit TrafficLog(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    // Rows added while marked carry the search's mark.
    void setSearchMarked(bool on) { m_searchMarked = on; }
    bool searchMarked() const { return m_searchMarked; }

    void addSent(TimeUs t, const std::uint8_t *bytes, std::size_t len);
    void addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len);

    std::size_t size() const { return m_rows.size(); }
    const TrafficEntry &at(std::size_t i) const { return m_rows[i]; } // 0 is the oldest held
    std::uint64_t dropped() const { return m_dropped; }
    // Rows ever added: the number of the row at(i) is dropped() + i.
    std::uint64_t added() const { return m_dropped + m_rows.size(); }
    std::size_t cap() const { return m_cap; }

    const std::deque<TrafficEntry> &rows() const { return m_rows; }

private:
    void push(TrafficEntry &&e);

    std::size_t m_cap;
    std::deque<TrafficEntry> m_rows;
    std::uint64_t m_dropped = 0;
    // The last request, for pairing what comes back; outlives dropped rows.
    bool m_haveRequest = false;
    std::array<std::uint8_t, 8> m_request{};
    std::uint8_t m_requestLen = 0;
    TimeUs m_requestTime = 0;
    bool m_searchMarked = false;
};

// Log rows as text: time, direction, hex, note, one row a line, tab-separated.
std::string trafficTextLine(const TrafficEntry &e, int offsetMinutes);
const char *directionText(Direction d); // 发送 / 接收

} // namespace zpv::rec
