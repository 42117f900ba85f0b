/*
 * Sends one finished reply with the delays and disturbances chosen in the options. send() waits,
 * spoils the CRC if asked, puts out noise, then cuts the reply into pieces; put() writes each run
 * of bytes, at once or paced. The waits and loops watch the stop flag, so a signal can end a long
 * transmission early.
 */
#include "sim/reply_sender.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace zpvsim {

namespace {

timespec addNanoseconds(timespec t, long long ns)
{
    // ns must not be negative. With tv_nsec at 900000000, adding 250000000 carries one second and
    // leaves 150000000.
    ns += t.tv_nsec;
    t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
}

} // namespace

ReplySender::ReplySender(Line &line, const Options &options, const volatile std::sig_atomic_t &stop)
    : m_line(line), m_options(options), m_stop(stop),
      m_random(static_cast<std::minstd_rand::result_type>(std::time(nullptr)))
{
}

bool ReplySender::send(std::vector<std::uint8_t> reply)
{
    // An empty reply means silence, so neither noise nor delay may happen. It also keeps the piece
    // count below from being zero.
    if (reply.empty())
        return true;
    sleepMs(m_options.delayMs);
    if (m_options.badCrc)
        reply.back() ^= 0xFF; // any change to the CRC's high byte makes it fail

    if (m_options.noise > 0) {
        std::vector<std::uint8_t> noise(m_options.noise);
        for (auto &b : noise)
            b = static_cast<std::uint8_t>(m_random() & 0xFF);
        if (!put(noise.data(), noise.size()))
            return false;
    }

    // Near-equal pieces, the longer ones first; never an empty piece.
    const std::size_t pieces = std::min<std::size_t>(m_options.split, reply.size());
    // Eight bytes in three pieces give base 2 and extra 2, so the lengths are 3, 3 and 2.
    const std::size_t base = reply.size() / pieces;
    const std::size_t extra = reply.size() % pieces;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces && !m_stop; ++i) {
        const std::size_t len = base + (i < extra ? 1 : 0);
        if (!put(reply.data() + at, len))
            return false;
        at += len;
        if (i + 1 < pieces)
            sleepMs(m_options.splitGapMs);
    }
    // A stop request also ends here with true; false means that a write failed.
    return true;
}

bool ReplySender::put(const std::uint8_t *data, std::size_t len)
{
    if (!m_options.pace)
        return m_line.write(data, len);
    // One byte per character time (start, 8 data, stop bits), against an
    // absolute clock so the total matches the line speed.
    const long long byteNs = 10LL * 1000000000LL / m_line.baud();
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::size_t i = 0; i < len && !m_stop; ++i) {
        if (!m_line.write(data + i, 1))
            return false;
        // Each deadline is counted from the previous one, not from now, so time spent writing does
        // not add up. At 9600 baud the step is 1041666 ns.
        next = addNanoseconds(next, byteNs);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR && !m_stop) {
        }
    }
    return true;
}

void ReplySender::sleepMs(unsigned ms) const
{
    if (ms == 0)
        return;
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until = addNanoseconds(until, static_cast<long long>(ms) * 1000000LL);
    // clock_nanosleep returns the error itself rather than setting errno. After an unrelated
    // signal the wait resumes towards the same deadline, so it does not grow longer.
    while (!m_stop && ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace zpvsim
