#include "serial/comm_control.h"

#include "codec/line_format.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

CommControl::CommControl(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &CommControl::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CommControl::onError);
}

CommControl::~CommControl()
{
    closePort();
}

bool CommControl::setCommPort(std::int16_t n)
{
    if (m_port.isOpen()) {
        m_lastError = QStringLiteral("the port number cannot change while the port is open");
        return false;
    }
    if (n < 1) {
        m_lastError = QStringLiteral("invalid port number");
        return false;
    }
    m_commPort = n;
    return true;
}

bool CommControl::parseSettings(const QString &text, LineSettings *out)
{
    const auto f = zpv::parseLineFormat(text.toStdString());
    if (!f)
        return false;
    out->baud = f->rate;
    out->parity = f->parity == zpv::Parity::Even ? QSerialPort::EvenParity
        : f->parity == zpv::Parity::Odd          ? QSerialPort::OddParity
                                                 : QSerialPort::NoParity;
    out->dataBits = f->dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8;
    out->stopBits = f->stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return true;
}

bool CommControl::applyLine(const LineSettings &s)
{
    return m_port.setBaudRate(s.baud) && m_port.setParity(s.parity) && m_port.setDataBits(s.dataBits)
        && m_port.setStopBits(s.stopBits);
}

bool CommControl::setSettings(const QString &text)
{
    LineSettings s;
    if (!parseSettings(text, &s)) {
        m_lastError = QStringLiteral("invalid settings text: %1").arg(text);
        return false;
    }
    if (m_port.isOpen() && !applyLine(s)) {
        // Put the line back as it was rather than leave it half changed.
        m_lastError = m_port.errorString();
        applyLine(m_line);
        return false;
    }
    m_line = s;
    m_settingsText = text;
    return true;
}

bool CommControl::PortOpen() const { return m_port.isOpen(); }

bool CommControl::lockDevice(const QString &device)
{
#ifdef Q_OS_UNIX
    // QSerialPort guards a device with the tty's exclusive mode, which root
    // passes, and with a lock file named after the path text, which another
    // name for the same device (a symbolic link, "/dev//pts/3") passes too.
    // An flock lives on the device node itself, whatever it is called.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_attempt.nodeErrno = errno;
        m_attempt.systemText = QString::fromLocal8Bit(std::strerror(errno));
        m_lastError = QStringLiteral("%1: %2").arg(device, m_attempt.systemText);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        m_attempt.lockHeld = true;
        m_attempt.systemText = QString::fromLocal8Bit(std::strerror(EWOULDBLOCK));
        m_lastError = QStringLiteral("%1 is in use by another program").arg(device);
        return false;
    }
    // Any other flock failure (a file system without locks) leaves only
    // QSerialPort's own guards, as before.
    m_lockFd = fd;
#else
    Q_UNUSED(device);
#endif
    return true;
}

void CommControl::closePort()
{
    if (m_port.isOpen())
        m_port.close();
#ifdef Q_OS_UNIX
    if (m_lockFd >= 0)
        ::close(m_lockFd);
#endif
    m_lockFd = -1;
    // The bytes of a session, and what was still due about them, end with it.
    m_received.reset();
}

bool CommControl::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    if (m_port.isOpen()) {
        m_lastError = QStringLiteral("the port is already open");
        return false;
    }
    const QString device = m_resolver ? m_resolver(m_commPort) : QString();
    m_attempt = OpenAttempt();
    m_attempt.device = device;
    m_lossReason = DeviceLoss();
    if (device.isEmpty()) {
        m_lastError = QStringLiteral("no device is named for port %1").arg(m_commPort);
        m_attempt.systemText = m_lastError;
        return false;
    }
    if (!lockDevice(device))
        return false;
    m_port.setPortName(device);
    applyLine(m_line); // on a closed port these only record what open applies
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Read and write on every system: opened for writing only, QSerialPort
    // leaves a real UART's receiver (CREAD) off.
    if (!m_port.open(QIODevice::ReadWrite)) {
#ifdef Q_OS_UNIX
        m_attempt.portErrno = errno;
#endif
        m_attempt.portError = m_port.error();
        m_attempt.systemText = m_port.errorString();
        m_lastError = m_port.errorString();
        closePort();
        return false;
    }
    // Settings and the receive arming survive the close; the bytes of the last
    // session do not (closePort dropped ours, this drops the driver's).
    m_port.clear();
    return true;
}

