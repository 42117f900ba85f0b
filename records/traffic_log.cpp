#include "records/traffic_log.h"

#include "codec/hex_text.h"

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
        return "查找设备：" + lineNote();
    if (rack)
        return "多站巡检：" + lineNote();
    return lineNote();
}

std::string TrafficEntry::lineNote() const
{
    if (length > bytes.size())
        return "共 " + std::to_string(length) + " 字节，只保留前 " + std::to_string(bytes.size()) + " 字节";
    if (direction == Direction::Event)
        return event;
    if (direction == Direction::Sent)
        return requestNote(data(bytes), bytes.size());
    std::optional<RequestView> req;
    if (hasRequest)
        req = RequestView{request.data(), requestLen};
    return replyNote(data(bytes), bytes.size(), req, replyUs, newerOutstanding);
}

std::size_t TrafficLog::bytesOf(const TrafficEntry &e)
{
    // A short string lives inside the row; a longer one on the heap beside it.
    const auto heap = [](const std::string &s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
    return sizeof(TrafficEntry) + heap(e.bytes) + heap(e.event);
}

void TrafficLog::push(TrafficEntry &&e)
{
    e.search = m_searchMarked;
    e.rack = m_rackMarked;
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
    e.fault = checkRequest(bytes, len).fault();
    push(std::move(e));
    for (const SentRequest &r : m_matcher.onRequest(t, bytes, len))
        addNoReply(t, r);
}

void TrafficLog::addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Received;
    e.length = len;
    e.bytes.assign(reinterpret_cast<const char *>(bytes), std::min(len, TrafficLog::kMaxBytesKept));
    const ReplyMatch m = m_matcher.onReply(t, bytes, len);
    std::optional<RequestView> req;
    if (m.found) {
        e.hasRequest = true;
        e.request = m.request.bytes;
        e.requestLen = m.request.len;
        e.replyUs = m.replyUs;
        e.newerOutstanding = m.newerOutstanding;
        req = RequestView{e.request.data(), e.requestLen};
    }
    const FrameCheck c = checkReply(bytes, len, req);
    e.verdict = verdictOf(c);
    e.fault = !m.found || m.uncertain() || c.fault();
    push(std::move(e));
}

void TrafficLog::addNoReply(TimeUs t, const SentRequest &r)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Event;
    e.fault = true;
    e.length = r.len;
    e.bytes.assign(reinterpret_cast<const char *>(r.bytes.data()), r.len);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s · 请求发出后 %.1f s 内没有应答", kNoReplyText,
                  double(t - r.time) / 1e6);
    e.event = buf;
    push(std::move(e));
}

void TrafficLog::expire(TimeUs now)
{
    for (const SentRequest &r : m_matcher.expire(now))
        addNoReply(now, r);
}

void TrafficLog::addEvent(TimeUs t, std::string text)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Event;
    e.fault = true;
    e.event = std::move(text);
    push(std::move(e));
}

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
    return sheetTime(e.time, offsetMinutes) + '\t' + directionText(e.direction) + '\t' + e.hexText() + '\t'
        + e.note() + '\n';
}

} // namespace zpv::rec
