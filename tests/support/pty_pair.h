#pragma once
// A pseudo-terminal pair standing in for a serial device: the window opens the
// slave through ZPV4120_COM<n>, the test plays the controller on the master.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include "support/waits.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        // Nobody holds the slave until the control opens it.
        ::close(slave);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // A program the test starts must not hold the master open: closing
        // it is how the test hangs the line up.
        fcntl(m_master, F_SETFD, fcntl(m_master, F_GETFD) | FD_CLOEXEC);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0 && !m_path.isEmpty(); }
    QString path() const { return m_path; }
    int master() const { return m_master; }

    // Makes port n of the window open this pair's slave.
    void mapPort(int n) const { qputenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData(), m_path.toLocal8Bit()); }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    bool write(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Everything that arrives within `ms`, processing Qt events meanwhile.
    QByteArray readFor(int ms) const
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(5);
            out += drain();
        }
        return out;
    }

    // Waits until `n` bytes have arrived or `ms` pass.
    QByteArray readBytes(int n, int ms = kHangMs) const
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (out.size() < n && t.elapsed() < ms) {
            out += drain();
            if (out.size() < n)
                QTest::qWait(2);
        }
        return out;
    }

    QByteArray drain() const
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t got = ::read(m_master, buf, sizeof buf);
            if (got <= 0)
                break;
            out.append(buf, int(got));
        }
        return out;
    }

private:
    int m_master = -1;
    QString m_path;
};

inline QByteArray hexBytes(const char *hex) { return QByteArray::fromHex(QByteArray(hex)); }
