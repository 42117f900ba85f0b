#pragma once
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include "serial/open_failure.h"
#include "serial/receive_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// The serial communications control the window drives: a port number, a line
// settings text, a receive buffer of its own with a threshold notification, and
// byte-array input and output. Built on QSerialPort, which reads and writes
// the line on every system; everything runs on the thread that owns it, and
// notifications arrive through its event loop.
class CommControl : public QObject {
    Q_OBJECT
public:
    // Event codes of OnComm.
    enum Event : int {
        EvNone = 0,
        EvReceive = 2,        // RThreshold or more bytes wait
        EvRxOver = 1008,      // the receive buffer was full: bytes were dropped
        EvDeviceLost = 1012,  // the device vanished; the port has been closed
    };

    // The receive buffer never grows past this; a flood beyond it is dropped.
    static constexpr int kReceiveCap = int(ReceiveBuffer::kCap);

    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    // Port number n (1 is "COM1"); only takes effect at the next open. Refused
    // (false) while the port is open or for a number below 1.
    bool setCommPort(std::int16_t n);
    std::int16_t CommPort() const { return m_commPort; }
    // Names the device of port n at each open; the control knows no names of
    // its own, so without a resolver every open fails.
    void setDeviceResolver(std::function<QString(int)> resolver) { m_resolver = std::move(resolver); }

    // "baud,parity,data,stop", such as "9600,N,8,1". A malformed or unsupported
    // text is refused (false) and changes nothing; on an open port the new line
    // settings apply at once.
    bool setSettings(const QString &text);
    QString Settings() const { return m_settingsText; }
    qint32 baudRate() const { return m_line.baud; } // the rate of Settings

    bool PortOpen() const;
    // true opens CommPort with Settings; false closes, discarding the bytes
    // still waiting. Returns false on failure (missing device, held by another
    // program or control under any name, already open).
    bool setPortOpen(bool open);

    bool setInputMode(int mode);
    int InputMode() const { return m_inputMode; }
    // 0: Input takes every waiting byte; n > 0: at most n bytes.
    bool setInputLen(int n);
    int InputLen() const { return m_inputLen; }
    int InBufferCount() const { return int(m_received.size()); }
    // Only 0 is meaningful: discards every waiting received byte.
    bool setInBufferCount(int n);
    // Only 0 is meaningful: discards bytes waiting to go out.
    bool setOutBufferCount(int n);
    int OutBufferCount() const;
    // n > 0: notify with EvReceive once n or more bytes wait; 0: never.
    bool setRThreshold(int n);
    int RThreshold() const { return int(m_received.threshold()); }
    // Sending raises no notification here; 0 is the only value in use.
    bool setSThreshold(int n);
    int SThreshold() const { return m_sThreshold; }

    // The code of the notification in hand.
    int CommEvent() const { return m_commEvent; }
    // Takes the waiting bytes out of the buffer (all of them with InputLen 0).
    QByteArray Input();
    // Sends the bytes unchanged; false on a closed port or a refused write.
    bool Output(const QByteArray &bytes);

    QString lastError() const { return m_lastError; }
    // What the last open that failed ran into.
    const OpenAttempt &lastOpenAttempt() const { return m_attempt; }
    // The device the last open tried, opened or not.
    QString device() const { return m_attempt.device; }
    // How the device of the port went away (EvDeviceLost); empty device
    // while none has been lost since the last open.
    const DeviceLoss &lastLoss() const { return m_lossReason; }

signals:
    // One line event; read CommEvent for its code. Never raised from inside a
    // property set or Output: always from the event loop, one at a time.
    void OnComm();
    // For observers such as the traffic log: the bytes of each successful
    // Output, every chunk that arrives from the device (even what the buffer
    // then drops or a reset discards), and each block Input takes out.
    void bytesSent(const QByteArray &bytes);
    void bytesArrived(const QByteArray &chunk);
    void blockTaken(const QByteArray &block);

private:
    struct LineSettings {
        qint32 baud = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };
    static bool parseSettings(const QString &text, LineSettings *out);
    bool applyLine(const LineSettings &s);
    bool lockDevice(const QString &device);
    void closePort();

    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void loseDevice();
    void scheduleDelivery();
    void deliver();

    QSerialPort m_port;
    std::int16_t m_commPort = 1;
    QString m_settingsText = QStringLiteral("9600,N,8,1");
    LineSettings m_line;
    int m_inputMode = 0;
    int m_inputLen = 0;
    int m_sThreshold = 0;
    int m_commEvent = EvNone;
    // The received bytes, the threshold and the overflow and receive
    // notifications due about them.
    ReceiveBuffer m_received;
    QString m_lastError;
    OpenAttempt m_attempt;
    std::function<QString(int)> m_resolver;

    // A descriptor of the open device holding an exclusive flock (-1: none).
    int m_lockFd = -1;
    DeviceLoss m_lossReason;
    // Notifications go out one per turn of the event loop; a lost device
    // goes before what m_received has due.
    bool m_pendingLost = false;
    bool m_deliveryQueued = false;
};
