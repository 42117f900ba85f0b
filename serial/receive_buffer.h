#pragma once
#include <cstddef>
#include <string>

// The receive side of the serial control, without the port or the event loop:
// the bytes waiting for Input, the cap on them, and which notification is due.
// CommControl feeds it every chunk the port reads and asks it, on each turn of
// its event loop, what to deliver. Kept free of Qt so that it can be driven
// directly, chunk by chunk, in tests and under a fuzzer.
class ReceiveBuffer {
public:
    // The buffer never grows past its cap, this by default; a flood beyond
    // it is dropped.
    static constexpr std::size_t kCap = 64 * 1024;

    enum class Event { None, Overflow, Receive };

    // The serial control keeps the default; a smaller cap lets the fuzzer
    // reach it, and go past it, within a few bytes of input.
    explicit ReceiveBuffer(std::size_t cap = kCap) : m_cap(cap) {}

    // Stores what fits of a chunk read from the line and drops the rest.
    void append(const char *data, std::size_t len);
    // Takes the oldest maxLen waiting bytes out, or all of them with 0.
    std::string take(std::size_t maxLen);
    // How many bytes take(maxLen) would hand out.
    std::size_t takeCount(std::size_t maxLen) const
    {
        return maxLen == 0 || maxLen >= m_bytes.size() ? m_bytes.size() : maxLen;
    }
    // take(maxLen) into out, which has room for takeCount(maxLen) bytes. The
    // buffer keeps its storage, so the next reply is stored without a new one.
    void takeInto(char *out, std::size_t maxLen);
    // Discards every waiting byte. An overflow not yet reported stays due:
    // the bytes it dropped were lost all the same.
    void clear();
    // Ends a session: the bytes and everything due about them go; the
    // threshold stays, like the rest of the control's settings.
    void reset();

    // n > 0: a receive notification once n or more bytes wait; 0: never.
    void setThreshold(std::size_t n);
    std::size_t threshold() const { return m_threshold; }
    std::size_t size() const { return m_bytes.size(); }

    // Whether nextEvent would hand out a notification now.
    bool due() const { return m_overflowDue || receiveMet(); }
    // The notification to deliver now, marked as delivered: an overflow goes
    // before a receive, and each is looked at afresh, so one made stale by a
    // take, clear or reset since it fell due is never handed out.
    Event nextEvent();

private:
    bool receiveMet() const;

    std::size_t m_cap;
    std::string m_bytes;
    std::size_t m_threshold = 0;
    // Bytes were dropped and none have been taken or cleared since: one
    // overflow, however long the flood lasts, raises one notification.
    bool m_overflowed = false;
    bool m_overflowDue = false;
    // Bytes were stored, or the threshold set, since the last receive
    // notification.
    bool m_receiveDue = false;
};
