// The serial control against a pseudo-terminal: the control opens the slave
// through ZPV4120_COM<n>, the test plays the controller's end on the master.
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "support/pty_pair.h"
#include "support/waits.h"

#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = kHangMs; // upper bound of every wait for something that must happen
constexpr int kQuietMs = 200; // how long "nothing happens" is watched for

// Port n's line for the life of the object, its slave held by the test so
// that the line settings and the input queue can be read.
struct PtyLine : PtyPair {
    explicit PtyLine(int port) : PtyPair(port, Slave::Held) {}
};

// Every OnComm with the code it carried, and how many came from inside a call
// the test was making (none may: notifications come from the event loop).
struct EventLog {
    QList<int> codes;
    bool inCall = false;
    int raisedInsideCall = 0;
    explicit EventLog(CommControl &c)
    {
        QObject::connect(&c, &CommControl::OnComm, &c, [this, &c] {
            codes << c.CommEvent();
            if (inCall)
                ++raisedInsideCall;
        });
    }
};

QByteArray allByteValues()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff); // no short period: a misplaced chunk shows
    return b;
}

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A line state the control must overwrite: if it just inherited this, the
// checks of its own settings would fail.
void spoilLine(const PtyLine &pty)
{
    termios t = pty.line();
    t.c_iflag = ICRNL | INLCR | IXON | IXOFF | ISTRIP | BRKINT;
    t.c_oflag = OPOST | ONLCR | OCRNL;
    t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_cflag |= CSTOPB;
    ::cfsetospeed(&t, B1200);
    ::cfsetispeed(&t, B1200);
    pty.setLine(t);
}

// The control as the window sets it up: the port map names port n's device.
struct MappedControl : CommControl {
    MappedControl() { setDeviceResolver(PortMap::fallbackDevice); }
};

constexpr int kPort = 7;
constexpr int kOtherPort = 8;

} // namespace

class TestCommControl : public QObject {
    Q_OBJECT
private slots:
    // Properties while closed, and what survives a close.
    void setsOnClosedPortTakeEffectAtOpen();
    void reopenStartsWithEmptyBuffer();
    void settingsText_data();
    void settingsText();
    void lineSettingsApplied();

    // Opening.
    void openMissingDeviceFails();
    void openWithoutResolverFails();
    void deviceResolvedAtEachOpen();
    void secondHolderRefused_data();
    void secondHolderRefused();

    // Data and notifications.
    void bytesPassUnchanged();
    void receiveThreshold_data();
    void receiveThreshold();
    void notificationsOnlyFromEventLoop();
    void inputTakesWaitingBytes();
    void staleNotificationDropped_data();
    void staleNotificationDropped();
    void floodIsCappedAndReportedOncePerOverflow();
    void fullBufferRaisesNoFurtherReceive();
    void observersSeeEveryByte();
    void deviceLossClosesPortOnce();
    void outputOnClosedPortSendsNothing();
};

void TestCommControl::setsOnClosedPortTakeEffectAtOpen()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);

    // Every set succeeds on a closed port and neither opens it nor notifies.
    log.inCall = true;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setSettings(QStringLiteral("19200,N,8,1")));
    QVERIFY(c.setInputMode(1));
    QVERIFY(c.setInputLen(4));
    QVERIFY(c.setRThreshold(6));
    QVERIFY(c.setSThreshold(0));
    QVERIFY(c.setInBufferCount(0));
    QVERIFY(c.setOutBufferCount(0));
    log.inCall = false;
    QVERIFY(!c.PortOpen());
    QTest::qWait(kQuietMs);
    QVERIFY(log.codes.isEmpty());
    QVERIFY(pty.readBytes(1, 50).isEmpty());

    for (int session = 0; session < 2; ++session) {
        QVERIFY2(c.setPortOpen(true), qPrintable(c.lastError()));
        // Every setting is still the one made while closed...
        QCOMPARE(c.CommPort(), std::int16_t(kPort));
        QCOMPARE(c.Settings(), QStringLiteral("19200,N,8,1"));
        QCOMPARE(c.InputMode(), 1);
        QCOMPARE(c.InputLen(), 4);
        QCOMPARE(c.RThreshold(), 6);
        QCOMPARE(pty.speed(), speed_t(B19200));
        // ...opening notifies nothing by itself...
        QTest::qWait(kQuietMs);
        QVERIFY(log.codes.isEmpty());
        // ...and the threshold and input length are in force.
        QVERIFY(pty.write("abcdef"));
        QTRY_COMPARE_WITH_TIMEOUT(log.codes, QList<int>{CommControl::EvReceive}, kWaitMs);
        QCOMPARE(c.Input(), QByteArray("abcd"));
        QVERIFY(c.setPortOpen(false));
        QVERIFY(!c.PortOpen());
        log.codes.clear();
    }
}

