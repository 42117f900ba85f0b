#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zpv::find {

// What came back for one try.
enum class Verdict {
    Silence,    // nothing at all
    Whole,      // a CRC-right reply to a register read
    Exception,  // a CRC-right exception reply
    Collision,  // shaped like a read reply but CRC-broken: several answered at once
    Garbled,    // bytes that are no frame (wrong line speed, noise, a cut reply)
};

struct ReplyCheck {
    Verdict verdict = Verdict::Silence;
    int station = -1;                   // byte 0 of a Whole or Exception reply
    std::vector<std::uint16_t> values;  // the registers of a Whole reply
    int exceptionCode = 0;
};

// The length of the read reply (function 3) or exception reply these bytes
// start, once enough of it is there to tell; 0 while it cannot be told or
// they start no such frame.
std::size_t wholeReplyLength(const std::uint8_t *bytes, std::size_t len);

// The verdict on everything that came back for one read request.
ReplyCheck judgeReply(const std::uint8_t *bytes, std::size_t len);

} // namespace zpv::find
