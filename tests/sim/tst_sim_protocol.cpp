// The simulated controller driven through its pseudo-terminal, frame by frame,
// as the tool drives it. Expected bytes are written out in full (their CRCs
// were worked out apart from our codec); frames built here use the codec.
#include "codec/crc16.h"
#include "support/pty_pair.h"
#include "support/waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray kRead13 = QByteArray::fromHex("01 03 00 00 00 0D 84 0F");
const QByteArray kDefaults13 = QByteArray::fromHex(
    "01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58 13 88 00 C8 00 00 00 01 25 80 27 9A");
constexpr int kReplyWaitMs = kHangMs;
constexpr int kSilenceWaitMs = 300;

QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

QByteArray withCrc(QByteArray b)
{
    const std::uint16_t crc =
        zpv::crc16Modbus(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
    b.append(char(crc & 0xFF));
    b.append(char(crc >> 8));
    return b;
}

bool crcHolds(const QByteArray &b)
{
    return b.size() >= 3 && withCrc(b.left(b.size() - 2)) == b;
}

QByteArray frame(int station, int function, int field1, int field2)
{
    QByteArray b;
    for (int v : {station, function, field1 >> 8, field1 & 0xFF, field2 >> 8, field2 & 0xFF})
        b.append(char(v));
    return withCrc(b);
}

QByteArray writeFrame(int reg, int value)
{
    return frame(1, 6, 0x0A00 + reg, value);
}

int registerValue(const QByteArray &reply, int index)
{
    return (quint8(reply[3 + 2 * index]) << 8) | quint8(reply[4 + 2 * index]);
}

// Opens a terminal raw, as the tool's serial port does.
int openRaw(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Bytes from fd until `want` have come or the time is up.
QByteArray receiveFrom(int fd, int want, int timeoutMs, QList<QByteArray> *pieces = nullptr)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < want) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, qMin<qsizetype>(sizeof buffer, want - got.size()));
        if (n > 0) {
            got.append(buffer, int(n));
            if (pieces)
                pieces->append(QByteArray(buffer, int(n)));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    return got;
}

// One simulator process and the tool's end of its line.
class Sim {
public:
    ~Sim()
    {
        closeSlave();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    // Starts the simulator and, unless told otherwise, opens the slave.
    bool start(const QStringList &args = {"--steady"}, bool open = true)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(QStringLiteral(ZPV_SIM_PATH), args);
        if (!m_process.waitForStarted(kHangMs)) {
            error = "the simulator did not start";
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < kHangMs)
            m_process.waitForReadyRead(100);
        if (!m_process.canReadLine()) {
            error = "no path on the first line; stderr: " + m_process.readAllStandardError();
            return false;
        }
        path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !open || openSlave();
    }

    bool openSlave()
    {
        m_fd = openRaw(path);
        if (m_fd < 0)
            error = "cannot open " + path.toLocal8Bit() + ": " + std::strerror(errno);
        return m_fd >= 0;
    }

    void closeSlave()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The speed the tool's end sets, as the serial port does on an open.
    void setSpeed(speed_t speed)
    {
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }

    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    QByteArray receive(int want, int timeoutMs = kReplyWaitMs, QList<QByteArray> *pieces = nullptr)
    {
        return receiveFrom(m_fd, want, timeoutMs, pieces);
    }

    // Sends a request and waits for a reply of `want` bytes.
    QByteArray exchange(const QByteArray &request, int want)
    {
        return send(request) ? receive(want) : QByteArray();
    }

    // Whatever arrives within the silence window (empty for no answer).
    QByteArray silence() { return receive(1 << 20, kSilenceWaitMs); }

    bool finished(int timeoutMs) { return m_process.waitForFinished(timeoutMs); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    QString path;
    QByteArray error;

private:
    QProcess m_process;
    int m_fd = -1;
};

// User plus system CPU seconds a process has used, from /proc.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name (which may hold spaces): state is field 3,
    // utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

struct Write {
    int reg;
    int value;
};

} // namespace

Q_DECLARE_METATYPE(QList<Write>)

class TestSimProtocol : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void writeEchoAndReadBack_data();
    void writeEchoAndReadBack();
    void derivedRows_data();
    void derivedRows();
    void addressChange();
    void ownAddress_data();
    void ownAddress();
    void ignoredRequests_data();
    void ignoredRequests();
    void resynchronises_data();
    void resynchronises();
    void silenceEndsPartialFrame();
    void broadcastWriteIsAppliedSilently();
    void deviceArgument();
    void deviceHangUp_data();
    void deviceHangUp();
    void splitReply_data();
    void splitReply();
    void badCrcAndNoise();
    void delayHoldsTheReply();
    void paceFollowsBaudChange();
    void stopSignal_data();
    void stopSignal();
    void peerCloseEndsRun();
    void briefCloseKeepsRunning();
    void idleWithoutPeer();
    void stayOutlivesLongCloses();
    void stayEndsWithItsStarter();
    void options_data();
    void options();
    void severalStations_data();
    void severalStations();
    void writeReachesOneStation();
    void driftAndDeath_data();
    void driftAndDeath();
    void ownOffsets();
    void speedMismatch_data();
    void speedMismatch();
    void wrongSpeedWriteIsNotCarriedOut();
};