void TestCommControl::reopenStartsWithEmptyBuffer()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setRThreshold(3));
    QVERIFY(c.setPortOpen(true));

    // Two bytes of the first session wait when the port closes.
    QVERIFY(pty.write("xy"));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 2, kWaitMs);
    QVERIFY(c.setPortOpen(false));
    QVERIFY(c.setPortOpen(true));
    QCOMPARE(c.InBufferCount(), 0);

    // One new byte must not complete the old session's reply.
    QVERIFY(pty.write("1"));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 1, kWaitMs);
    QTest::qWait(kQuietMs);
    QVERIFY(log.codes.isEmpty());
    QVERIFY(pty.write("23"));
    QTRY_COMPARE_WITH_TIMEOUT(log.codes, QList<int>{CommControl::EvReceive}, kWaitMs);
    QCOMPARE(c.Input(), QByteArray("123"));
}

void TestCommControl::settingsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("speed"); // the line speed once the text is in force

    QTest::newRow("9600") << QStringLiteral("9600,N,8,1") << true << uint(B9600);
    QTest::newRow("38400") << QStringLiteral("38400,N,8,1") << true << uint(B38400);
    QTest::newRow("lower-case parity") << QStringLiteral("2400,n,8,1") << true << uint(B2400);
    QTest::newRow("empty") << QString() << false << 0u;
    QTest::newRow("baud only") << QStringLiteral("9600") << false << 0u;
    QTest::newRow("no stop bits") << QStringLiteral("9600,N,8") << false << 0u;
    QTest::newRow("baud not a number") << QStringLiteral("abc,N,8,1") << false << 0u;
    QTest::newRow("unknown parity") << QStringLiteral("9600,X,8,1") << false << 0u;
    QTest::newRow("9 data bits") << QStringLiteral("9600,N,9,1") << false << 0u;
    QTest::newRow("3 stop bits") << QStringLiteral("9600,N,8,3") << false << 0u;
    QTest::newRow("negative baud") << QStringLiteral("-9600,N,8,1") << false << 0u;
    QTest::newRow("extra field") << QStringLiteral("9600,N,8,1,1") << false << 0u;
}

// Accepted texts are in force on the line; refused ones change nothing, on a
// closed port and on an open one.
void TestCommControl::settingsText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(uint, speed);
    const QString before = QStringLiteral("1200,N,8,1");
    const speed_t expected = accepted ? speed_t(speed) : speed_t(B1200);
    const QString expectedText = accepted ? text : before;

    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));

    QVERIFY(c.setSettings(before));
    QCOMPARE(c.setSettings(text), accepted);
    QCOMPARE(c.Settings(), expectedText);
    QVERIFY(c.setPortOpen(true));
    QCOMPARE(pty.speed(), expected);

    QVERIFY(c.setSettings(before));
    QCOMPARE(pty.speed(), speed_t(B1200));
    QCOMPARE(c.setSettings(text), accepted);
    QCOMPARE(c.Settings(), expectedText);
    QCOMPARE(pty.speed(), expected);
    QVERIFY(c.PortOpen());
}

