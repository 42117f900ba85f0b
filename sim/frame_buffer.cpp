/*
 * Queues received bytes and slides an eight-byte window over them until the CRC matches; one
 * append may complete several requests, so callers repeat next until it returns empty.
 */
#include "sim/frame_buffer.h"

#include "codec/crc16.h"

#include <algorithm>
#include <array>

namespace zpvsim {

void FrameBuffer::append(const std::uint8_t *data, std::size_t len)
{
    m_bytes.insert(m_bytes.end(), data, data + len);
}

std::optional<zpv::Frame> FrameBuffer::next()
{
    constexpr std::size_t kLen = std::tuple_size<zpv::Frame>::value;
    std::size_t skip = 0;
    std::optional<zpv::Frame> found;
    for (; skip + kLen <= m_bytes.size(); ++skip) {
        const std::uint8_t *p = m_bytes.data() + skip;
        const std::uint16_t crc = zpv::crc16Modbus(p, kLen - 2);
        if (p[6] == (crc & 0xFF) && p[7] == (crc >> 8)) {
            found.emplace();
            std::copy(p, p + kLen, found->begin());
            break;
        }
    }
    // One erase for all the dropped bytes (and the frame), however many.
    const std::size_t consumed = skip + (found ? kLen : 0);
    // Of ten bytes with a request at offset 1, nine go; without a match three go and seven wait
    // for more.
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(consumed));
    return found;
}

} // namespace zpvsim