void TestSimProtocol::replies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    const auto row = [](const char *request, const char *reply) {
        QTest::newRow(request) << QByteArray::fromHex(request) << QByteArray::fromHex(reply);
    };
    const char *illegalValue = "01 83 03 01 31";
    const char *illegalAddress = "01 83 02 C0 F1";
    const char *writeIllegalAddress = "01 86 02 C3 A1";
    const char *writeIllegalValue = "01 86 03 02 61";

    // Reads: both addressings of the thirteen registers, and short reads.
    row("01 03 00 00 00 0D 84 0F", kDefaults13.toHex(' '));
    row("01 03 0A 00 00 0D 87 D7", kDefaults13.toHex(' '));
    row("01 03 00 0C 00 01 44 09", "01 03 02 25 80 A3 74");
    row("01 03 0A 0B 00 02 B6 11", "01 03 04 00 01 25 80 B0 C3");
    // Counts: 0 and above 125 are bad values; 14 and 125 run past register 12.
    row("01 03 00 00 00 00 45 CA", illegalValue);
    row("01 03 00 00 00 7E C5 EA", illegalValue);
    row("01 03 00 00 00 7D 85 EB", illegalAddress);
    row("01 03 00 00 00 0E C4 0E", illegalAddress);
    row("01 03 00 0C 00 02 04 08", illegalAddress);
    row("01 03 00 0D 00 01 15 C9", illegalAddress);
    row("01 03 0A 0D 00 01 16 11", illegalAddress);
    row("01 03 0B 00 00 01 86 2E", illegalAddress);
    // Functions other than 3 and 6.
    row("01 04 00 00 00 01 31 CA", "01 84 01 82 C0");
    row("01 10 0A 03 00 01 F2 11", "01 90 01 8D C0");
    // Writes outside 0x0A03..0x0A0C, and refused values.
    row("01 06 0A 00 00 01 4B D2", writeIllegalAddress);
    row("01 06 0A 02 00 01 EA 12", writeIllegalAddress);
    row("01 06 00 03 0B B8 7E 88", writeIllegalAddress);
    row("01 06 0A 0D 00 01 DA 11", writeIllegalAddress);
    row("01 06 0A 0C 04 B0 49 65", writeIllegalValue); // 1200 baud
    row("01 06 0B 00 00 00 8B EE", writeIllegalValue); // address 0
    row("01 06 0B 00 00 FB CA 6D", writeIllegalValue); // address 251
    row("01 06 0B 00 01 01 4B BE", writeIllegalValue); // address 257
    // The address read, sent to 250, answered from station 1.
    row("FA 03 00 00 00 01 91 81", "01 03 02 00 01 79 84");
}

void TestSimProtocol::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(request, int(reply.size()))), hex(reply));
    // One reply, nothing after it: a byte more would come before the next
    // request's reply, which is known without waiting out a silence.
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::writeEchoAndReadBack_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    const auto row = [](int reg, int value) {
        QTest::newRow(qPrintable(hex(writeFrame(reg, value)))) << reg << value;
    };
    row(3, 3100);
    row(4, 65535 - 500); // a lower limit of -5.00 as the tool writes it
    row(5, 0);
    row(6, 65535);       // raw words come back unchanged, even this one
    row(7, 32768);
    row(10, 65535 - 150);
    row(11, 2);
    row(12, 19200);
    row(12, 2400);
}

void TestSimProtocol::writeEchoAndReadBack()
{
    QFETCH(int, reg);
    QFETCH(int, value);
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    const QByteArray request = writeFrame(reg, value);
    QCOMPARE(hex(sim.exchange(request, 8)), hex(request));
    for (int start : {reg, 0x0A00 + reg}) {
        const QByteArray reply = sim.exchange(frame(1, 3, start, 1), 7);
        QCOMPARE(hex(reply), hex(withCrc(QByteArray::fromHex("01 03 02")
                                         + QByteArray(1, char(value >> 8)) + QByteArray(1, char(value & 0xFF)))));
    }
    // The other registers keep their defaults.
    const QByteArray all = sim.exchange(kRead13, 31);
    QCOMPARE(all.size(), 31);
    for (int k = 3; k < 13; ++k)
        if (k != reg)
            QCOMPARE(registerValue(all, k), registerValue(kDefaults13, k));
}