void TestCommControl::lineSettingsApplied()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    spoilLine(pty);
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setSettings(QStringLiteral("9600,N,8,1")));
    QVERIFY(c.setPortOpen(true));

    // Linux keeps a pty at CS8 without parity whatever is asked, so on this
    // line a fault shows in the speed and the stop bits (spoilLine set two).
    auto checkLine = [&](speed_t speed) {
        const termios t = pty.line();
        QCOMPARE(cfgetospeed(&t), speed);
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
        QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));
    };
    checkLine(B9600);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(c.setSettings(QStringLiteral("38400,N,8,1")));
    checkLine(B38400);
}

void TestCommControl::openMissingDeviceFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv(PtyLine::envName(kPort).constData(), QFile::encodeName(dir.filePath(QStringLiteral("no-such-tty"))));
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(!c.setPortOpen(true));
    QVERIFY(!c.PortOpen());
    QVERIFY(!c.lastError().isEmpty());
    QVERIFY(!c.Output("x"));
    qunsetenv(PtyLine::envName(kPort).constData());
}

// The control has no names of its own: a port nobody names opens nothing,
// even where the port map's rule would name a device that is there.
void TestCommControl::openWithoutResolverFails()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    CommControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(!c.setPortOpen(true));
    QVERIFY(!c.PortOpen());
    QCOMPARE(c.device(), QString());
    QVERIFY(!c.lastError().isEmpty());
    QCOMPARE(pty.unread(), 0);
    c.setDeviceResolver(PortMap::fallbackDevice);
    QVERIFY2(c.setPortOpen(true), qPrintable(c.lastError()));
    QCOMPARE(c.device(), pty.path());
}

// The port number's device is looked up at the open, not at setCommPort.
void TestCommControl::deviceResolvedAtEachOpen()
{
    qunsetenv(PtyLine::envName(kPort).constData());
    QCOMPARE(PortMap::fallbackDevice(kPort), QStringLiteral("/dev/ttyS%1").arg(kPort - 1));

    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    {
        PtyLine first(kPort);
        QVERIFY(first.ok());
        QVERIFY(c.setPortOpen(true));
        QVERIFY(c.Output("1"));
        QCOMPARE(first.readBytes(1, kWaitMs), QByteArray("1"));
        QVERIFY(c.setPortOpen(false));
    }
    PtyLine second(kPort);
    QVERIFY(second.ok());
    QCOMPARE(PortMap::fallbackDevice(kPort), second.path());
    QVERIFY(c.setPortOpen(true));
    QVERIFY(c.Output("2"));
    QCOMPARE(second.readBytes(1, kWaitMs), QByteArray("2"));
}

void TestCommControl::secondHolderRefused_data()
{
    // How the second control names the device the first one holds.
    QTest::addColumn<int>("alias");
    QTest::newRow("same path") << 0;
    QTest::newRow("symbolic link") << 1;
    QTest::newRow("doubled slash") << 2;
}

