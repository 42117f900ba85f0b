#include "sim/wrong_speed.h"

#include <algorithm>

namespace zpvsim {

std::vector<std::uint8_t> wrongSpeedBytes(const std::vector<std::uint8_t> &reply, unsigned lineBaud,
                                          unsigned toolBaud)
{
    if (reply.empty() || lineBaud == 0)
        return {};
    // A faster reader sees each bit stretched over several of its own: a start
    // bit read as a run of zero bits, a byte for each byte sent. A slower one
    // catches a start bit now and then: fewer bytes. Either way the garbage
    // lasts no longer on the line than the reply would.
    const std::size_t count =
        toolBaud > lineBaud ? reply.size() : std::max<std::size_t>(1, reply.size() * toolBaud / lineBaud);
    std::vector<std::uint8_t> out(count);
    const bool faster = toolBaud > lineBaud;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = reply[i % reply.size()];
        out[i] = faster ? std::uint8_t(b & 0x01 ? 0x80 : 0x00) : std::uint8_t(0xF0 | (b >> 4));
    }
    return out;
}

} // namespace zpvsim