void TestSimProtocol::derivedRows_data()
{
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<int>("temperature");
    QTest::addColumn<int>("humidity");
    QTest::addColumn<int>("relays");
    // --steady: 25.34 C and 60.00 %RH before correction. Register numbers:
    // 3/4/5/6 temperature upper/lower/hysteresis/correction, 7/8/9/10 the
    // same for humidity, 11 the mode.
    QTest::newRow("defaults: all released") << QList<Write>{} << 2534 << 6000 << 0;
    QTest::newRow("mode 1 heats below the lower limit") << QList<Write>{{4, 2600}} << 2534 << 6000 << 1;
    QTest::newRow("mode 1 humidifies below the lower limit") << QList<Write>{{8, 6500}} << 2534 << 6000 << 2;
    QTest::newRow("mode 1 both") << QList<Write>{{4, 2600}, {8, 6500}} << 2534 << 6000 << 3;
    QTest::newRow("heating held inside the hysteresis") << QList<Write>{{4, 2600}, {4, 2500}} << 2534 << 6000 << 1;
    QTest::newRow("heating released above lower + hysteresis") << QList<Write>{{4, 2600}, {4, 2400}} << 2534 << 6000 << 0;
    QTest::newRow("released stays released inside the hysteresis") << QList<Write>{{4, 2500}} << 2534 << 6000 << 0;
    QTest::newRow("humidifying released when the hysteresis shrinks")
        << QList<Write>{{8, 6500}, {8, 5900}, {9, 50}} << 2534 << 6000 << 0;
    QTest::newRow("mode 2 cools above the upper limit") << QList<Write>{{11, 2}, {3, 2500}} << 2534 << 6000 << 1;
    QTest::newRow("cooling held inside the hysteresis") << QList<Write>{{11, 2}, {3, 2500}, {3, 2600}} << 2534 << 6000 << 1;
    QTest::newRow("cooling released below upper - hysteresis") << QList<Write>{{11, 2}, {3, 2500}, {3, 2700}} << 2534 << 6000 << 0;
    QTest::newRow("mode 2 dehumidifies above the upper limit") << QList<Write>{{11, 2}, {7, 5900}} << 2534 << 6000 << 2;
    QTest::newRow("mode 2 ignores the lower limits") << QList<Write>{{11, 2}, {4, 2600}, {8, 6500}} << 2534 << 6000 << 0;
    QTest::newRow("a mode change starts from released relays") << QList<Write>{{4, 2600}, {11, 2}} << 2534 << 6000 << 0;
    QTest::newRow("correction +1.00 C") << QList<Write>{{6, 100}} << 2634 << 6000 << 0;
    QTest::newRow("correction -1.00 C") << QList<Write>{{6, 65535 - 100}} << 2434 << 6000 << 0;
    // -4.66 C: encoded as 65535 - 466, and below the 20.00 C lower limit.
    QTest::newRow("correction to below zero heats") << QList<Write>{{6, 65535 - 3000}} << 65535 - 466 << 6000 << 1;
    QTest::newRow("correction +5.00 %RH") << QList<Write>{{10, 500}} << 2534 << 6500 << 0;
    QTest::newRow("relays act on the corrected value") << QList<Write>{{6, 65535 - 100}, {4, 2500}} << 2434 << 6000 << 1;
    QTest::newRow("a negative lower limit is below 25.34 C") << QList<Write>{{4, 65535 - 500}} << 2534 << 6000 << 0;
}

void TestSimProtocol::derivedRows()
{
    QFETCH(QList<Write>, writes);
    QFETCH(int, temperature);
    QFETCH(int, humidity);
    QFETCH(int, relays);
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    for (const Write &w : writes) {
        const QByteArray request = writeFrame(w.reg, w.value);
        QCOMPARE(hex(sim.exchange(request, 8)), hex(request));
    }
    const QByteArray reply = sim.exchange(frame(1, 3, 0, 3), 11);
    QVERIFY2(reply.size() == 11 && crcHolds(reply), qPrintable(hex(reply)));
    QCOMPARE(registerValue(reply, 0), temperature);
    QCOMPARE(registerValue(reply, 1), humidity);
    QCOMPARE(registerValue(reply, 2), relays);
}

void TestSimProtocol::addressChange()
{
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    // Answered from the old address, the new one in bytes 3 and 5.
    QCOMPARE(hex(sim.exchange(QByteArray::fromHex("01 06 0B 00 00 07 CA 2C"), 8)),
             QStringLiteral("01 06 0B 07 00 07 7B ED"));
    sim.send(kRead13);
    QCOMPARE(hex(sim.silence()), QString());
    const QByteArray reply = sim.exchange(frame(7, 3, 0, 13), 31);
    QCOMPARE(hex(reply.left(3)), QStringLiteral("07 03 1A"));
    QCOMPARE(hex(reply.mid(3, 26)), hex(kDefaults13.mid(3, 26)));
    QVERIFY(crcHolds(reply));
    QCOMPARE(hex(sim.exchange(QByteArray::fromHex("FA 03 00 00 00 01 91 81"), 7)),
             QStringLiteral("07 03 02 00 07 71 86"));
}

void TestSimProtocol::ownAddress_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("addressReply");
    QTest::newRow("default 1") << QStringList{"--steady"} << 1 << QByteArray::fromHex("01 03 02 00 01 79 84");
    QTest::newRow("--address 17") << QStringList{"--steady", "--address", "17"} << 17
                                  << QByteArray::fromHex("11 03 02 00 11 B9 8B");
    QTest::newRow("--address=250") << QStringList{"--steady", "--address=250"} << 250
                                   << QByteArray::fromHex("FA 03 02 00 FA DD D3");
}

