#include "serial/receive_buffer.h"

#include <algorithm>

void ReceiveBuffer::append(const char *data, std::size_t len)
{
    const std::size_t room = m_cap - m_bytes.size();
    const std::size_t kept = std::min(len, room);
    m_bytes.append(data, kept);
    if (kept < len) {
        // Said once per overflow: every further chunk of the same flood is
        // dropped too, and a notification per chunk would keep the caller busy.
        if (!m_overflowed)
            m_overflowDue = true;
        m_overflowed = true;
    }
    // Only stored bytes are news for the threshold: a chunk dropped whole
    // against a full buffer (or an empty read) must not raise another receive
    // notification for bytes the caller has already been told about, or a
    // flood would raise one per chunk while nobody drains.
    if (kept > 0)
        m_receiveDue = true;
}

std::string ReceiveBuffer::take(std::size_t maxLen)
{
    std::string out(takeCount(maxLen), '\0');
    takeInto(out.data(), maxLen);
    return out;
}

void ReceiveBuffer::takeInto(char *out, std::size_t maxLen)
{
    const std::size_t n = takeCount(maxLen);
    if (n == 0)
        return;
    m_bytes.copy(out, n);
    m_bytes.erase(0, n);
    m_overflowed = false; // there is room again; a new overflow is news
}

void ReceiveBuffer::clear()
{
    m_bytes.clear();
    m_overflowed = false;
}

void ReceiveBuffer::reset()
{
    m_bytes.clear();
    m_overflowed = false;
    m_overflowDue = false;
    m_receiveDue = false;
}

void ReceiveBuffer::setThreshold(std::size_t n)
{
    m_threshold = n;
    // Bytes already waiting may meet the new threshold.
    m_receiveDue = true;
}

bool ReceiveBuffer::receiveMet() const
{
    // Only bytes (or a threshold) that are new since the last receive
    // notification raise another one, so an undrained buffer cannot spin.
    return m_receiveDue && m_threshold > 0 && m_bytes.size() >= m_threshold;
}

ReceiveBuffer::Event ReceiveBuffer::nextEvent()
{
    if (m_overflowDue) {
        m_overflowDue = false;
        return Event::Overflow;
    }
    if (receiveMet()) {
        m_receiveDue = false;
        return Event::Receive;
    }
    return Event::None;
}