bool CommControl::setInputMode(int mode)
{
    m_inputMode = mode;
    return true;
}

bool CommControl::setInputLen(int n)
{
    if (n < 0)
        return false;
    m_inputLen = n;
    return true;
}

bool CommControl::setInBufferCount(int n)
{
    if (n != 0)
        return false;
    m_received.clear();
    return true;
}

bool CommControl::setOutBufferCount(int n)
{
    if (n != 0)
        return false;
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
    return true;
}

int CommControl::OutBufferCount() const { return int(m_port.bytesToWrite()); }

bool CommControl::setRThreshold(int n)
{
    if (n < 0)
        return false;
    m_received.setThreshold(std::size_t(n));
    // Bytes already waiting may meet the new threshold; tell the caller later,
    // from the event loop, never from inside this set.
    scheduleDelivery();
    return true;
}

bool CommControl::setSThreshold(int n)
{
    if (n < 0)
        return false;
    m_sThreshold = n;
    return true;
}

QByteArray CommControl::Input()
{
    const std::size_t n = m_received.takeCount(std::size_t(m_inputLen));
    QByteArray block(qsizetype(n), Qt::Uninitialized);
    m_received.takeInto(block.data(), std::size_t(m_inputLen));
    static const QMetaMethod taken = QMetaMethod::fromSignal(&CommControl::blockTaken);
    if (isSignalConnected(taken))
        emit blockTaken(block);
    return block;
}

bool CommControl::Output(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        m_lastError = QStringLiteral("the port is closed");
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        m_lastError = m_port.errorString();
        return false;
    }
    // QSerialPort only queues the bytes until the next turn of the event
    // loop; hand them to the driver now, without blocking, so a request
    // leaves when it is sent. What the driver cannot take still goes later.
    m_port.flush();
    static const QMetaMethod sent = QMetaMethod::fromSignal(&CommControl::bytesSent);
    if (isSignalConnected(sent))
        emit bytesSent(bytes);
    return true;
}

void CommControl::onReadyRead()
{
    // Exactly what is there: readAll would hand over QSerialPort's whole
    // read block (tens of KiB for a 31-byte reply), which it then makes anew
    // for the next read.
    QByteArray chunk(qsizetype(m_port.bytesAvailable()), Qt::Uninitialized);
    chunk.resize(qsizetype(std::max<qint64>(0, m_port.read(chunk.data(), chunk.size()))));
    emit bytesArrived(chunk);
    m_received.append(chunk.constData(), std::size_t(chunk.size()));
    // Already a turn of the event loop: what this chunk makes due goes out
    // now, not one more turn later; anything already queued keeps its place.
    if (!m_deliveryQueued && m_received.due())
        deliver();
    else
        scheduleDelivery();
}

void CommControl::onError(QSerialPort::SerialPortError error)
{
    // A vanished device keeps reporting read errors while the port stays
    // "open"; close it so nothing spins, and say so once.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError
         || error == QSerialPort::WriteError)
        && m_port.isOpen()) {
        m_lastError = m_port.errorString();
        loseDevice();
    }
}

void CommControl::loseDevice()
{
    // A hang-up leaves the node in place; an unplugged adapter takes it away.
    m_lossReason = {m_attempt.device, !QFileInfo::exists(m_attempt.device)};
    closePort();
    m_pendingLost = true;
    scheduleDelivery();
}

void CommControl::scheduleDelivery()
{
    if (m_deliveryQueued)
        return;
    if (!m_pendingLost && !m_received.due())
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(this, &CommControl::deliver, Qt::QueuedConnection);
}

void CommControl::deliver()
{
    m_deliveryQueued = false;
    // Conditions are looked at afresh: a receive reset in between may have
    // emptied the buffer or disarmed the threshold.
    int code = EvNone;
    if (m_pendingLost) {
        m_pendingLost = false;
        code = EvDeviceLost;
    } else {
        switch (m_received.nextEvent()) {
        case ReceiveBuffer::Event::Overflow:
            code = EvRxOver;
            break;
        case ReceiveBuffer::Event::Receive:
            code = EvReceive;
            break;
        case ReceiveBuffer::Event::None:
            break;
        }
    }
    if (code == EvNone)
        return;
    m_commEvent = code;
    emit OnComm();
    // Whatever is still due goes out on a later turn of the event loop.
    scheduleDelivery();
}
