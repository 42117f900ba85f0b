#include "records/traffic_log.h"

#include "codec/hex_text.h"

#include <algorithm>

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
    return lineNote();
}

std::string TrafficEntry::lineNote() const
{
    if (length > bytes.size())
        return "共 " + std::to_string(length) + " 字节，只保留前 " + std::to_string(bytes.size()) + " 字节";
    if (direction == Direction::Sent)
        return requestNote(data(bytes), bytes.size());
    std::optional<RequestView> req;
    if (hasRequest)
        req = RequestView{request.data(), requestLen};
    return replyNote(data(bytes), bytes.size(), req, replyUs);
}

void TrafficLog::push(TrafficEntry &&e)
{
    e.search = m_searchMarked;
    if (m_rows.size() >= m_cap) {
        m_rows.pop_front();
        ++m_dropped;
    }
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
    m_haveRequest = true;
    m_requestLen = std::uint8_t(std::min<std::size_t>(len, m_request.size()));
    std::copy_n(bytes, m_requestLen, m_request.begin());
    m_requestTime = t;
    push(std::move(e));
}

void TrafficLog::addReceived(TimeUs t, const std::uint8_t *bytes, std::size_t len)
{
    TrafficEntry e;
    e.time = t;
    e.direction = Direction::Received;
    e.length = len;
    e.bytes.assign(reinterpret_cast<const char *>(bytes), std::min(len, TrafficLog::kMaxBytesKept));
    std::optional<RequestView> req;
    if (m_haveRequest) {
        e.hasRequest = true;
        e.request = m_request;
        e.requestLen = m_requestLen;
        e.replyUs = t - m_requestTime;
        req = RequestView{m_request.data(), m_requestLen};
    }
    e.fault = !m_haveRequest || checkReply(bytes, len, req).fault();
    push(std::move(e));
}

const char *directionText(Direction d) { return d == Direction::Sent ? "发送" : "接收"; }

std::string trafficTextLine(const TrafficEntry &e, int offsetMinutes)
{
    return clockTime(e.time, offsetMinutes) + '\t' + directionText(e.direction) + '\t' + e.hexText() + '\t'
        + e.note() + '\n';
}

} // namespace zpv::rec
