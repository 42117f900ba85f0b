#pragma once
#include "codec/request_frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zpvsim {

// Collects received bytes into eight-byte requests. Every request the
// controller serves is eight bytes, so the CRC alone finds frame boundaries:
// eight bytes with a good CRC are a request; otherwise the first byte is noise
// (or a bad frame's start) and is dropped, which resynchronises on the next
// good frame.
class FrameBuffer {
public:
    void append(const std::uint8_t *data, std::size_t len);

    // The next good request, or empty when fewer than eight bytes remain
    // without one.
    std::optional<zpv::Frame> next();

    // Drops a partial frame (after a silence on the line).
    void clear() { m_bytes.clear(); }
    bool empty() const { return m_bytes.empty(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace zpvsim
