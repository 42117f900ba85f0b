#include "sim/wrong_speed.h"

#include <algorithm>

namespace zpvsim {

std::vector<std::uint8_t> wrongSpeedBytes(const std::vector<std::uint8_t> &reply, unsigned lineBaud,
                                          unsigned toolBaud)
{
    if (reply.empty() || lineBaud == 0)
        return {};
    // A faster reader sees each bit stretched over several of its own: a start
    // bit read as a run of zero bits, the stop bits as ones.
    const std::size_t count = std::clamp<std::size_t>(reply.size() * toolBaud / lineBaud, 1, 3 * reply.size());
    std::vector<std::uint8_t> out(count);
    const bool faster = toolBaud > lineBaud;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = reply[i % reply.size()];
        out[i] = faster ? std::uint8_t(b & 0x01 ? 0x80 : 0x00) : std::uint8_t(0xF0 | (b >> 4));
    }
    return out;
}

} // namespace zpvsim