// Root passes the tty's exclusive mode, so the refusal must not hang on it
// nor on how the device happens to be named.
void TestCommControl::secondHolderRefused()
{
    QFETCH(int, alias);
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray otherName = QFile::encodeName(pty.path());
    if (alias == 1) {
        otherName = QFile::encodeName(dir.filePath(QStringLiteral("tty-link")));
        QCOMPARE(::symlink(QFile::encodeName(pty.path()).constData(), otherName.constData()), 0);
    } else if (alias == 2) {
        otherName.replace("/dev/", "/dev//");
    }
    qputenv(PtyLine::envName(kOtherPort).constData(), otherName);

    MappedControl first;
    MappedControl second;
    QVERIFY(first.setCommPort(kPort));
    QVERIFY(second.setCommPort(kOtherPort));
    QVERIFY(first.setPortOpen(true));
    QVERIFY(!second.setPortOpen(true));
    QVERIFY(!second.PortOpen());
    QVERIFY(!second.lastError().isEmpty());

    // The holder is undisturbed: both directions still work.
    QVERIFY(first.Output("ping"));
    QCOMPARE(pty.readBytes(4, kWaitMs), QByteArray("ping"));
    QVERIFY(pty.write("pong"));
    QTRY_COMPARE_WITH_TIMEOUT(first.InBufferCount(), 4, kWaitMs);
    QCOMPARE(first.Input(), QByteArray("pong"));

    // Once released, the device can be taken.
    QVERIFY(first.setPortOpen(false));
    QVERIFY2(second.setPortOpen(true), qPrintable(second.lastError()));
    qunsetenv(PtyLine::envName(kOtherPort).constData());
}

// Flow-control, line-end and strip characters included; the line starts out
// cooked, so the control has to make it raw itself.
void TestCommControl::bytesPassUnchanged()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    spoilLine(pty);
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));
    const QByteArray all = allByteValues();

    QVERIFY(c.Output(all));
    QCOMPARE(pty.readBytes(all.size(), kWaitMs), all);
    QCOMPARE(pty.readBytes(1, kQuietMs), QByteArray()); // nothing added on the way

    QVERIFY(pty.write(all));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), int(all.size()), kWaitMs);
    QTest::qWait(50); // anything extra (echo, CR expansion) shows in the count
    QCOMPARE(c.InBufferCount(), int(all.size()));
    QCOMPARE(c.Input(), all);
    QCOMPARE(pty.readBytes(1, 50), QByteArray()); // nothing echoed back
}

void TestCommControl::receiveThreshold_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QList<int>>("pieces"); // sizes of the writes, each received before the next
    QTest::addColumn<int>("notifications");

    QTest::newRow("one byte, threshold 1") << 1 << QList<int>{1} << 1;
    QTest::newRow("more than the threshold at once") << 5 << QList<int>{7} << 1;
    QTest::newRow("reply in two pieces") << 31 << QList<int>{10, 21} << 1;
    QTest::newRow("reply in three pieces") << 31 << QList<int>{10, 11, 10} << 1;
    QTest::newRow("below threshold") << 31 << QList<int>{10, 20} << 0;
    QTest::newRow("threshold 0") << 0 << QList<int>{1, 50} << 0;
}

void TestCommControl::receiveThreshold()
{
    QFETCH(int, threshold);
    QFETCH(QList<int>, pieces);
    QFETCH(int, notifications);

    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setRThreshold(threshold));
    QVERIFY(c.setPortOpen(true));

    const QByteArray data = pattern(200);
    int sent = 0;
    for (int piece : pieces) {
        QVERIFY(pty.write(data.mid(sent, piece)));
        sent += piece;
        QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), sent, kWaitMs);
        QTest::qWait(30);
        // Nothing before the threshold is reached.
        if (sent < threshold || threshold == 0)
            QVERIFY(log.codes.isEmpty());
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(log.codes.size(), notifications);
    if (notifications)
        QCOMPARE(log.codes.first(), int(CommControl::EvReceive));
    QCOMPARE(c.Input(), data.left(sent));
}

void TestCommControl::notificationsOnlyFromEventLoop()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));
    QVERIFY(pty.write("12345"));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 5, kWaitMs);

    // The bytes already waiting meet the new threshold: the notification is
    // due, but only once the caller is back in the event loop.
    log.inCall = true;
    QVERIFY(c.setRThreshold(3));
    QVERIFY(c.Output("ack"));
    QVERIFY(c.setSettings(QStringLiteral("9600,N,8,1")));
    QVERIFY(c.setInputLen(2));
    log.inCall = false;
    QCOMPARE(log.raisedInsideCall, 0);
    QVERIFY(log.codes.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(log.codes, QList<int>{CommControl::EvReceive}, kWaitMs);
    QCOMPARE(log.raisedInsideCall, 0);
    QCOMPARE(pty.readBytes(3, kWaitMs), QByteArray("ack"));
}

