// Decoding notes and fault marks of the traffic log, and its cap.
#include "records/csv_writer.h"
#include "records/line_time.h"
#include "records/traffic_log.h"

#include "wire_bytes.h"

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

using namespace zpv::rec;
using zpv::Verdict;
using zpv::verdictText;
using zpvtest::bytesFromHex;
using zpvtest::qs;

namespace {

// The C library reads TZ again only on tzset(); put back what was there.
struct ZoneSet {
    explicit ZoneSet(const QByteArray &zone) : had(qEnvironmentVariableIsSet("TZ")), old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneSet()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneSet(const ZoneSet &) = delete;
    ZoneSet &operator=(const ZoneSet &) = delete;
    bool had;
    QByteArray old;
};

// Whether TZ=zone means that zone to the C library: never on Windows, whose
// C library takes no zone names there.
bool haveZone(const QByteArray &zone)
{
#ifdef _WIN32
    Q_UNUSED(zone);
    return false;
#else
    return QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone));
#endif
}

// What TZ says for a zone: on Windows its rule (name, hours west of UTC,
// summer time's name), the only form that C library reads; elsewhere the
// zone's name. Empty when the zone cannot be set here.
QByteArray zoneSetting(const QByteArray &zone, const QByteArray &windowsRule)
{
#ifdef _WIN32
    Q_UNUSED(zone);
    return windowsRule;
#else
    Q_UNUSED(windowsRule);
    return haveZone(zone) ? zone : QByteArray();
#endif
}

} // namespace

