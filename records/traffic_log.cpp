/*
 * Keeps a bounded log of what was sent, received and left unanswered. A request goes to the
 * matcher, which pairs it with a later reply or gives it up; either way the outcome becomes a row
 * through push(), the one place that labels rows, shows them to the sink and drops old ones. While
 * a search or rack run holds the line, its requests get no time-out from here and carry its mark.
 * Times come from the callers, and requests given up are logged before the row that brought it to
 * light.
 */
#include "records/traffic_log.h"

#include "codec/frame_length.h"
#include "codec/hex_text.h"
#include "records/block_verdict.h"
#include "records/reply_timeout.h"

#include <algorithm>
#include <cstdio>

namespace zpv::rec {

namespace {
const std::uint8_t *data(const std::string &s) { return reinterpret_cast<const std::uint8_t *>(s.data()); }
} // namespace

std::string TrafficEntry::hexText() const
{
    std::string text = requestHexText(data(bytes), bytes.size());
    if (!text.empty())
        text.pop_back();
    if (length > bytes.size())
        text += " …";
    return text;
}

std::string TrafficEntry::note() const
{
    if (search)
        return lentLineLabel(rack) + std::string("：") + lineNote();
    return lineNote();
}

std::string TrafficEntry::lineNote() const
{
    // Tested before the direction, because the kept head of a longer block cannot be judged as a
    // frame.
    if (length > bytes.size())
        return "共 " + std::to_string(length) + " 字节，只保留前 " + std::to_string(bytes.size()) + " 字节";
    if (direction == Direction::Event)
        return event;
    if (direction == Direction::Sent)
        return requestNote(data(bytes), bytes.size());
    // The view points into this row's own array and holds only as long as the row does.
    std::optional<RequestView> req;
    if (hasRequest)
        req = RequestView{request.data(), requestLen};
    if (replyAt > 0 && replyAt < bytes.size())
        return "噪声 " + std::to_string(replyAt) + " 字节 · 偏移 " + std::to_string(replyAt) + " 处是完整正确的应答："
            + replyNote(data(bytes) + replyAt, bytes.size() - replyAt, req, replyUs, newerOutstanding, late);
    return replyNote(data(bytes), bytes.size(), req, replyUs, newerOutstanding, late);
}

const char *lentLineLabel(bool rack) { return rack ? "多站巡检" : "查找设备"; }

std::string notJudgedText(bool rack) { return std::string("未判定：") + lentLineLabel(rack) + "接管线路时仍在等待应答"; }

void TrafficLog::setSearchMarked(bool on, TimeUs t)
{
    const TimeUs at = t < 0 ? m_lastTime : t;
    // No further request will close the last try, so leaving the search gives it up here.
    if (!on && m_searchMarked)
        addNoReplies(at, m_matcher.endSearch());
    if (on && !m_searchMarked) {
        // Their replies would come while the search holds the line.
        addNoReplies(at, m_matcher.expire(at));
        // What expire left was still within its time-out, so its row is marked neither as a fault
        // nor as unanswered.
        for (const SentRequest &r : m_matcher.letGo()) {
            TrafficEntry e;
            e.time = at;
            e.direction = Direction::Event;
            e.length = r.len;
            e.bytes.assign(reinterpret_cast<const char *>(r.bytes.data()), r.len);
            e.event = notJudgedText(m_rackMarked);
            push(std::move(e));
        }
    }
    m_searchMarked = on;
}

void TrafficLog::setRackMarked(bool on, TimeUs t)
{
    // A rack run lends the line as the search does: each request waits until
    // the next one, and the rows are told apart only by their label.
    if (on)
        m_rackMarked = true;
    // The rack flag goes up before this call, so notJudgedText names the rack run, and comes down
    // only after it, so the last request's 无应答 row still gets the rack label in push.
    setSearchMarked(on, t);
    m_rackMarked = on;
}

void TrafficLog::setLine(const std::optional<LineFormat> &line, TimeUs t)
{
    // Comes before m_line changes, so a given-up row that has no rate of its own does not take the
    // new line's.
    if (m_searchMarked)
        addNoReplies(t < 0 ? m_lastTime : t, m_matcher.endSearch());
    m_line = line;
}

std::int64_t TrafficLog::replyTimeoutUs(const std::uint8_t *bytes, std::size_t len) const
{
    if (m_timeoutMs > 0)
        return std::int64_t(m_timeoutMs) * 1000;
    if (m_line)
        return std::int64_t(defaultReplyTimeoutMs(bytes, len, *m_line)) * 1000;
    return ReplyMatcher::kDefaultTimeoutUs;
}

std::size_t TrafficLog::bytesOf(const TrafficEntry &e)
{
    // A short string lives inside the row; a longer one on the heap beside it.
    const auto heap = [](const std::string &s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
    // Counts capacity, not size, so push shrinks the strings before measuring. A held row must not
    // change afterwards, or the amount subtracted when it is dropped would differ from the amount
    // added.
    return sizeof(TrafficEntry) + heap(e.bytes) + heap(e.event);
}

void TrafficLog::push(TrafficEntry &&e)
{
    // A 无应答 row keeps the rate its request went at.
    if (e.baud == 0)
        e.baud = m_line ? m_line->rate : 0;
    e.rack = e.search && m_rackMarked;
    // A 无应答 row is stamped no later than its deadline and may be older than the row before it; max
    // keeps the last time from going back.
    m_lastTime = std::max(m_lastTime, e.time);
    // The sink sees the row with its rate and label filled in, but the row is moved from
    // afterwards, so the reference is good only during the call.
    if (m_sink)
        m_sink(e);
    e.bytes.shrink_to_fit();
    e.event.shrink_to_fit();
    const std::size_t size = bytesOf(e);
    // The newest row always stays, whatever it holds.
    while (!m_rows.empty() && (m_rows.size() >= m_cap || m_bytes + size > m_byteCap)) {
        m_bytes -= bytesOf(m_rows.front());
        m_rows.pop_front();
        ++m_dropped;
    }
    m_bytes += size;
    m_rows.push_back(std::move(e));
}

void TrafficLog::addSent(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Sent;
    e.length = len;
    e.bytes.assign(reinterpret_cast<const char *>(bytes), std::min(len, TrafficLog::kMaxBytesKept));
    // Checks the whole request, not just the bytes kept in the row.
    e.fault = checkRequest(bytes, len).fault();
    e.search = m_searchMarked;
    // Those given up before it went come first, at the time they were.
    const auto gone = m_matcher.onRequest(t, bytes, len, m_searchMarked ? -1 : replyTimeoutUs(bytes, len),
                                          m_searchMarked, m_line ? m_line->rate : 0);
    addNoReplies(t, gone);
    push(std::move(e));
}

void TrafficLog::addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    // Whole frames with right CRCs back to back: each its own reply.
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < len;) {
        const std::size_t n = wholeFrameLength(bytes + at, len - at);
        // The lower bound on n also makes each round advance. One piece that fails discards the
        // cuts found so far, and the block is logged as a single row.
        if (n < 4 || at + n > len || !crcRight(bytes + at, n)) {
            cuts.clear();
            break;
        }
        at += n;
        cuts.push_back(at);
    }
    // Two 8-byte frames give cuts 8 and 16 and so two rows; a single cut is just the block itself.
    if (cuts.size() < 2) {
        addFrame(t, bytes, len);
        return;
    }
    std::size_t from = 0;
    for (const std::size_t to : cuts) {
        addFrame(t, bytes + from, to - from);
        from = to;
    }
}