void TestCommControl::inputTakesWaitingBytes()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));
    const QByteArray data = pattern(40);

    QVERIFY(pty.write(data));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 40, kWaitMs);
    QVERIFY(c.setInputLen(15));
    QCOMPARE(c.Input(), data.left(15));
    QCOMPARE(c.InBufferCount(), 25);
    QVERIFY(c.setInputLen(0));
    QCOMPARE(c.Input(), data.mid(15));
    QCOMPARE(c.InBufferCount(), 0);
    QCOMPARE(c.Input(), QByteArray());

    QVERIFY(pty.write(data));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 40, kWaitMs);
    QVERIFY(c.setInBufferCount(0));
    QCOMPARE(c.InBufferCount(), 0);
    QCOMPARE(c.Input(), QByteArray());
    // Discarding does not lose what arrives afterwards.
    QVERIFY(pty.write("z"));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 1, kWaitMs);
    QCOMPARE(c.Input(), QByteArray("z"));
}

void TestCommControl::staleNotificationDropped_data()
{
    QTest::addColumn<int>("reset"); // what the caller does before the event loop runs
    QTest::newRow("discard and disarm") << 0;
    QTest::newRow("discard") << 1;
    QTest::newRow("drain by Input") << 2;
    QTest::newRow("close") << 3;
}

// A notification due for bytes the caller has since reset away would name
// bytes that are no longer there.
void TestCommControl::staleNotificationDropped()
{
    QFETCH(int, reset);
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));
    QVERIFY(pty.write("12345678"));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), 8, kWaitMs);

    QVERIFY(c.setRThreshold(4)); // now due
    switch (reset) {
    case 0:
        QVERIFY(c.setInBufferCount(0));
        QVERIFY(c.setRThreshold(0));
        break;
    case 1:
        QVERIFY(c.setInBufferCount(0));
        break;
    case 2:
        QCOMPARE(c.Input(), QByteArray("12345678"));
        break;
    case 3:
        QVERIFY(c.setPortOpen(false));
        break;
    }
    QTest::qWait(kQuietMs);
    QVERIFY(log.codes.isEmpty());
}

void TestCommControl::floodIsCappedAndReportedOncePerOverflow()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));
    const int cap = CommControl::kReceiveCap;
    const QByteArray flood = pattern(cap + 40 * 1024);

    for (int round = 0; round < 2; ++round) {
        log.codes.clear();
        QVERIFY(pty.write(flood));
        QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), cap, kWaitMs);
        // The rest of the flood arrives and is dropped; none of it may be
        // left for after the drain below.
        QTest::qWait(kQuietMs);
        QTRY_COMPARE_WITH_TIMEOUT(pty.unread(), 0, kWaitMs);
        QVERIFY(c.InBufferCount() <= cap);
        QCOMPARE(log.codes, QList<int>{CommControl::EvRxOver});
        // What was kept is the oldest, in order; the excess is what was dropped.
        QCOMPARE(c.Input(), flood.left(cap));
        // Once drained, the next overflow is reported again.
    }
}

// Bytes dropped against a full buffer are no new bytes for the threshold: a
// caller that does not drain hears of the overflow, not of more receipts.
void TestCommControl::fullBufferRaisesNoFurtherReceive()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setRThreshold(1));
    QVERIFY(c.setPortOpen(true));
    const int cap = CommControl::kReceiveCap;
    const QByteArray fill = pattern(cap);

    QVERIFY(pty.write(fill));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), cap, kWaitMs);
    QTest::qWait(kQuietMs);
    QVERIFY(!log.codes.isEmpty());
    QVERIFY(!log.codes.contains(CommControl::EvRxOver));
    log.codes.clear();

    for (int burst = 0; burst < 3; ++burst) {
        QVERIFY(pty.write(pattern(100)));
        QTest::qWait(kQuietMs);
        QTRY_COMPARE_WITH_TIMEOUT(pty.unread(), 0, kWaitMs); // read, and dropped
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(log.codes, QList<int>{CommControl::EvRxOver});
    QCOMPARE(c.Input(), fill);
}