void TestSimProtocol::ownAddress()
{
    QFETCH(QStringList, args);
    QFETCH(int, address);
    QFETCH(QByteArray, addressReply);
    Sim sim;
    QVERIFY2(sim.start(args), sim.error.constData());
    QCOMPARE(hex(sim.exchange(QByteArray::fromHex("FA 03 00 00 00 01 91 81"), 7)), hex(addressReply));
    const QByteArray reply = sim.exchange(frame(address, 3, 0x0A0B, 2), 9);
    QCOMPARE(hex(reply), hex(withCrc(QByteArray(1, char(address)) + QByteArray::fromHex("03 04 00 01 25 80"))));
    if (address != 1) {
        sim.send(kRead13);
        QCOMPARE(hex(sim.silence()), QString());
    }
}

void TestSimProtocol::ignoredRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    const auto row = [](const char *request) { QTest::newRow(request) << QByteArray::fromHex(request); };
    row("01 03 00 00 00 0D 84 0E"); // bad CRC
    row("0F 03 00 00 00 0D 84 0F"); // bad CRC in the station byte
    row("02 03 00 00 00 0D 84 3C"); // another station
    row("00 03 00 00 00 0D 85 DE"); // broadcast
    row("FA 03 00 00 00 0D 91 84"); // station 250, but no address read
    row("01 03 00 00 00 0D 84");    // a partial frame
}

void TestSimProtocol::ignoredRequests()
{
    QFETCH(QByteArray, request);
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    sim.send(request);
    // A partial frame is ended by the line's silence, which is waited out;
    // after a whole frame an answer to it would come before the next reply.
    if (request.size() < 8)
        QCOMPARE(hex(sim.silence()), QString());
    // Whatever was left of the ignored bytes must not spoil the next request.
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::resynchronises_data()
{
    QTest::addColumn<QByteArray>("burst");
    const auto row = [](const char *tag, const QByteArray &burst) { QTest::newRow(tag) << burst; };
    row("noise before the request", QByteArray::fromHex("55 AA 01") + kRead13);
    row("bad frame right before the request", QByteArray::fromHex("01 03 00 00 00 0D 84 0E") + kRead13);
    row("request split by a byte", kRead13.left(3) + QByteArray::fromHex("FF") + kRead13);
}

void TestSimProtocol::resynchronises()
{
    QFETCH(QByteArray, burst);
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(burst, 31)), hex(kDefaults13));
    // Nothing else was answered: the next reply comes first.
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::silenceEndsPartialFrame()
{
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    // Written in two goes without a pause, a request is still one request...
    // A busy machine may pause between the two writes for longer than the
    // simulator's shortest silence; a try like that proves nothing either
    // way, so it is made again.
    constexpr qint64 kShortestSilenceNs = 10'000'000;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QElapsedTimer pair;
        pair.start();
        QVERIFY(sim.send(kRead13.left(4)));
        QVERIFY(sim.send(kRead13.mid(4)));
        if (pair.nsecsElapsed() < kShortestSilenceNs) {
            QCOMPARE(hex(sim.receive(31)), hex(kDefaults13));
            break;
        }
        sim.silence(); // answered or not, the line goes quiet before the next try
        QVERIFY2(clock.elapsed() < kReplyWaitMs, "never wrote the two pieces without a pause");
    }
    // ...but after a silence its start is dropped, so the tail alone is noise.
    QVERIFY(sim.send(kRead13.left(6)));
    QCOMPARE(hex(sim.silence()), QString());
    QVERIFY(sim.send(kRead13.mid(6)));
    QCOMPARE(hex(sim.silence()), QString());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::broadcastWriteIsAppliedSilently()
{
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    sim.send(QByteArray::fromHex("00 06 0A 03 0C 1C 7F 0A")); // upper limit 31.00 to everyone
    QCOMPARE(hex(sim.silence()), QString());
    const QByteArray reply = sim.exchange(frame(1, 3, 3, 1), 7);
    QVERIFY2(reply.size() == 7, qPrintable(hex(reply)));
    QCOMPARE(registerValue(reply, 0), 3100);
}