// Judges the block twice: first without a request, to find where a reply starts behind noise so
// the matcher can read its header, then against the matched request for the verdict the row keeps.
void TrafficLog::addFrame(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Received;
    e.length = len;
    e.bytes.assign(reinterpret_cast<const char *>(bytes), std::min(len, TrafficLog::kMaxBytesKept));
    // Noise before a whole reply: the reply's own header names its request.
    const std::size_t at = judgeBlock(bytes, len, std::nullopt).replyAt;
    std::vector<SentRequest> gone;
    const ReplyMatch m = m_matcher.onReply(t, bytes + at, len - at, &gone);
    addNoReplies(t, gone);
    std::optional<RequestView> req;
    if (m.found) {
        e.hasRequest = true;
        e.request = m.request.bytes;
        e.requestLen = m.request.len;
        e.requestTime = m.request.time;
        e.replyUs = m.replyUs;
        e.newerOutstanding = m.newerOutstanding;
        e.late = m.late;
        // The mark follows the request, not the present state, so a search's reply is still
        // labelled as such if it comes after the search has ended.
        e.search = m.request.search;
        req = RequestView{e.request.data(), e.requestLen};
    } else {
        e.search = m_searchMarked;
    }
    const BlockVerdict v = judgeBlock(bytes, len, req);
    e.verdict = v.verdict;
    e.exception = v.exception;
    e.replyAt = std::uint16_t(v.replyAt);
    // A frame that is correct in itself still counts as a fault when no request matches, the
    // pairing is uncertain or it came late.
    e.fault = !m.found || m.uncertain() || m.late || v.verdict != Verdict::Good || v.exception;
    push(std::move(e));
}

