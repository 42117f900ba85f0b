#pragma once
// A pseudo-terminal pair standing in for a serial device, the one line every
// test and bench plays: the program under test opens the slave (through
// ZPV4120_COM<n>, or by its path), the test plays the controller on the master.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include "waits.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    // Closed: nobody holds the slave until the program opens it, as with an
    // unused adapter; its line is raw. Held: the test keeps it open too, to
    // read the line settings and the input queue the program's descriptor
    // shares; its line starts cooked, as the system makes it, so that the
    // program has to make it raw itself.
    enum class Slave { Closed, Held };

    explicit PtyPair(Slave slave = Slave::Closed)
    {
        int fd = -1;
        char name[256] = {};
        if (openpty(&m_master, &fd, name, nullptr, nullptr) != 0) {
            m_master = -1;
            return;
        }
        m_path = QString::fromLocal8Bit(name);
        // A raw master: what the test writes is what the program must see.
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        if (slave == Slave::Held) {
            m_slave = fd;
        } else {
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
            ::close(fd);
        }
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Never handed down to a child (the simulator, the program): a copy
        // there would keep the line up after the test closes its end.
        fcntl(m_master, F_SETFD, FD_CLOEXEC);
        if (m_slave >= 0)
            fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    }
    // A pair that is port n for as long as it lives.
    PtyPair(int port, Slave slave) : PtyPair(slave)
    {
        m_ownPort = port;
        mapPort(port);
    }
    ~PtyPair()
    {
        if (m_ownPort > 0)
            qunsetenv(envName(m_ownPort).constData());
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    static QByteArray envName(int port) { return "ZPV4120_COM" + QByteArray::number(port); }

    bool ok() const { return m_master >= 0 && !m_path.isEmpty(); }
    QString path() const { return m_path; }
    int master() const { return m_master; }

    // Makes port n of the window open this pair's slave.
    void mapPort(int n) const { qputenv(envName(n).constData(), m_path.toLocal8Bit()); }

    // The controller's end goes away: the device vanishes under the program.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // With the slave held: the line settings every descriptor of it shares...
    termios line() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }
    void setLine(const termios &t) const { ::tcsetattr(m_slave, TCSANOW, &t); }
    speed_t speed() const
    {
        const termios t = line();
        return ::cfgetospeed(&t);
    }
    // ...and the bytes sent that the program has not read yet.
    int unread() const
    {
        int n = 0;
        return ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : -1;
    }

    // Writes every byte, running the event loop whenever the pty is full so
    // that the program can drain it.
    bool write(const QByteArray &bytes) const
    {
        QElapsedTimer timer;
        timer.start();
        qsizetype done = 0;
        while (done < bytes.size() && timer.elapsed() < kHangMs) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QTest::qWait(5);
        }
        return done == bytes.size();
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

    // Waits until `n` bytes have arrived or `ms` pass, processing Qt events
    // meanwhile so that the program's buffered writes go out.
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
    int m_slave = -1;
    int m_ownPort = 0;
    QString m_path;
};

inline QByteArray hexBytes(const char *hex) { return QByteArray::fromHex(QByteArray(hex)); }