void TestSimProtocol::deviceArgument()
{
    // A pty pair made here stands in for a serial device: the simulator opens
    // the slave by its path, the test talks through the master.
    PtyPair pty;
    QVERIFY(pty.ok());
    const int master = pty.master();
    const QString device = pty.path();

    QProcess process;
    process.start(QStringLiteral(ZPV_SIM_PATH), {"--steady", device});
    QVERIFY(process.waitForStarted(kHangMs));
    // It prints nothing for a device: ask until it answers, within a bounded time.
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (reply.size() < 31 && clock.elapsed() < kHangMs) {
        // While the simulator opens and sets up the slave the master's write
        // may fail for the moment (EIO, or EAGAIN on its full queue): ask
        // again shortly.
        const ssize_t written = ::write(master, kRead13.constData(), size_t(kRead13.size()));
        if (written < 0 && (errno == EIO || errno == EAGAIN || errno == EWOULDBLOCK)) {
            QTest::qWait(20);
            continue;
        }
        QVERIFY2(written == ssize_t(kRead13.size()), written < 0 ? std::strerror(errno) : "a short write");
        reply += receiveFrom(master, 31 - int(reply.size()), 500);
    }
    QCOMPARE(hex(reply), hex(kDefaults13));
    QVERIFY(process.readAllStandardOutput().isEmpty());
    process.terminate();
    QVERIFY(process.waitForFinished(kHangMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestSimProtocol::deviceHangUp_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("ends");
    QTest::newRow("on its own it ends") << QStringList{"--steady"} << true;
    QTest::newRow("--stay waits without spinning") << QStringList{"--steady", "--stay"} << false;
}

void TestSimProtocol::deviceHangUp()
{
    // The far end of a device going away hangs the tty up: from then on it
    // polls readable and reads nothing, which must not be taken as "still open".
    QFETCH(QStringList, options);
    QFETCH(bool, ends);
    PtyPair pty;
    QVERIFY(pty.ok());
    const int master = pty.master();
    // Not handed down to the simulator, or its own copy would keep the line up.
    QVERIFY(::fcntl(master, F_GETFD) & FD_CLOEXEC);
    const QString device = pty.path();

    QProcess process;
    process.start(QStringLiteral(ZPV_SIM_PATH), options << device);
    QVERIFY(process.waitForStarted(kHangMs));
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (reply.size() < 31 && clock.elapsed() < kHangMs) {
        // While the simulator opens and sets up the slave the master's write
        // may fail for the moment (EIO, or EAGAIN on its full queue): ask
        // again shortly.
        const ssize_t written = ::write(master, kRead13.constData(), size_t(kRead13.size()));
        if (written < 0 && (errno == EIO || errno == EAGAIN || errno == EWOULDBLOCK)) {
            QTest::qWait(20);
            continue;
        }
        QVERIFY2(written == ssize_t(kRead13.size()), written < 0 ? std::strerror(errno) : "a short write");
        reply += receiveFrom(master, 31 - int(reply.size()), 500);
    }
    QCOMPARE(hex(reply), hex(kDefaults13));

    const double before = cpuSeconds(process.processId());
    QVERIFY(before >= 0);
    pty.closeMaster();
    if (ends) {
        QVERIFY2(process.waitForFinished(kHangMs), "still running after the line hung up");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        return;
    }
    QVERIFY2(!process.waitForFinished(1500), "ended under --stay");
    const double used = cpuSeconds(process.processId()) - before;
    // At most 2 % of a core over the 1.5 s: a spin takes all of it.
    QVERIFY2(used <= 0.03, qPrintable(QStringLiteral("%1 s of CPU in 1.5 s after a hang-up").arg(used)));
    process.terminate();
    QVERIFY(process.waitForFinished(kHangMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
}

void TestSimProtocol::splitReply_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("2 pieces") << 2 << 100;
    QTest::newRow("5 pieces") << 5 << 60;
    QTest::newRow("64 pieces of a 31-byte reply") << 64 << 5;
}

void TestSimProtocol::splitReply()
{
    QFETCH(int, pieces);
    QFETCH(int, gapMs);
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--split", QString::number(pieces), "--split-gap", QString::number(gapMs)}),
             sim.error.constData());
    QList<QByteArray> received;
    QVERIFY(sim.send(kRead13));
    QCOMPARE(hex(sim.receive(31, kReplyWaitMs, &received)), hex(kDefaults13));
    // The reader may merge pieces when it falls behind, never see more.
    QVERIFY2(received.size() > 1, "the reply came in one piece");
    QVERIFY(received.size() <= qMin(pieces, 31));
}

void TestSimProtocol::badCrcAndNoise()
{
    {
        Sim sim;
        QVERIFY2(sim.start({"--steady", "--bad-crc"}), sim.error.constData());
        const QByteArray reply = sim.exchange(kRead13, 31);
        QCOMPARE(hex(reply.left(29)), hex(kDefaults13.left(29)));
        QVERIFY2(!crcHolds(reply), qPrintable(hex(reply)));
        // Echoes too: every reply.
        const QByteArray echo = sim.exchange(writeFrame(3, 3100), 8);
        QCOMPARE(hex(echo.left(6)), hex(writeFrame(3, 3100).left(6)));
        QVERIFY(!crcHolds(echo));
    }
    {
        Sim sim;
        QVERIFY2(sim.start({"--steady", "--noise", "40"}), sim.error.constData());
        const QByteArray got = sim.exchange(kRead13, 40 + 31);
        QCOMPARE(got.size(), 71);
        QCOMPARE(hex(got.right(31)), hex(kDefaults13));
    }
}

void TestSimProtocol::delayHoldsTheReply()
{
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--delay", "600"}), sim.error.constData());
    QVERIFY(sim.send(kRead13));
    // Only the early side is checked: a busy machine may answer late, never early.
    QCOMPARE(hex(sim.receive(31, 300)), QString());
    QCOMPARE(hex(sim.receive(31, kReplyWaitMs)), hex(kDefaults13));
}

void TestSimProtocol::paceFollowsBaudChange()
{
    // At 38400 the echo is quick; the read after it goes out at 2400 baud:
    // 31 bytes of 10 bits take 129 ms, whereas 38400 would need 8 ms.
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--pace", "--baud", "38400"}), sim.error.constData());
    const QByteArray toSlow = writeFrame(12, 2400);
    QCOMPARE(hex(sim.exchange(toSlow, 8)), hex(toSlow));
    QElapsedTimer clock;
    clock.start();
    const QByteArray reply = sim.exchange(frame(1, 3, 0, 13), 31);
    const qint64 took = clock.elapsed();
    QCOMPARE(registerValue(reply, 12), 2400);
    QVERIFY2(took >= 110, qPrintable(QStringLiteral("31 bytes at 2400 baud in %1 ms").arg(took)));
}

void TestSimProtocol::stopSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("peerOpen");
    QTest::newRow("SIGTERM, peer open") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, peer open") << int(SIGINT) << true;
    QTest::newRow("SIGTERM, never opened") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM while delaying a reply") << int(SIGTERM) << true;
}

void TestSimProtocol::stopSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, peerOpen);
    const bool delaying = QString::fromLatin1(QTest::currentDataTag()).contains("delaying");
    Sim sim;
    QStringList args{"--steady"};
    if (delaying)
        args << "--delay" << "10000";
    QVERIFY2(sim.start(args, peerOpen), sim.error.constData());
    if (peerOpen)
        QVERIFY(sim.send(kRead13));
    QThread::msleep(200);
    QVERIFY(sim.running());
    QCOMPARE(::kill(pid_t(sim.pid()), signal), 0);
    QVERIFY(sim.finished(kHangMs));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
}

