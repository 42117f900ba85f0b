#include "records/raw_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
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

#ifdef _WIN32
namespace {

// errno for what a Windows call left in GetLastError.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

// The file's identity as Windows keeps it: the volume's serial number and
// the file's index on it stand for device and inode; a file deleted while
// open keeps its name until the last handle closes, so its pending delete
// counts as no link left.
RawFile::Identity identityOfHandle(HANDLE h)
{
    RawFile::Identity id;
    if (h == INVALID_HANDLE_VALUE)
        return id;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        id.known = true; // a device (NUL, a COM port) or a pipe
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(h, &info)) {
        errno = errnoOf(GetLastError());
        return id;
    }
    id.known = true;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.links = info.nNumberOfLinks;
    id.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    id.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
    FILE_STANDARD_INFO standard {};
    if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        id.links = 0;
    return id;
}

} // namespace
#endif

bool RawFile::open(const std::filesystem::path &path, Mode mode)
{
    close();
#ifdef _WIN32
    // Others may still read, write, rename and delete the file while it is
    // open, as on Linux: a recording notices what became of its file.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, mode == Mode::Append ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return false;
    }
    m_fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY | (mode == Mode::Append ? _O_APPEND : 0));
    if (m_fd < 0) {
        const int err = errno;
        CloseHandle(h);
        errno = err;
    }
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
    return _chsize_s(m_fd, static_cast<long long>(size)) == 0;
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

#ifndef _WIN32
namespace {

RawFile::Identity identityFrom(const struct stat &st)
{
    RawFile::Identity id;
    id.known = true;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.links = std::uint64_t(st.st_nlink);
    id.size = std::uint64_t(st.st_size);
    id.regular = S_ISREG(st.st_mode);
    id.mode = unsigned(st.st_mode) & 07777u;
    return id;
}

} // namespace
#endif

RawFile::Identity RawFile::identity() const
{
#ifdef _WIN32
    if (m_fd < 0)
        return {};
    return identityOfHandle(HANDLE(_get_osfhandle(m_fd)));
#else
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return identityFrom(st);
#endif
}

RawFile::Identity RawFile::identityOf(const std::filesystem::path &path)
{
#ifdef _WIN32
    // Opened for its attributes only, sharing everything: nobody else's
    // open or delete is disturbed.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return {};
    }
    const Identity id = identityOfHandle(h);
    CloseHandle(h);
    return id;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return identityFrom(st);
#endif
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
#elif defined(_WIN32)
    if (m_fd < 0)
        return {};
    wchar_t buf[4096];
    const DWORD n = GetFinalPathNameByHandleW(HANDLE(_get_osfhandle(m_fd)), buf, DWORD(std::size(buf)),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= std::size(buf))
        return {};
    std::wstring path(buf, n);
    // The long-path form's marks: "\\?\C:\..." and "\\?\UNC\server\...".
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path.replace(0, 8, L"\\\\");
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    // In the system's code page, as file names are given back elsewhere.
    const int size = WideCharToMultiByte(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size > 0 ? size : 0), '\0');
    if (size <= 0 || WideCharToMultiByte(CP_ACP, 0, path.data(), int(path.size()), out.data(), size, nullptr, nullptr) != size)
        return {};
    // Only a name that leads to this very file (Wine gives the name it was
    // opened under, wherever the file went since).
    const Identity open = identity(), named = identityOf(std::filesystem::path(path));
    if (!open.known || !named.known || open.device != named.device || open.inode != named.inode)
        return {};
    return out;
#else
    return {};
#endif
}

std::string systemText(int err) { return err ? std::strerror(err) : std::string(); }

} // namespace zpv::rec
