#include "sim/line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zpvsim {

namespace {

constexpr int kWriteStallMs = 2000; // a reader that takes nothing this long has gone

speed_t speedFor(unsigned baud)
{
    switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B9600;
    }
}

std::string lastError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

Line::Line(int fd, bool pseudoTerminal, unsigned baud)
    : m_fd(fd), m_pseudoTerminal(pseudoTerminal), m_baud(baud)
{
}

Line::~Line()
{
    ::close(m_fd);
}

std::unique_ptr<Line> Line::openPseudoTerminal(unsigned baud, std::string &slavePath,
                                               std::string &error)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = lastError("posix_openpt");
        return nullptr;
    }
    std::unique_ptr<Line> line(new Line(fd, true, baud));
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = lastError("grantpt/unlockpt");
        return nullptr;
    }
    const char *name = ::ptsname(fd);
    if (!name) {
        error = lastError("ptsname");
        return nullptr;
    }
    slavePath = name;

    // A new pty echoes and rewrites bytes (CR/LF, ^C...). On Linux the termios
    // set through the master are the slave's, and the master's own side
    // starts raw; setting raw here through the master covers both ends
    // without opening the slave, which would fake a first open and close.
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = lastError("tcgetattr");
        return nullptr;
    }
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, speedFor(baud));
    ::cfsetospeed(&t, speedFor(baud));
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = lastError("tcsetattr");
        return nullptr;
    }
    return line;
}

int Line::openRaw(const std::string &path, unsigned baud, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = lastError(path.c_str());
        return -1;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = lastError((path + " is not a terminal").c_str());
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&t);
    // CLOCAL: no carrier on a bench line, and its absence must not hang up.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    ::cfsetispeed(&t, speedFor(baud));
    ::cfsetospeed(&t, speedFor(baud));
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = lastError("tcsetattr");
        ::close(fd);
        return -1;
    }
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

std::unique_ptr<Line> Line::openDevice(const std::string &path, unsigned baud, std::string &error)
{
    const int fd = openRaw(path, baud, error);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Line> line(new Line(fd, false, baud));
    line->m_path = path;
    return line;
}

bool Line::reopen(std::string &error)
{
    if (m_pseudoTerminal)
        return true; // a master outlives any close of the other end
    const int fd = openRaw(m_path, m_baud, error);
    if (fd < 0)
        return false;
    ::close(m_fd);
    m_fd = fd;
    return true;
}

Line::Wait Line::wait(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0)
        return errno == EINTR ? Wait::Interrupted : Wait::Failed;
    if (r == 0)
        return Wait::Timeout;
    // Waiting bytes first: a peer may write a request and close at once.
    if (p.revents & POLLIN)
        return Wait::Readable;
    if (p.revents & POLLHUP)
        return Wait::PeerClosed;
    return Wait::Failed;
}

long Line::readSome(std::uint8_t *buffer, std::size_t size)
{
    const ssize_t n = ::read(m_fd, buffer, size);
    // A tty with nothing waiting reads EAGAIN here; 0 is the end of the line:
    // it hung up, and polls readable from now on.
    if (n == 0 && size > 0)
        return kClosed;
    if (n >= 0)
        return static_cast<long>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    // A pty master reads EIO once the last holder of the slave has closed it.
    if (errno == EIO && m_pseudoTerminal)
        return kClosed;
    return -1;
}

bool Line::write(const std::uint8_t *data, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(m_fd, data + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, kWriteStallMs) <= 0 || !(p.revents & POLLOUT))
            return false;
    }
    return true;
}

void Line::drain()
{
    ::tcdrain(m_fd);
}

void Line::dropPendingOutput()
{
    ::tcflush(m_fd, TCOFLUSH);
}

bool Line::setBaud(unsigned baud)
{
    m_baud = baud;
    // A pty has no speed of its own, and its termios are the tool's: leave
    // them alone. The new rate still paces the writes and the silence timing.
    if (m_pseudoTerminal)
        return true;
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return false;
    ::cfsetispeed(&t, speedFor(baud));
    ::cfsetospeed(&t, speedFor(baud));
    return ::tcsetattr(m_fd, TCSADRAIN, &t) == 0;
}

} // namespace zpvsim
