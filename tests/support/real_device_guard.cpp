// Linked into every test program: an open of one of the machine's own serial
// devices (an on-board UART, a USB or ACM adapter) stops the test before the
// device is touched. A bench PC may have a controller on that line, and even
// probing a port toggles its control lines. Tests use their own
// pseudo-terminals, or paths that cannot exist.
// The wrappers below are the functions themselves, never fortified ones.
#undef _FORTIFY_SOURCE
#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

// Device names of serial hardware on Linux; ptys (/dev/pts/N) are not among them.
bool isRealSerialDevice(const char *path)
{
    static const char *const kPrefixes[] = {"/dev/ttyS",   "/dev/ttyUSB", "/dev/ttyACM",  "/dev/ttyAMA",
                                            "/dev/ttyTHS", "/dev/ttymxc", "/dev/rfcomm"};
    for (const char *prefix : kPrefixes) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(path, prefix, n) == 0 && path[n] >= '0' && path[n] <= '9')
            return true;
    }
    return false;
}

// The path an open would reach, links followed as far as they go (a link
// to a device that is not there still names it).
QByteArray reachedPath(int dirfd, const char *path)
{
    QByteArray full;
    if (path[0] == '/') {
        full = path;
    } else if (dirfd != AT_FDCWD) {
        char dir[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(dirfd);
        const ssize_t n = ::readlink(link.constData(), dir, sizeof dir - 1);
        if (n <= 0)
            return {};
        full = QByteArray(dir, int(n)) + '/' + path;
    } else {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        full = QByteArray(cwd) + '/' + path;
    }
    char buf[PATH_MAX];
    for (int hops = 0; hops < 16; ++hops) {
        if (::realpath(full.constData(), buf))
            return buf;
        const ssize_t n = ::readlink(full.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            return full;
        const QByteArray target(buf, int(n));
        full = target.startsWith('/') ? target : full.left(full.lastIndexOf('/') + 1) + target;
    }
    return full;
}

void refuseRealDevice(int dirfd, const char *path, int flags)
{
    if (!path || (flags & O_PATH))
        return; // O_PATH reaches no driver
    const QByteArray reached = reachedPath(dirfd, path);
    if (!reached.isEmpty() && isRealSerialDevice(reached.constData()))
        qFatal("A test opened the machine's serial device %s (%s): map its ports to its own "
               "pseudo-terminals or to a path that cannot exist",
               reached.constData(), path);
}

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

// Qt and glibc reach the system through these names; each one is checked,
// then handed to the real function.
extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    refuseRealDevice(AT_FDCWD, path, flags);
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    refuseRealDevice(AT_FDCWD, path, flags);
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    refuseRealDevice(dirfd, path, flags);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    refuseRealDevice(dirfd, path, flags);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    return real(dirfd, path, flags, mode);
}

// The names fortified builds of Qt call.
int __open_2(const char *path, int flags)
{
    refuseRealDevice(AT_FDCWD, path, flags);
    static const auto real = next<int (*)(const char *, int)>("__open_2");
    return real(path, flags);
}

int __open64_2(const char *path, int flags)
{
    refuseRealDevice(AT_FDCWD, path, flags);
    static const auto real = next<int (*)(const char *, int)>("__open64_2");
    return real(path, flags);
}

} // extern "C"