class TestFrameNotes : public QObject
{
    Q_OBJECT

private slots:
    // A 无应答 row keeps the rate its request went at, whatever the line is
    // set to by the time it is given up.
    void noReplyKeepsItsRate()
    {
        TrafficLog log;
        log.setLine(parseLineFormat("9600,N,8,1"));
        const auto read = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        log.addSent(0, read.data(), read.size());
        log.setLine(parseLineFormat("19200,N,8,1"), 100'000);
        log.expire(1'000'000);
        QCOMPARE(log.size(), std::size_t(2));
        QVERIFY(log.at(1).unanswered);
        QCOMPARE(log.at(1).baud, 9600);
    }

    void notes_data()
    {
        QTest::addColumn<QString>("request"); // sent before; empty: none
        QTest::addColumn<QString>("received"); // empty: the row is the request itself
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("fault");

        const QString read13 = QStringLiteral("01 03 00 00 00 0D 84 0F");
        const QString reply13 = QStringLiteral(
            "01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58 0F A0 00 C8 00 00 00 01 25 80 18 31");
        QTest::newRow("01 03 00 00 00 0D 84 0F") << read13 << QString()
            << QStringLiteral("站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 正确") << false;
        QTest::newRow("01 03 00 00 00 0D 84 0E") << QStringLiteral("01 03 00 00 00 0D 84 0E") << QString()
            << QStringLiteral("站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 错误") << true;
        QTest::newRow("01 03 00 00 00 02 C4 0B 00") << QStringLiteral("01 03 00 00 00 02 C4 0B 00") << QString()
            << QStringLiteral("站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确 · 长度 9 字节") << true;
        QTest::newRow("01 10 00 00 00 01 02") << QStringLiteral("01 10 00 00 00 01 02") << QString()
            << QStringLiteral("站号 1 · 10 其他功能 · CRC 错误 · 长度 7 字节") << true;
        QTest::newRow("01 06 0A 03 03 E8 7A AC") << QStringLiteral("01 06 0A 03 03 E8 7A AC") << QString()
            << QStringLiteral("站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确") << false;
        QTest::newRow("reply 13 registers") << read13 << reply13
            << QStringLiteral("站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 正确 · 应答 45.2 ms") << false;
        QTest::newRow("reply 13 registers, CRC 18 30") << read13 << reply13.left(reply13.size() - 1) + QLatin1Char('0')
            << QStringLiteral("站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 错误 · 应答 45.2 ms") << true;
        QTest::newRow("01 83 02 C0 F1") << read13 << QStringLiteral("01 83 02 C0 F1")
            << QStringLiteral("站号 1 · 异常应答 83 · 代码 02 非法数据地址 · CRC 正确 · 应答 45.2 ms") << true;
        QTest::newRow("01 83 0B, wrong CRC") << read13 << QStringLiteral("01 83 0B 00 00")
            << QStringLiteral("站号 1 · 异常应答 83 · 代码 0B 网关目标设备无响应 · CRC 错误 · 应答 45.2 ms") << true;
        QTest::newRow("01 03 cut short") << read13 << QStringLiteral("01 03")
            << QStringLiteral("帧过短 (2 字节) · 应答 45.2 ms") << true;
        // A whole frame with a byte after it: its own CRC still checks.
        QTest::newRow("01 03 04 ... for 2 registers, 1 byte more") << QStringLiteral("01 03 00 00 00 02 C4 0B")
            << QStringLiteral("01 03 04 09 E6 17 70 16 4C 00")
            << QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 长度 10 字节, 应为 9 · 应答 45.2 ms")
            << true;
        QTest::newRow("01 03 1A ... cut after 20 bytes") << read13 << reply13.left(20 * 3 - 1)
            << QStringLiteral("站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 错误 · 长度 20 字节, 应为 31 · 应答 45.2 ms")
            << true;
        QTest::newRow("02 03 04 ... from station 2") << QStringLiteral("01 03 00 00 00 02 C4 0B")
            << QStringLiteral("02 03 04 09 E6 17 70 25 4C")
            << QStringLiteral("站号 2 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 站号不符 · 应答 45.2 ms") << true;
        QTest::newRow("address read answered by station 5") << QStringLiteral("FA 03 00 00 00 01 91 81")
            << QStringLiteral("05 03 02 00 05 89 87")
            << QStringLiteral("站号 5 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 45.2 ms") << false;
        QTest::newRow("write echo") << QStringLiteral("01 06 0A 03 03 E8 7A AC") << QStringLiteral("01 06 0A 03 03 E8 7A AC")
            << QStringLiteral("站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确 · 应答 45.2 ms") << false;
        QTest::newRow("block with no request") << QString() << QStringLiteral("01 03 04 09 E6 17 70 16 4C")
            << QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 无请求") << true;
    }

    void notes()
    {
        QFETCH(QString, request);
        QFETCH(QString, received);
        QFETCH(QString, note);
        QFETCH(bool, fault);

        TrafficLog log;
        const TimeUs t0 = 1'790'000'000'000'000;
        if (!request.isEmpty()) {
            const auto req = bytesFromHex(request);
            log.addSent(t0, req.data(), req.size());
        }
        if (!received.isEmpty()) {
            const auto block = bytesFromHex(received);
            log.addReceived(t0 + 45'200, block.data(), block.size());
        }
        const TrafficEntry &row = log.at(log.size() - 1);
        QCOMPARE(qs(row.note()), note);
        QCOMPARE(row.fault, fault);
        QCOMPARE(qs(row.hexText()), received.isEmpty() ? request : received);
    }

    // A reply time reads as printf's "%.1f" of its milliseconds would, the
    // halves too (45.25 ms is 45.2, 45.35 ms is 45.4: the nearest double
    // decides), from none to times far beyond any time-out.
    void replyTimesAsPrintfRounds()
    {
        const auto req = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto reply = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4C"));
        const zpv::RequestView view{req.data(), req.size()};
        std::vector<std::int64_t> times;
        for (std::int64_t us = 0; us < 3000; ++us)
            times.push_back(us);
        for (std::int64_t us = 45'000; us < 46'000; ++us)
            times.push_back(us);
        std::mt19937_64 random(3);
        for (int i = 0; i < 20000; ++i)
            times.push_back(std::int64_t(random() >> (random() % 63 + 1)));
        for (const std::int64_t edge : {std::int64_t(1) << 50, (std::int64_t(1) << 50) - 1, INT64_MAX / 1000})
            times.push_back(edge);
        for (const std::int64_t us : times) {
            char want[64];
            std::snprintf(want, sizeof want, " · 应答 %.1f ms", double(us) / 1000.0);
            const std::string note = replyNote(reply.data(), reply.size(), view, us);
            QVERIFY2(note.size() > std::strlen(want) && note.compare(note.size() - std::strlen(want), std::string::npos, want) == 0,
                     (std::to_string(us) + ": " + note).c_str());
        }
    }

    // The oldest rows go first and are counted; a reply still pairs with its
    // request after the request's own row has been dropped.
    void capDropsOldest()
    {
        TrafficLog log(3);
        const auto req = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto reply = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4C"));
        for (int i = 0; i < 4; ++i) {
            log.addSent(1000 * i, req.data(), req.size());
            log.addReceived(1000 * i + 300, reply.data(), reply.size());
        }
        QCOMPARE(log.size(), std::size_t(3));
        QCOMPARE(log.dropped(), std::uint64_t(5));
        QCOMPARE(log.added(), std::uint64_t(8));
        QCOMPARE(log.at(0).time, TimeUs(2300));
        QCOMPARE(log.at(0).direction, Direction::Received);
        QCOMPARE(log.at(2).replyUs, std::int64_t(300));
        QVERIFY(!log.at(2).fault);

        TrafficLog one(1);
        one.addSent(0, req.data(), req.size());
        one.addReceived(45'000, reply.data(), reply.size());
        QCOMPARE(one.size(), std::size_t(1));
        QCOMPARE(qs(one.at(0).note()), QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 45.0 ms"));
    }

    // Rows of long blocks meet the byte cap long before the row cap, rows of
    // polling the row cap: either way the newest rows stay, whole, and what
    // the held rows take never passes the cap.
    void capBoundsBytesToo_data()
    {
        QTest::addColumn<int>("blockBytes"); // each received block
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("rowCap");
        QTest::addColumn<int>("byteCap");
        QTest::addColumn<int>("held"); // rows left, -1: as many as the bytes allow
        QTest::newRow("1 KiB noise, byte cap") << 1024 << 300 << 1000 << 65536 << -1;
        QTest::newRow("noise beyond what is kept") << 5000 << 300 << 1000 << 65536 << -1;
        QTest::newRow("polling-sized, row cap") << 9 << 300 << 100 << 65536 << 100;
        QTest::newRow("one block above the byte cap stays alone") << 1024 << 3 << 1000 << 64 << 1;
        QTest::newRow("defaults: polling rows fill the row cap")
            << 31 << 150000 << int(TrafficLog::kDefaultCap) << int(TrafficLog::kDefaultByteCap) << int(TrafficLog::kDefaultCap);
        QTest::newRow("defaults: 1 KiB noise, byte cap")
            << 1024 << 40000 << int(TrafficLog::kDefaultCap) << int(TrafficLog::kDefaultByteCap) << -1;
    }

    void capBoundsBytesToo()
    {
        QFETCH(int, blockBytes);
        QFETCH(int, blocks);
        QFETCH(int, rowCap);
        QFETCH(int, byteCap);
        QFETCH(int, held);
        TrafficLog log{std::size_t(rowCap), std::size_t(byteCap)};
        std::vector<std::uint8_t> block(static_cast<std::size_t>(blockBytes));
        for (int i = 0; i < blocks; ++i) {
            block[0] = std::uint8_t(i);
            log.addReceived(TimeUs(i) * 1000, block.data(), block.size());
        }
        const std::size_t perRow = TrafficLog::bytesOf(log.at(log.size() - 1));
        QVERIFY(perRow >= sizeof(TrafficEntry) + (blockBytes >= 1024 ? TrafficLog::kMaxBytesKept : 0));
        const std::size_t want = held >= 0 ? std::size_t(held) : std::max<std::size_t>(1, std::size_t(byteCap) / perRow);
        QCOMPARE(log.size(), want);
        QCOMPARE(log.added(), std::uint64_t(blocks));
        QCOMPARE(log.bytesHeld(), perRow * log.size());
        if (log.size() > 1)
            QVERIFY(log.bytesHeld() <= std::size_t(byteCap));
        // The newest rows, in order, with their lengths.
        QCOMPARE(log.at(log.size() - 1).time, TimeUs(blocks - 1) * 1000);
        QCOMPARE(log.at(0).time, TimeUs(blocks - int(log.size())) * 1000);
        QCOMPARE(log.at(0).length, std::size_t(blockBytes));
    }

    // Timed traffic through the log: "ms S hex" sent, "ms R hex" received,
    // "ms X" a look for requests past the reply timeout. Each row: the note of
    // the log row asked for (counted from the end), its fault mark and, for a
    // received block, its verdict.
    void pairing_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("fromEnd"); // 1: the last row
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("verdict");

        const QString read = QStringLiteral("01 03 00 00 00 02 C4 0B");
        const QString reply = QStringLiteral("01 03 04 09 E6 17 70 16 4C");
        const QString good = QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确");
        const auto at = [](int ms, const char *kind, const QString &hex = QString()) {
            return QStringLiteral("%1 %2 %3").arg(ms).arg(QLatin1String(kind), hex);
        };
        QTest::newRow("prompt") << QStringList{at(0, "S", read), at(45, "R", reply), at(1000, "S", read),
                                               at(1045, "R", reply)}
                                << 1 << good + QStringLiteral(" · 应答 45.0 ms") << false << QStringLiteral("正常");
        // Polling at 1000 ms, replies 1500 ms late: timed from the oldest
        // request waiting, never against the newest (it would read 500 ms).
        QTest::newRow("late") << QStringList{at(0, "S", read), at(1000, "S", read), at(1500, "R", reply),
                                             at(2000, "S", read), at(2500, "R", reply)}
                              << 1 << good + QStringLiteral(" · 应答 1500.0 ms · 迟到或不确定：之后另有 1 个请求未应答")
                              << true << QStringLiteral("正常");
        QTest::newRow("lost, then prompt") << QStringList{at(0, "S", read), at(1000, "S", read), at(1012, "R", reply)}
                                           << 1 << good + QStringLiteral(" · 应答 1012.0 ms · 迟到或不确定：之后另有 1 个请求未应答")
                                           << true << QStringLiteral("正常");
        QTest::newRow("lost, timed out, then prompt")
            << QStringList{at(0, "S", read), at(5000, "X"), at(5000, "S", read), at(5012, "R", reply)}
            << 1 << good + QStringLiteral(" · 应答 12.0 ms") << false << QStringLiteral("正常");
        QTest::newRow("no reply row") << QStringList{at(0, "S", read), at(4999, "X"), at(5001, "X")} << 1
                                      << QStringLiteral("无应答 · 请求发出后 5.0 s 内没有应答") << true << QString();
        QTest::newRow("nothing before the timeout") << QStringList{at(0, "S", read), at(4999, "X")} << 1
                                                    << QStringLiteral("站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确")
                                                    << false << QString();
        // The split reply's first part is paired, the rest finds nobody waiting.
        QTest::newRow("split, first part") << QStringList{at(0, "S", read), at(10, "R", QStringLiteral("01 03 04 09")),
                                                          at(130, "R", QStringLiteral("E6 17 70 16 4C"))}
                                           << 2
                                           << QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 错误 · 长度 4 字节, 应为 9 · 应答 10.0 ms")
                                           << true << QStringLiteral("长度不符");
        QTest::newRow("bad CRC") << QStringList{at(0, "S", read), at(40, "R", QStringLiteral("01 03 04 09 E6 17 70 16 4D"))}
                                 << 1 << QStringLiteral("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 错误 · 应答 40.0 ms") << true
                                 << QStringLiteral("CRC 错误");
        QTest::newRow("another station") << QStringList{at(0, "S", read), at(30, "R", QStringLiteral("07 03 04 09 E6 17 70 70 4C"))}
                                         << 1 << QStringLiteral("站号 7 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 站号不符 · 应答 30.0 ms")
                                         << true << QStringLiteral("站号不符");
        // Station 7 answering while station 7 and station 1 wait: its own request.
        // After a lost reply, the next is timed from its own request: the
        // last reply time measured says which of the two waiting it is.
        QTest::newRow("lost among prompt ones")
            << QStringList{at(0, "S", read), at(1, "R", reply), at(1000, "S", read), at(2000, "S", read),
                           at(2001, "R", reply)}
            << 1 << good + QStringLiteral(" · 应答 1.0 ms") << false << QStringLiteral("正常");
        QTest::newRow("lost among prompt ones, its row")
            << QStringList{at(0, "S", read), at(1, "R", reply), at(1000, "S", read), at(2000, "S", read),
                           at(2001, "R", reply), at(6000, "X")}
            << 1 << QStringLiteral("无应答 · 请求发出后 5.0 s 内没有应答") << true << QString();
        // Given up, then answered all the same: the reply is late, not a stray.
        QTest::newRow("late past the time-out")
            << QStringList{at(0, "S", read), at(5500, "R", reply)}
            << 1 << good + QStringLiteral(" · 应答 5500.0 ms · 迟到或不确定：应答超时后才到") << true << QStringLiteral("正常");
        // Noise, then a whole right reply: the note says where it stands.
        QTest::newRow("noise first")
            << QStringList{at(0, "S", read), at(12, "R", QStringLiteral("AA BB CC DD EE ") + reply)}
            << 1 << QStringLiteral("噪声 5 字节 · 偏移 5 处是完整正确的应答：") + good + QStringLiteral(" · 应答 12.0 ms")
            << true << QStringLiteral("噪声");
        QTest::newRow("noise first, low bytes")
            << QStringList{at(0, "S", read), at(12, "R", QStringLiteral("11 22 33 ") + reply)}
            << 1 << QStringLiteral("噪声 3 字节 · 偏移 3 处是完整正确的应答：") + good + QStringLiteral(" · 应答 12.0 ms")
            << true << QStringLiteral("噪声");
        QTest::newRow("one noise byte first")
            << QStringList{at(0, "S", read), at(12, "R", QStringLiteral("AA ") + reply)}
            << 1 << QStringLiteral("噪声 1 字节 · 偏移 1 处是完整正确的应答：") + good + QStringLiteral(" · 应答 12.0 ms")
            << true << QStringLiteral("噪声");
        // Another station's whole reply behind noise is no reply at an offset.
        QTest::newRow("noise, then another station")
            << QStringList{at(0, "S", read), at(12, "R", QStringLiteral("11 22 07 03 04 09 E6 17 70 70 4C"))}
            << 1 << QStringLiteral("站号 17 · 22 其他功能 · CRC 错误 · 站号不符 · 应答 12.0 ms") << true
            << QStringLiteral("CRC 错误");
        // A write's exception reply while a read waits: paired with the write.
        QTest::newRow("write refused while a read waits")
            << QStringList{at(0, "S", read), at(10, "S", QStringLiteral("01 06 0A 03 00 01 BB D2")),
                           at(20, "R", QStringLiteral("01 86 02 C3 A1"))}
            << 1 << QStringLiteral("站号 1 · 异常应答 86 · 代码 02 非法数据地址 · CRC 正确 · 应答 10.0 ms") << true
            << QStringLiteral("正常");
        QTest::newRow("own station first") << QStringList{at(0, "S", read), at(10, "S", QStringLiteral("07 03 00 00 00 02 C4 6D")),
                                                          at(30, "R", QStringLiteral("07 03 04 09 E6 17 70 70 4C"))}
                                           << 1 << QStringLiteral("站号 7 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 20.0 ms")
                                           << false << QStringLiteral("正常");
    }

    void pairing()
    {
        QFETCH(QStringList, script);
        QFETCH(int, fromEnd);
        QFETCH(QString, note);
        QFETCH(bool, fault);
        QFETCH(QString, verdict);
        TrafficLog log;
        for (const QString &line : script) {
            const TimeUs t = TimeUs(line.section(QLatin1Char(' '), 0, 0).toLongLong() * 1000);
            const QString kind = line.section(QLatin1Char(' '), 1, 1);
            const auto bytes = bytesFromHex(line.section(QLatin1Char(' '), 2));
            if (kind == QLatin1String("S"))
                log.addSent(t, bytes.data(), bytes.size());
            else if (kind == QLatin1String("R"))
                log.addReceived(t, bytes.data(), bytes.size());
            else
                log.expire(t);
        }
        QVERIFY(log.size() >= std::size_t(fromEnd));
        const TrafficEntry &row = log.at(log.size() - std::size_t(fromEnd));
        QCOMPARE(qs(row.note()), note);
        QCOMPARE(row.fault, fault);
        if (row.direction == Direction::Received)
            QCOMPARE(qs(verdictText(row.verdict)), verdict);
    }

    // When the first request waiting is due to be given up: the earliest of
    // them, the next once it is answered, none for a search try (it waits
    // until the search's next try) or when nothing waits.
    void nextDeadline()
    {
        const auto read = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto reply = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4C"));
        TrafficLog log;
        log.setReplyTimeoutMs(300);
        QCOMPARE(log.nextDeadline(), ReplyMatcher::kNoDeadline);
        log.addSent(1'000'000, read.data(), read.size());
        log.addSent(1'050'000, read.data(), read.size());
        QCOMPARE(log.nextDeadline(), TimeUs(1'300'000));
        log.addReceived(1'060'000, reply.data(), reply.size());
        QCOMPARE(log.nextDeadline(), TimeUs(1'350'000));
        log.addReceived(1'110'000, reply.data(), reply.size());
        QCOMPARE(log.nextDeadline(), ReplyMatcher::kNoDeadline);
        log.setSearchMarked(true, 1'200'000);
        log.addSent(1'200'000, read.data(), read.size());
        QCOMPARE(log.waiting(), std::size_t(1));
        QCOMPARE(log.nextDeadline(), ReplyMatcher::kNoDeadline);
    }

    // The rows a technician filters for: each is a fault, shown as an event
    // with what it concerns.
    void eventRows()
    {
        TrafficLog log;
        const auto read = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        log.addSent(0, read.data(), read.size());
        log.expire(6'000'000);
        log.addEvent(7'000'000, std::string(kPortLostText) + "：the device hung up");
        log.addEvent(8'000'000, kReadHeldBackText);
        QCOMPARE(log.size(), std::size_t(4));
        const TrafficEntry &none = log.at(1);
        QCOMPARE(none.direction, Direction::Event);
        QCOMPARE(qs(directionText(none.direction)), QStringLiteral("事件"));
        QCOMPARE(qs(none.hexText()), QStringLiteral("01 03 00 00 00 02 C4 0B"));
        // Stamped when its time-out ran out, not when that was noticed.
        QCOMPARE(none.time, TimeUs(5'000'000));
        QCOMPARE(qs(none.note()), QStringLiteral("无应答 · 请求发出后 5.0 s 内没有应答"));
        QCOMPARE(qs(log.at(2).note()), QStringLiteral("串口已断开：the device hung up"));
        QCOMPARE(qs(log.at(3).note()), QStringLiteral("读取未发送：接收计数大于请求计数"));
        for (std::size_t i = 1; i < 4; ++i)
            QVERIFY(log.at(i).fault);
        // Once given up, a request is not waited for again.
        log.expire(20'000'000);
        QCOMPARE(log.size(), std::size_t(4));
        // A broadcast expects no reply.
        const auto broadcast = bytesFromHex(QStringLiteral("00 06 0A 03 03 E8 7B 7D"));
        log.addSent(21'000'000, broadcast.data(), broadcast.size());
        log.expire(30'000'000);
        QCOMPARE(log.size(), std::size_t(5));
    }

    // The search's requests carry its mark, and so do their replies and
    // their 无应答 rows whenever these come; a try waits only until the next
    // one goes. A poll request still waiting when the search takes the line
    // is let go unjudged.
    void searchRowsMarked()
    {
        TrafficLog log;
        log.setReplyTimeoutMs(300);
        const auto poll = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto reply = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4C"));
        const auto tryFa = bytesFromHex(QStringLiteral("FA 03 00 00 00 01 91 81"));
        const auto found = bytesFromHex(QStringLiteral("05 03 02 00 05 89 87"));
        log.addSent(0, poll.data(), poll.size());
        log.setSearchMarked(true, 20'000);
        log.addSent(30'000, tryFa.data(), tryFa.size());
        log.addSent(100'000, tryFa.data(), tryFa.size());
        log.addReceived(130'000, found.data(), found.size());
        log.addSent(200'000, tryFa.data(), tryFa.size());
        log.setSearchMarked(false, 260'000);
        log.addSent(1'000'000, poll.data(), poll.size());
        log.addReceived(1'045'000, reply.data(), reply.size());
        QStringList rows;
        for (const TrafficEntry &e : log.rows())
            rows << QStringLiteral("%1 %2 %3").arg(e.time / 1000).arg(e.search ? "S" : "-").arg(qs(e.note()));
        const QString faTry = QStringLiteral("站号 250 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确");
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("0 - 站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确"),
                           QStringLiteral("20 - 未判定：查找设备接管线路时仍在等待应答"),
                           QStringLiteral("30 S 查找设备：") + faTry,
                           QStringLiteral("100 S 查找设备：无应答 · 请求发出后 70 ms 内没有应答"),
                           QStringLiteral("100 S 查找设备：") + faTry,
                           QStringLiteral("130 S 查找设备：站号 5 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 30.0 ms"),
                           QStringLiteral("200 S 查找设备：") + faTry,
                           QStringLiteral("260 S 查找设备：无应答 · 请求发出后 60 ms 内没有应答"),
                           QStringLiteral("1000 - 站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确"),
                           QStringLiteral("1045 - 站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 45.0 ms"),
                       }));
    }

    // A rack run lends the line as the search does, its rows labelled as the
    // rack's; the polling rows before and after it keep no mark.
    void rackRowsMarked()
    {
        TrafficLog log;
        log.setReplyTimeoutMs(300);
        const auto poll = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto read7 = bytesFromHex(QStringLiteral("07 03 00 00 00 01 84 6C"));
        const auto reply7 = bytesFromHex(QStringLiteral("07 03 02 00 05 F0 47"));
        log.addSent(0, poll.data(), poll.size());
        log.setRackMarked(true, 20'000);
        log.addSent(30'000, read7.data(), read7.size());
        log.addSent(100'000, read7.data(), read7.size());
        log.addReceived(130'000, reply7.data(), reply7.size());
        log.addSent(200'000, read7.data(), read7.size());
        log.setRackMarked(false, 260'000);
        log.addSent(1'000'000, poll.data(), poll.size());
        QStringList rows;
        for (const TrafficEntry &e : log.rows())
            rows << QStringLiteral("%1 %2%3 %4").arg(e.time / 1000).arg(e.search ? "L" : "-").arg(e.rack ? "R" : "-").arg(qs(e.note()));
        const QString read = QStringLiteral("站号 7 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确");
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("0 -- 站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确"),
                           QStringLiteral("20 -- 未判定：多站巡检接管线路时仍在等待应答"),
                           QStringLiteral("30 LR 多站巡检：") + read,
                           QStringLiteral("100 LR 多站巡检：无应答 · 请求发出后 70 ms 内没有应答"),
                           QStringLiteral("100 LR 多站巡检：") + read,
                           QStringLiteral("130 LR 多站巡检：站号 7 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 30.0 ms"),
                           QStringLiteral("200 LR 多站巡检：") + read,
                           QStringLiteral("260 LR 多站巡检：无应答 · 请求发出后 60 ms 内没有应答"),
                           QStringLiteral("1000 -- 站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确"),
                       }));
        QVERIFY(!log.rackMarked());
        QVERIFY(!log.searchMarked());
    }

    // A poll request still waiting is let go under the name of what took the
    // line, also when one kind of run follows the other.
    void notJudgedNamesWhatTookTheLine_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QStringList>("notes");
        const QString search = QStringLiteral("未判定：查找设备接管线路时仍在等待应答");
        const QString rack = QStringLiteral("未判定：多站巡检接管线路时仍在等待应答");
        QTest::newRow("search") << QStringLiteral("S") << QStringList{search};
        QTest::newRow("rack") << QStringLiteral("R") << QStringList{rack};
        QTest::newRow("search after a rack run") << QStringLiteral("RS") << QStringList{rack, search};
        QTest::newRow("rack run after a search") << QStringLiteral("SR") << QStringList{search, rack};
    }
    void notJudgedNamesWhatTookTheLine()
    {
        QFETCH(QString, runs);
        QFETCH(QStringList, notes);
        TrafficLog log;
        log.setReplyTimeoutMs(300);
        const auto poll = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        TimeUs t = 0;
        for (const QChar run : runs) {
            log.addSent(t, poll.data(), poll.size());
            const bool rack = run == QLatin1Char('R');
            rack ? log.setRackMarked(true, t + 20'000) : log.setSearchMarked(true, t + 20'000);
            rack ? log.setRackMarked(false, t + 100'000) : log.setSearchMarked(false, t + 100'000);
            t += 1'000'000;
        }
        QStringList got;
        for (const TrafficEntry &e : log.rows())
            if (e.direction == Direction::Event)
                got << qs(e.note());
        QCOMPARE(got, notes);
    }

    void floodKeepsItsLength()
    {
        TrafficLog log;
        const std::vector<std::uint8_t> flood(5000, 0x55);
        log.addReceived(0, flood.data(), flood.size());
        const TrafficEntry &e = log.at(0);
        QCOMPARE(e.length, std::size_t(5000));
        QCOMPARE(e.bytes.size(), TrafficLog::kMaxBytesKept);
        QVERIFY(e.fault);
        QCOMPARE(qs(e.note()), QStringLiteral("共 5000 字节，只保留前 1024 字节"));
        QVERIFY(qs(e.hexText()).endsWith(QStringLiteral("55 55 …")));
    }

    void times_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("clock");
        QTest::newRow("UTC+8") << qint64(1'798'714'164'123'456) << 480 << QStringLiteral("2026-12-31T18:49:24.123+08:00")
                               << QStringLiteral("18:49:24.123");
        QTest::newRow("UTC, year end") << qint64(1'798'761'599'999'000) << 0
                                       << QStringLiteral("2026-12-31T23:59:59.999+00:00") << QStringLiteral("23:59:59.999");
        QTest::newRow("UTC-3:30") << qint64(951'782'400'000'000) << -210
                                  << QStringLiteral("2000-02-28T20:30:00.000-03:30") << QStringLiteral("20:30:00.000");
        QTest::newRow("leap day") << qint64(951'868'799'500'000) << 0 << QStringLiteral("2000-02-29T23:59:59.500+00:00")
                                  << QStringLiteral("23:59:59.500");
    }

    void times()
    {
        QFETCH(qint64, us);
        QFETCH(int, offset);
        QFETCH(QString, iso);
        QFETCH(QString, clock);
        QCOMPARE(qs(isoTime(us, offset)), iso);
        QCOMPARE(qs(clockTime(us, offset)), clock);
        // The spreadsheet's spelling: the same date and time, the offset apart.
        QCOMPARE(qs(sheetTime(us, offset)), iso.left(23).replace(QLatin1Char('T'), QLatin1Char(' ')));
        QCOMPARE(qs(offsetText(offset)), QStringLiteral("UTC") + iso.right(6));
        // The same, appended, as the saves write them.
        std::string appended = "x";
        appendSheetTime(appended, us, offset);
        appendOffsetText(appended, offset);
        QCOMPARE(appended, "x" + sheetTime(us, offset) + offsetText(offset));
        // The zone of this process, as Qt sees it.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000);
        QCOMPARE(localOffsetMinutes(us), local.offsetFromUtc() / 60);
    }

    // The offset is the zone's at that instant, summer time included; the
    // cache of CSV rows asks the same.
    // The writer a save keeps from row to row spells each time as
    // appendSheetTime does: rows in one second, the next second, the next
    // day, going back, before 1970 and with the offset changing.
    void sheetTimeWriterAsAppend()
    {
        SheetTimeWriter writer;
        const auto same = [&writer](TimeUs t, int offset) {
            std::string want = "x", got = "x";
            appendSheetTime(want, t, offset);
            writer.append(got, t, offset);
            if (got != want)
                qWarning("%lld at %d: %s", static_cast<long long>(t), offset, got.c_str());
            return got == want;
        };
        // Around 1970 itself, to and fro across its first second.
        for (const TimeUs t : {1'500'000, 500'000, -500'000, 999'999, 0, -1, 1'000'000})
            QVERIFY(same(t, 480));
        std::mt19937_64 random(5);
        TimeUs t = -3 * 86'400'000'000LL - 999'999;
        int offset = 480;
        for (int i = 0; i < 50000; ++i) {
            switch (random() % 8) {
            case 0: t += TimeUs(random() % 2'000'000); break;
            case 1: t -= TimeUs(random() % 3'000'000); break;
            case 2: t += TimeUs(random() % 200'000'000'000); break;
            case 3: offset = int(random() % 1681) - 720; break;
            default: t += TimeUs(random() % 60'000); break;
            }
            QVERIFY(same(t, offset));
        }
    }

    void zoneOffsets_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("windowsRule");
        QTest::addColumn<qint64>("us");
        QTest::addColumn<int>("offset");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai") << QByteArray("CST-8")
                                       << qint64(1'798'714'164'123'456) << 480;
        QTest::newRow("Asia/Kathmandu") << QByteArray("Asia/Kathmandu") << QByteArray("NPT-5:45")
                                        << qint64(1'798'714'164'123'456) << 345;
        QTest::newRow("St. John's, winter") << QByteArray("America/St_Johns") << QByteArray("NST3:30")
                                            << qint64(951'782'400'000'000) << -210;
        // A rule's summer time follows the C library's own dates (Wine's: the system's zone).
        QTest::newRow("St. John's, summer") << QByteArray("America/St_Johns") << QByteArray()
                                            << qint64(1'782'864'000'000'000) << -150;
    }

    void zoneOffsets()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, windowsRule);
        QFETCH(qint64, us);
        QFETCH(int, offset);
        const QByteArray setting = zoneSetting(zone, windowsRule);
        if (setting.isEmpty())
            QSKIP("the C library here cannot read this zone");
        const ZoneSet set(setting);
        QCOMPARE(localOffsetMinutes(us), offset);
        OffsetCache cache;
        QCOMPARE(cache.at(us), offset);
    }

    // Both sides of a change of offset, in the order rows are written: the
    // cache that CSV rows go through must follow within the hour, also where
    // the change falls on the half hour (St. John's, Adelaide, Lord Howe's
    // half-hour summer time, Kathmandu's move to +05:45).
    void offsetChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("change"); // seconds since 1970, UTC
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("St. John's, spring") << QByteArray("America/St_Johns") << qint64(1772947800) << -210 << -150;
        QTest::newRow("St. John's, autumn") << QByteArray("America/St_Johns") << qint64(1793507400) << -150 << -210;
        QTest::newRow("Adelaide, autumn") << QByteArray("Australia/Adelaide") << qint64(1775320200) << 630 << 570;
        QTest::newRow("Adelaide, spring") << QByteArray("Australia/Adelaide") << qint64(1791045000) << 570 << 630;
        QTest::newRow("Lord Howe, autumn") << QByteArray("Australia/Lord_Howe") << qint64(1775314800) << 660 << 630;
        QTest::newRow("Lord Howe, spring") << QByteArray("Australia/Lord_Howe") << qint64(1791041400) << 630 << 660;
        QTest::newRow("Kathmandu, 1986") << QByteArray("Asia/Kathmandu") << qint64(504901800) << 330 << 345;
        QTest::newRow("Chatham, autumn") << QByteArray("Pacific/Chatham") << qint64(1775311200) << 825 << 765;
        QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << qint64(1774746000) << 60 << 120;
        QTest::newRow("New York, autumn") << QByteArray("America/New_York") << qint64(1793512800) << -240 << -300;
    }

    void offsetChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, change);
        QFETCH(int, before);
        QFETCH(int, after);
        if (!haveZone(zone))
            QSKIP("the C library here cannot read this zone");
        const ZoneSet set(zone);
        const qint64 at = change * 1000000;
        const struct {
            qint64 us;
            int offset;
        } rows[] = {
            {at - 3600000000LL, before}, {at - 1800000000LL, before}, {at - 1000, before}, {at, after},
            {at + 1000, after},          {at + 1799000000LL, after},  {at + 3600000000LL, after},
        };
        OffsetCache running;
        for (const auto &row : rows) {
            const QByteArray where = QByteArray::number(row.us - at) + " us from the change";
            QVERIFY2(localOffsetMinutes(row.us) == row.offset, where.constData());
            QVERIFY2(running.at(row.us) == row.offset, where.constData());
            OffsetCache fresh;
            QVERIFY2(fresh.at(row.us) == row.offset, where.constData());
        }
        // Rows out of order (a clock set back) go through the same cache.
        for (auto row = std::rbegin(rows); row != std::rend(rows); ++row)
            QCOMPARE(running.at(row->us), row->offset);
    }
};

QTEST_APPLESS_MAIN(TestFrameNotes)
#include "test_frame_notes.moc"
