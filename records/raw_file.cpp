#include "records/raw_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zpv::rec {

RawFile::~RawFile() { close(); }

bool RawFile::open(const std::filesystem::path &path, Mode mode)
{
    close();
#ifdef _WIN32
    const int flags = _O_WRONLY | _O_BINARY | _O_CREAT
        | (mode == Mode::Append ? (_O_TRUNC | _O_APPEND) : _O_EXCL);
    m_fd = _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
#else
    // O_NONBLOCK changes nothing for a file on a disk.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
        | (mode == Mode::Append ? (O_TRUNC | O_APPEND) : O_EXCL);
    m_fd = ::open(path.c_str(), flags, 0666);
#endif
    return m_fd >= 0;
}

#ifndef _WIN32
namespace {

// A pipe whose reader went away answers a write with SIGPIPE, which ends the
// process unless caught: held back on this thread while writing, and taken
// off again, so the write reports EPIPE instead.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalHeld()
    {
        const int err = errno;
        sigset_t pending;
        if (!m_wasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
        errno = err;
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    sigset_t m_pipe, m_old;
    bool m_wasPending = false;
};

} // namespace
#endif

bool RawFile::writeAll(std::string_view bytes)
{
#ifndef _WIN32
    const PipeSignalHeld held;
#endif
    std::size_t done = 0;
    while (done < bytes.size()) {
#ifdef _WIN32
        const int n = _write(m_fd, bytes.data() + done, unsigned(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
#else
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitWritable())
                continue;
            return false;
        }
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool RawFile::waitWritable()
{
#ifdef _WIN32
    errno = EAGAIN;
    return false;
#else
    if (!m_cancel) {
        errno = EAGAIN;
        return false;
    }
    // A tenth of a second at a time, so that a cancel is seen soon.
    while (!m_cancel->load()) {
        pollfd p{m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, 100);
        if (r > 0)
            return true; // writable, or an error the next write reports
        if (r < 0 && errno != EINTR)
            return false;
    }
    errno = ECANCELED;
    return false;
#endif
}

bool RawFile::sync()
{
#ifdef _WIN32
    return _commit(m_fd) == 0;
#else
    // A device (/dev/full, a pipe) has nothing to sync.
    return ::fsync(m_fd) == 0 || errno == EINVAL || errno == EROFS;
#endif
}

bool RawFile::truncate(std::uint64_t size)
{
#ifdef _WIN32
    return _chsize_s(m_fd, __int64(size)) == 0;
#else
    return ::ftruncate(m_fd, off_t(size)) == 0;
#endif
}

bool RawFile::setMode(unsigned mode)
{
#ifdef _WIN32
    (void)mode;
    return true;
#else
    return ::fchmod(m_fd, mode_t(mode)) == 0;
#endif
}

bool RawFile::close()
{
    if (m_fd < 0)
        return true;
#ifdef _WIN32
    const bool ok = _close(m_fd) == 0;
#else
    const bool ok = ::close(m_fd) == 0;
#endif
    m_fd = -1;
    return ok;
}

namespace {

#ifdef _WIN32
RawFile::Identity identityFrom(const struct _stat64 &st)
#else
RawFile::Identity identityFrom(const struct stat &st)
#endif
{
    RawFile::Identity id;
    id.known = true;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.links = std::uint64_t(st.st_nlink);
    id.size = std::uint64_t(st.st_size);
#ifdef _WIN32
    id.regular = (st.st_mode & _S_IFREG) != 0;
#else
    id.regular = S_ISREG(st.st_mode);
#endif
    id.mode = unsigned(st.st_mode) & 07777u;
    return id;
}

} // namespace

RawFile::Identity RawFile::identity() const
{
#ifdef _WIN32
    struct _stat64 st {};
    if (m_fd < 0 || _fstat64(m_fd, &st) != 0)
        return {};
#else
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
#endif
    return identityFrom(st);
}

RawFile::Identity RawFile::identityOf(const std::filesystem::path &path)
{
#ifdef _WIN32
    struct _stat64 st {};
    if (_wstat64(path.c_str(), &st) != 0)
        return {};
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
#endif
    return identityFrom(st);
}

bool RawFile::writable(const std::filesystem::path &path)
{
#ifdef _WIN32
    return _waccess(path.c_str(), 2) == 0;
#else
    return ::access(path.c_str(), W_OK) == 0;
#endif
}

std::string RawFile::currentPath() const
{
#ifdef __linux__
    if (m_fd < 0)
        return {};
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, std::size_t(n));
    // The kernel's mark of a file without a name any more.
    const std::string_view deleted = " (deleted)";
    if (path.size() >= deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        return {};
    return path;
#else
    return {};
#endif
}

std::string systemText(int err) { return err ? std::strerror(err) : std::string(); }

} // namespace zpv::rec
