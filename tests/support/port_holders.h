#pragma once
// The port lookup fed from a table, and another program holding a device the
// way this tool does, with an exclusive flock.
#include "support/table_lister.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

// Whether some descriptor holds the device's exclusive lock.
inline bool lockedElsewhere(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Starts flock(1) holding `device` as a process named sleep (flock does not
// fork, so the lock and its holder are one process), ended with us however
// we end. False when flock or sleep is not installed.
inline bool startHolder(QProcess &holder, const QString &device)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (flock.isEmpty() || sleep.isEmpty())
        return false;
    holder.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    holder.start(flock, {QStringLiteral("--no-fork"), QStringLiteral("-x"), device, sleep, QStringLiteral("600")});
    return holder.waitForStarted();
}

// The holder has the lock and has become sleep (flock locks before it execs).
inline bool holderReady(const QProcess &holder, const QString &device)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(holder.processId()));
    return lockedElsewhere(device) && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
}