void TestSimProtocol::peerCloseEndsRun()
{
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
    sim.closeSlave();
    QVERIFY2(sim.finished(kHangMs), "still running long after the other end closed");
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
}

void TestSimProtocol::briefCloseKeepsRunning()
{
    // The tool closes and reopens the port when the user picks a port or rate.
    Sim sim;
    QVERIFY2(sim.start(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
    sim.closeSlave();
    QThread::msleep(300);
    QVERIFY2(sim.openSlave(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
    QVERIFY(!sim.finished(1500)); // open again: the grace timer must be gone
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::idleWithoutPeer()
{
    // Before anyone opens the slave, it waits (however the kernel reports a
    // pty no one holds) and does not spin.
    Sim sim;
    QVERIFY2(sim.start({"--steady"}, false), sim.error.constData());
    const double before = cpuSeconds(sim.pid());
    QVERIFY(before >= 0);
    QVERIFY2(!sim.finished(2000), "ended before the other end was ever opened");
    const double used = cpuSeconds(sim.pid()) - before;
    QVERIFY2(used < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 2 s of idling").arg(used)));
    // And it is still a working controller once opened.
    QVERIFY2(sim.openSlave(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::stayOutlivesLongCloses()
{
    // Under ./run the window may keep its port closed as long as the operator
    // likes; each reopen finds the same controller.
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--stay"}), sim.error.constData());
    // Closed for longer than the second after which it would end on its own,
    // using next to no CPU meanwhile.
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
    const double before = cpuSeconds(sim.pid());
    sim.closeSlave();
    QVERIFY2(!sim.finished(1600), "ended while the other end was closed");
    const double used = cpuSeconds(sim.pid()) - before;
    QVERIFY2(used < 0.4, qPrintable(QStringLiteral("%1 s of CPU in 1.6 s of a closed line").arg(used)));
    QVERIFY2(sim.openSlave(), sim.error.constData());
    QCOMPARE(hex(sim.exchange(kRead13, 31)), hex(kDefaults13));
}

void TestSimProtocol::stayEndsWithItsStarter()
{
    // The process that starts it dies without a word (as ./run killed with
    // SIGKILL): the simulator notices it has been handed on, and ends.
    QProcess starter;
    starter.setProcessChannelMode(QProcess::SeparateChannels);
    starter.start(QStringLiteral("/bin/sh"),
                  {"-c", QStringLiteral("\"%1\" --steady --stay & echo $! >&2; wait").arg(QStringLiteral(ZPV_SIM_PATH))});
    QVERIFY(starter.waitForStarted(5000));
    QByteArray pidText;
    QElapsedTimer clock;
    clock.start();
    while (!pidText.contains('\n') && clock.elapsed() < 5000) {
        starter.waitForReadyRead(100);
        pidText += starter.readAllStandardError();
    }
    const pid_t pid = pid_t(pidText.trimmed().toLongLong());
    QVERIFY2(pid > 0, pidText.constData());
    const auto running = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        return !s.mid(s.lastIndexOf(')') + 2, 1).startsWith('Z'); // a zombie has ended
    };
    QThread::msleep(300);
    QVERIFY(running()); // alive while its starter is, with no one on the line
    starter.kill();
    QVERIFY(starter.waitForFinished(5000));
    QElapsedTimer ending;
    ending.start();
    while (running() && ending.elapsed() < 10000)
        QThread::msleep(20);
    const bool ended = !running();
    if (!ended)
        ::kill(pid, SIGKILL);
    QVERIFY2(ended, "still running 10 s after its starter was killed");
}

void TestSimProtocol::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode"); // -1: runs, prints the path
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("every bound at its limit")
        << QStringList{"--address", "250", "--baud", "2400", "--delay", "10000", "--split", "64",
                       "--split-gap", "1000", "--noise", "65536", "--pace", "--bad-crc", "--steady"}
        << -1;
    QTest::newRow("--stay") << QStringList{"--stay", "--steady"} << -1;
    QTest::newRow("--stations and --match-speed") << QStringList{"--stations=1,7,250", "--match-speed"} << -1;
    QTest::newRow("lower bounds") << QStringList{"--address=1", "--delay=0", "--split=1", "--split-gap=0", "--noise=0"} << -1;
    QTest::newRow("--drift and --die at their bounds")
        << QStringList{"--stations", "1,7,42", "--drift", "7:-1000", "--drift=42:1000", "--die", "1:0", "--die=42:1000000"}
        << -1;
    for (const char *bad : {"--address 0", "--address 251", "--baud 1200", "--baud 9601", "--delay 10001",
                            "--delay -1", "--delay 5ms", "--split 0", "--split 65", "--split-gap 1001",
                            "--noise 65537", "--noise 99999999999999999999", "--address", "--frobnicate",
                            "--steady=1", "--stay=1", "/dev/null /dev/zero", "--stations 0", "--stations 251",
                            "--stations 1,1", "--stations 1,,2", "--stations 1,", "--stations", "--match-speed=1",
                            "--drift 1:1001", "--drift 1:-1001", "--drift 1", "--drift :5", "--drift 0:5",
                            "--drift 2:5", "--drift 1:5x", "--drift 1:--5", "--drift", "--die 1:-1", "--die 1:1000001",
                            "--die 1", "--die 3:1", "--stations 1,7 --die 42:3"})
        QTest::newRow(bad) << QString::fromLatin1(bad).split(' ') << 2;
    QTest::newRow("missing device") << QStringList{"/nonexistent/tty"} << 1;
    QTest::newRow("not a terminal") << QStringList{"/dev/null"} << 1;
}

void TestSimProtocol::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QProcess process;
    process.start(QStringLiteral(ZPV_SIM_PATH), args);
    QVERIFY(process.waitForStarted(kHangMs));
    if (exitCode == -1) {
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < kHangMs)
            process.waitForReadyRead(100);
        QVERIFY2(process.readLine().startsWith("/dev/"), process.readAllStandardError().constData());
        process.terminate();
        QVERIFY(process.waitForFinished(kHangMs));
        QCOMPARE(process.exitCode(), 0);
        return;
    }
    QVERIFY(process.waitForFinished(kHangMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    if (exitCode == 0)
        QVERIFY(process.readAllStandardOutput().contains("usage:"));
    if (exitCode == 2)
        QVERIFY(process.readAllStandardError().contains("usage:"));
}

QTEST_GUILESS_MAIN(TestSimProtocol)
#include "tst_sim_protocol.moc"

void TestSimProtocol::severalStations_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply"); // empty: silence
    // Steady 25.34 C and 60.00 %RH at each of 1, 7 and 42.
    QTest::newRow("station 7") << frame(7, 3, 0, 2) << withCrc(QByteArray::fromHex("07 03 04 09 E6 17 70"));
    QTest::newRow("station 42") << frame(42, 3, 0, 1) << withCrc(QByteArray::fromHex("2A 03 02 09 E6"));
    QTest::newRow("station 1") << frame(1, 3, 0, 1) << withCrc(QByteArray::fromHex("01 03 02 09 E6"));
    QTest::newRow("no one at 5") << frame(5, 3, 0, 1) << QByteArray();
    // All three answer the address read: 01 | 07 | 2A in the address bytes,
    // and the ORed CRCs of their replies, which do not hold.
    QTest::newRow("address read collides") << QByteArray::fromHex("FA 03 00 00 00 01 91 81")
                                           << QByteArray::fromHex("2F 03 02 00 2F 7D 9F");
}

void TestSimProtocol::severalStations()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--stations", "1,7,42"}), sim.error.constData());
    if (reply.isEmpty()) {
        QVERIFY(sim.send(request));
        QCOMPARE(hex(sim.silence()), QString());
        return;
    }
    const QByteArray got = sim.exchange(request, int(reply.size()));
    QCOMPARE(hex(got), hex(reply));
    QCOMPARE(crcHolds(got), request[0] != char(0xFA));
    QCOMPARE(hex(sim.silence()), QString()); // one reply on the wire, nothing after it
}

void TestSimProtocol::writeReachesOneStation()
{
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--stations", "3,9"}), sim.error.constData());
    const QByteArray write = frame(9, 6, 0x0A03, 3100);
    QCOMPARE(hex(sim.exchange(write, 8)), hex(write));
    QCOMPARE(registerValue(sim.exchange(frame(9, 3, 3, 1), 7), 0), 3100);
    QCOMPARE(registerValue(sim.exchange(frame(3, 3, 3, 1), 7), 0), 3000); // its own registers
}

void TestSimProtocol::driftAndDeath_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QList<int>>("temperatures"); // at reads 1, 2, ...; -1: silent
    QTest::newRow("steady one") << 1 << QList<int>{2534, 2534, 2534, 2534};
    QTest::newRow("drifting one") << 7 << QList<int>{2534, 2549, 2564, 2579};
    QTest::newRow("dying one") << 42 << QList<int>{2534, 2534, -1, -1};
}

void TestSimProtocol::driftAndDeath()
{
    QFETCH(int, station);
    QFETCH(QList<int>, temperatures);
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--stations", "1,7,42", "--drift", "7:15", "--die", "42:2"}), sim.error.constData());
    for (int i = 0; i < temperatures.size(); ++i) {
        // Another station's read in between counts for it, not for this one.
        const int other = station == 1 ? 7 : 1;
        QVERIFY(crcHolds(sim.exchange(frame(other, 3, 0, 13), 31)));
        const QByteArray request = frame(station, 3, 0, 13);
        if (temperatures[i] < 0) {
            QVERIFY(sim.send(request));
            QCOMPARE(hex(sim.silence()), QString());
            continue;
        }
        const QByteArray got = sim.exchange(request, 31);
        QVERIFY(crcHolds(got));
        QCOMPARE(registerValue(got, 0), temperatures[i]);
        QCOMPARE(registerValue(got, 1), 6000);
    }
    if (temperatures.last() < 0) {
        // Dead to everything: a write goes unanswered too.
        QVERIFY(sim.send(frame(station, 6, 0x0A03, 3100)));
        QCOMPARE(hex(sim.silence()), QString());
    }
}

void TestSimProtocol::ownOffsets()
{
    // Without --steady the controllers read the same room each a little off,
    // within 0.12 C and 0.3 %RH of the first.
    Sim sim;
    QVERIFY2(sim.start({"--stations", "1,2,3,4,5"}), sim.error.constData());
    QSet<int> seen;
    const QByteArray first = sim.exchange(frame(1, 3, 0, 13), 31);
    for (int station = 2; station <= 5; ++station) {
        const QByteArray got = sim.exchange(frame(station, 3, 0, 13), 31);
        QVERIFY(crcHolds(got));
        const int dt = registerValue(got, 0) - registerValue(first, 0);
        const int dh = registerValue(got, 1) - registerValue(first, 1);
        // The room drifts slowly: a few hundredths between two reads at most.
        QVERIFY2(std::abs(dt) <= 12 + 2 && std::abs(dh) <= 30 + 2, qPrintable(QStringLiteral("%1 %2").arg(dt).arg(dh)));
        seen.insert(dt * 1000 + dh);
    }
    QVERIFY(seen.size() >= 3);
}

void TestSimProtocol::speedMismatch_data()
{
    QTest::addColumn<int>("toolBaud");
    QTest::addColumn<int>("minBytes");
    QTest::addColumn<int>("maxBytes");
    // The reply to a read of two registers is 9 bytes at the simulator's 9600.
    QTest::newRow("the same speed: the reply") << 9600 << 9 << 9;
    QTest::newRow("tool at 2400: fewer bytes") << 2400 << 1 << 3;
    QTest::newRow("tool at 4800") << 4800 << 1 << 5;
    QTest::newRow("tool at 19200: as many bytes") << 19200 << 9 << 9;
    QTest::newRow("tool at 38400") << 38400 << 9 << 9;
}

void TestSimProtocol::speedMismatch()
{
    QFETCH(int, toolBaud);
    QFETCH(int, minBytes);
    QFETCH(int, maxBytes);
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--match-speed", "--baud", "9600"}), sim.error.constData());
    const speed_t speeds[][2] = {{2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}};
    for (const auto &s : speeds)
        if (int(s[0]) == toolBaud)
            sim.setSpeed(s[1]);
    const QByteArray reply = withCrc(QByteArray::fromHex("01 03 04 09 E6 17 70"));
    QVERIFY(sim.send(frame(1, 3, 0, 2)));
    const QByteArray got = sim.receive(1 << 16, kSilenceWaitMs);
    QVERIFY2(got.size() >= minBytes && got.size() <= maxBytes, qPrintable(hex(got)));
    QCOMPARE(got == reply, toolBaud == 9600);
    QCOMPARE(crcHolds(got), toolBaud == 9600);
}

void TestSimProtocol::wrongSpeedWriteIsNotCarriedOut()
{
    Sim sim;
    QVERIFY2(sim.start({"--steady", "--match-speed", "--baud", "9600"}), sim.error.constData());
    sim.setSpeed(B19200);
    QVERIFY(sim.send(frame(1, 6, 0x0A03, 3100)));
    QVERIFY(!sim.silence().isEmpty()); // garbage instead of the echo
    sim.setSpeed(B9600);
    QCOMPARE(registerValue(sim.exchange(frame(1, 3, 3, 1), 7), 0), 3000);
}
