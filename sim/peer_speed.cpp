#include "sim/line.h"

#include <termios.h>

namespace zpvsim {

namespace {

unsigned baudOf(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace

unsigned Line::peerBaud() const
{
    // The two ends of a pseudo-terminal share one set of termios: what the
    // tool set on its end is read here. A real device has no other end to ask.
    if (!m_pseudoTerminal)
        return 0;
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return 0;
    return baudOf(::cfgetospeed(&t));
}

} // namespace zpvsim