// The traffic log hears every byte that arrives, including what the cap then
// drops and what a reset discards, and every block taken and request sent.
void TestCommControl::observersSeeEveryByte()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    QByteArray sent, arrived;
    QList<QByteArray> taken;
    connect(&c, &CommControl::bytesSent, &c, [&](const QByteArray &b) { sent += b; });
    connect(&c, &CommControl::bytesArrived, &c, [&](const QByteArray &b) {
        QVERIFY(!b.isEmpty());
        arrived += b;
    });
    connect(&c, &CommControl::blockTaken, &c, [&](const QByteArray &b) { taken << b; });
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setPortOpen(true));

    QVERIFY(c.Output(QByteArray("\x01\x03\x00\x00\x00\x0d\x84\x0f", 8)));
    QCOMPARE(pty.readBytes(8, kWaitMs), QByteArray("\x01\x03\x00\x00\x00\x0d\x84\x0f", 8));
    QCOMPARE(sent, QByteArray("\x01\x03\x00\x00\x00\x0d\x84\x0f", 8));

    const int cap = CommControl::kReceiveCap;
    const QByteArray flood = pattern(cap + 5000);
    QVERIFY(pty.write(flood));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), flood.size(), kWaitMs);
    QCOMPARE(arrived, flood);
    QCOMPARE(c.Input(), flood.left(cap));
    QCOMPARE(taken, QList<QByteArray>{flood.left(cap)});

    // Bytes a receive reset throws away were still seen arriving.
    const QByteArray late = pattern(300);
    QVERIFY(pty.write(late));
    QTRY_COMPARE_WITH_TIMEOUT(c.InBufferCount(), late.size(), kWaitMs);
    QVERIFY(c.setInBufferCount(0));
    QCOMPARE(arrived, flood + late);
    QCOMPARE(c.Input(), QByteArray());
    QCOMPARE(taken.size(), 2);
}

void TestCommControl::deviceLossClosesPortOnce()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    EventLog log(c);
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(c.setRThreshold(1));
    QVERIFY(c.setPortOpen(true));

    pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!log.codes.isEmpty(), kWaitMs);
    QCOMPARE(log.codes, QList<int>{CommControl::EvDeviceLost});
    QVERIFY(!c.PortOpen());

    // Nothing keeps polling the dead device: the process stays almost idle
    // and no further notification arrives.
    const double cpuBefore = cpuSeconds();
    QTest::qWait(300);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    QVERIFY2(cpuUsed < 0.15, qPrintable(QStringLiteral("%1 s of CPU in 0.3 s").arg(cpuUsed)));
    QCOMPARE(log.codes, QList<int>{CommControl::EvDeviceLost});
    QVERIFY(!c.Output("x"));
    QVERIFY(!c.PortOpen());
}

void TestCommControl::outputOnClosedPortSendsNothing()
{
    PtyLine pty(kPort);
    QVERIFY(pty.ok());
    MappedControl c;
    QVERIFY(c.setCommPort(kPort));
    QVERIFY(!c.Output("never"));
    QVERIFY(c.setPortOpen(true));
    QVERIFY(c.setPortOpen(false));
    QVERIFY(!c.Output("closed"));
    QVERIFY(!c.lastError().isEmpty());
    QCOMPARE(pty.readBytes(1, kQuietMs), QByteArray());
}

QTEST_GUILESS_MAIN(TestCommControl)
#include "test_comm_control.moc"