void TrafficLog::addNoReplies(TimeUs t, const std::vector<SentRequest> &gone)
{
    // Stamps the row with the deadline if that has passed: a request due at 1.3 s but noticed at 5
    // s is logged at 1.3 s.
    for (const SentRequest &r : gone)
        addNoReply(std::min(t, r.deadline), r);
}

void TrafficLog::addNoReply(TimeUs t, const SentRequest &r)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Event;
    e.fault = true;
    e.unanswered = true;
    e.search = r.search;
    e.baud = r.baud;
    e.hasRequest = true;
    e.request = r.bytes;
    e.requestLen = r.len;
    e.requestTime = r.time;
    e.length = r.len;
    e.bytes.assign(reinterpret_cast<const char *>(r.bytes.data()), r.len);
    char buf[96];
    const std::int64_t waitedUs = t - r.time;
    // Below a second the wait is cut to whole milliseconds, 999999 µs giving 999 ms; from there on
    // it has one decimal, 5000000 µs giving 5.0 s.
    if (waitedUs < 1'000'000)
        std::snprintf(buf, sizeof buf, "%s · 请求发出后 %lld ms 内没有应答", kNoReplyText,
                      static_cast<long long>(waitedUs / 1000));
    else
        std::snprintf(buf, sizeof buf, "%s · 请求发出后 %.1f s 内没有应答", kNoReplyText, double(waitedUs) / 1e6);
    e.event = buf;
    push(std::move(e));
}

// Nothing here runs on a timer: on a silent line a 无应答 row appears only once a caller passes in a
// time beyond the deadline.
void TrafficLog::expire(TimeUs now) { addNoReplies(now, m_matcher.expire(now)); }

void TrafficLog::addEvent(TimeUs t, std::string text, bool fault)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Event;
    e.fault = fault;
    e.search = m_searchMarked;
    e.event = std::move(text);
    push(std::move(e));
}

std::string rateText(const TrafficEntry &e) { return e.baud > 0 ? std::to_string(e.baud) : std::string(); }

const char *directionText(Direction d)
{
    switch (d) {
    case Direction::Sent: return "发送";
    case Direction::Received: return "接收";
    case Direction::Event: return "事件";
    }
    return "";
}

std::string trafficTextLine(const TrafficEntry &e, int offsetMinutes)
{
    // An empty rate or hex text still leaves its tab, so the columns stay in place.
    return sheetTime(e.time, offsetMinutes) + '\t' + rateText(e) + '\t' + directionText(e.direction) + '\t'
        + e.hexText() + '\t' + e.note() + '\n';
}

} // namespace zpv::rec
