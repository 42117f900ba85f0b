#pragma once
#include <cstdint>
#include <vector>

namespace zpvsim {

// What a UART set to `toolBaud` delivers of a reply sent at `lineBaud`:
// framing garbage, as many bytes when the reader is faster, fewer when it is
// slower, never the frame itself. Empty for an empty reply.
std::vector<std::uint8_t> wrongSpeedBytes(const std::vector<std::uint8_t> &reply, unsigned lineBaud,
                                          unsigned toolBaud);

} // namespace zpvsim
