#pragma once
// What the targets share: a reader taking numbers and pieces off the input,
// and a check that aborts (so libFuzzer keeps the input) with what broke.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

[[noreturn]] inline void fail(const char *target, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint16_t word() { return std::uint16_t(byte() | (byte() << 8)); }
    // Up to `most` bytes, as many as are left.
    std::string bytes(std::size_t most)
    {
        const std::size_t n = std::min(most, m_size - std::min(m_at, m_size));
        std::string s(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += n;
        return s;
    }
    // A length byte and up to that many bytes after it, as many as are left
    // (none at the end); the bytes stay in the input.
    struct Span {
        const std::uint8_t *data;
        std::size_t size;
    };
    Span counted()
    {
        const std::size_t asked = byte();
        const std::size_t n = std::min(asked, m_size - std::min(m_at, m_size));
        const Span s{m_data + std::min(m_at, m_size), n};
        m_at += n;
        return s;
    }
    // Up to the next zero byte (or the end).
    std::string piece()
    {
        std::string s;
        while (m_at < m_size && m_data[m_at] != 0)
            s += char(m_data[m_at++]);
        ++m_at;
        return s;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace fuzzsupport
