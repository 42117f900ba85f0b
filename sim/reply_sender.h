#pragma once
#include "sim/line.h"
#include "sim/options.h"

#include <csignal>
#include <cstdint>
#include <random>
#include <vector>

namespace zpvsim {

// Puts a reply on the line the way the tester asked: after a delay, behind
// noise, in pieces, at line speed, or with a broken CRC. Every wait ends
// early once a stop is requested.
class ReplySender {
public:
    ReplySender(Line &line, const Options &options, const volatile std::sig_atomic_t &stop);

    // false when the line would not take the bytes.
    bool send(std::vector<std::uint8_t> reply);

private:
    bool put(const std::uint8_t *data, std::size_t len);
    void sleepMs(unsigned ms) const;

    Line &m_line;
    const Options &m_options;
    const volatile std::sig_atomic_t &m_stop;
    std::minstd_rand m_random;
};

} // namespace zpvsim
