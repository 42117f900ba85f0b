// The serial control's receive side under any sequence of line chunks and
// caller actions, checked against a model of what it must do.
//
// Byte 0 sets the cap: 1..255 bytes, or with 0 the control's own 64 KiB (the
// logic does not depend on the size, and a small cap is reached and passed
// within a few operations at a fraction of the cost). The rest is a list of
// operations, one byte of opcode each and its operands after it:
//   0 n      a chunk of n (0..255) bytes arrives
//   1 lo hi  a chunk of lo + 256 hi bytes arrives (floods reach the cap)
//   2 lo hi  the threshold is set
//   3 lo hi  Input with InputLen lo + 256 hi (0: everything)
//   4        the waiting bytes are discarded
//   5        the event loop delivers what is due
//   6        the port closes (the session ends)
// Chunk bytes are the next bytes of a stream without short repeats, so that a
// byte taken out of order, twice or not at all shows as a mismatch against the
// model's copy.
#include "serial/receive_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "receive buffer: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// What the buffer must do, written from its documented behaviour.
struct Model {
    std::string bytes;
    std::size_t threshold = 0;
    bool flooding = false;           // bytes dropped, none taken or cleared since
    bool overflowUnreported = false; // an overflow began since the last overflow event
    bool newSinceReceive = false;    // bytes stored or threshold set since the last receive event
};

// The bytes of the line: byte n of the stream is line()[n % kPeriod]. The
// period is longer than the buffer, so a byte repeated or skipped anywhere in
// it changes what the model expects; the table carries one chunk past the
// period so that every chunk is one contiguous piece of it.
constexpr std::size_t kPeriod = 2 * ReceiveBuffer::kCap;
constexpr std::size_t kLongestChunk = 0xFFFF;

const char *line()
{
    static const std::string table = [] {
        std::string t(kPeriod + kLongestChunk, '\0');
        for (std::size_t n = 0; n < t.size(); ++n)
            t[n] = char(std::uint32_t(n % kPeriod) * 2654435761u >> 24);
        return t;
    }();
    return table.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t cap = data[0] == 0 ? ReceiveBuffer::kCap : data[0];
    ReceiveBuffer rx(cap);
    Model m;
    std::size_t sent = 0; // bytes of the line so far
    std::size_t i = 1;
    auto operand8 = [&]() -> std::size_t { return i < size ? data[i++] : 0; };
    auto operand16 = [&]() -> std::size_t {
        const std::size_t lo = operand8();
        return lo | operand8() << 8;
    };

    while (i < size) {
        const int op = data[i++] % 7;
        switch (op) {
        case 0:
        case 1: {
            const std::size_t n = op == 0 ? operand8() : operand16();
            const char *chunk = line() + sent % kPeriod;
            sent += n;
            rx.append(chunk, n);
            const std::size_t kept = std::min(n, cap - m.bytes.size());
            m.bytes.append(chunk, kept);
            if (kept < n) {
                if (!m.flooding)
                    m.overflowUnreported = true;
                m.flooding = true;
            }
            if (kept > 0)
                m.newSinceReceive = true;
            break;
        }
        case 2: {
            const std::size_t n = operand16();
            rx.setThreshold(n);
            m.threshold = n;
            m.newSinceReceive = true;
            check(rx.threshold() == n, "threshold not kept");
            break;
        }
        case 3: {
            const std::size_t n = operand16();
            const std::string out = rx.take(n);
            const std::size_t expected = n == 0 ? m.bytes.size() : std::min(n, m.bytes.size());
            check(out.size() == expected, "take returned the wrong number of bytes");
            check(m.bytes.compare(0, expected, out) == 0, "bytes out of order, repeated or lost");
            m.bytes.erase(0, expected);
            if (expected > 0)
                m.flooding = false;
            break;
        }
        case 4:
            rx.clear();
            m.bytes.clear();
            m.flooding = false;
            break;
        case 5: {
            const bool due = rx.due();
            const ReceiveBuffer::Event ev = rx.nextEvent();
            check(due == (ev != ReceiveBuffer::Event::None), "due() disagrees with nextEvent()");
            // A pending overflow goes first; notifications of one kind
            // coalesce until delivered, so several overflows between two
            // deliveries make one event.
            if (m.overflowUnreported) {
                check(ev == ReceiveBuffer::Event::Overflow, "overflow not reported");
                m.overflowUnreported = false;
            } else if (m.newSinceReceive && m.threshold > 0 && m.bytes.size() >= m.threshold) {
                check(ev == ReceiveBuffer::Event::Receive, "receive not reported");
                m.newSinceReceive = false;
            } else {
                check(ev != ReceiveBuffer::Event::Overflow, "overflow reported without a new overflow");
                check(ev != ReceiveBuffer::Event::Receive, "receive reported without new bytes or threshold");
            }
            break;
        }
        case 6:
            rx.reset();
            m.bytes.clear();
            m.flooding = m.overflowUnreported = m.newSinceReceive = false;
            check(rx.threshold() == m.threshold, "closing changed the threshold");
            check(!rx.due(), "something due after the session ended");
            break;
        }
        check(rx.size() <= cap, "buffer grew past the cap");
        check(rx.size() == m.bytes.size(), "buffer size differs from the bytes stored");
    }
    // Whatever is left comes out whole.
    check(rx.take(0) == m.bytes, "remaining bytes differ");
    return 0;
}
