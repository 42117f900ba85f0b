#pragma once
// A small file system of its own for one test (a tmpfs mounted on a
// temporary folder), so that a full disk is a real one and fills in a
// moment. Mounting needs root (or CAP_SYS_ADMIN): without it, mounted() is
// false and reason() says why, for the test to skip with.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

class SmallTmpfs {
public:
    explicit SmallTmpfs(const char *size = "64k")
    {
#ifdef __linux__
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("cannot mount a tmpfs here (%1): run as root to test a full disk")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
#else
        (void)size;
        m_reason = QStringLiteral("a small file system is mounted on Linux only");
#endif
    }
    ~SmallTmpfs()
    {
#ifdef __linux__
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The names in it, the filler left out.
    QStringList names() const
    {
        QStringList all = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        all.removeAll(QString::fromLatin1(kFiller));
        return all;
    }

    // Takes all the room there is, then gives back `leaveBytes` (whole pages):
    // the next writes beyond that fail with "no space".
    bool fill(qint64 leaveBytes = 0)
    {
#ifdef __linux__
        const QByteArray path = QFile::encodeName(filePath(QString::fromLatin1(kFiller)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'x');
        while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const bool ok = full && ::ftruncate(fd, size > leaveBytes ? size - leaveBytes : 0) == 0;
        ::close(fd);
        return ok;
#else
        (void)leaveBytes;
        return false;
#endif
    }
    // Gives all the room back.
    void empty() { QFile::remove(filePath(QString::fromLatin1(kFiller))); }

private:
    static constexpr const char *kFiller = "filler";
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
