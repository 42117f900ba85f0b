// Line statistics from scripted, timed traffic, and the line time of a read.
#include "records/line_stats.h"
#include "records/line_time.h"

#include "wire_bytes.h"

#include <QtTest>

using namespace zpv::rec;
using zpvtest::bytesFromHex;

namespace {

const char *const kRead2 = "01 03 00 00 00 02 C4 0B";
const char *const kReply2 = "01 03 04 09 E6 17 70 16 4C";

// "ms S hex" sends a request, "ms R hex" receives a block, "ms X" looks for
// requests past the reply timeout, "ms I" hands the line to something else
// for a while, "ms E" ends the run; times in ms.
LineStats play(const QStringList &script)
{
    LineStats stats;
    for (const QString &line : script) {
        const QString ms = line.section(QLatin1Char(' '), 0, 0);
        const QString kind = line.section(QLatin1Char(' '), 1, 1);
        const auto bytes = bytesFromHex(line.section(QLatin1Char(' '), 2));
        const TimeUs t = TimeUs(ms.toDouble() * 1000);
        if (kind == QLatin1String("S"))
            stats.onRequest(t, bytes.data(), bytes.size());
        else if (kind == QLatin1String("R"))
            stats.onBlock(t, bytes.data(), bytes.size());
        else if (kind == QLatin1String("X"))
            stats.expire(t);
        else if (kind == QLatin1String("I"))
            stats.interrupt();
        else
            stats.end(t);
    }
    return stats;
}

QString s(double ms, const char *kind, const char *hex = "")
{
    return QStringLiteral("%1 %2 %3").arg(ms).arg(QLatin1String(kind), QLatin1String(hex));
}

QString opt(const std::optional<double> &v) { return v ? QString::number(*v, 'f', 2) : QStringLiteral("-"); }

} // namespace

class TestLineStats : public QObject
{
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<QStringList>("script");
        // requests replies missing crc exceptions, then uncertain station noise
        QTest::addColumn<QString>("counts");
        // period mean/min/max, reply median/max, in ms
        QTest::addColumn<QString>("times");

        QTest::newRow("steady 50 ms") << QStringList{s(0, "S", kRead2), s(45, "R", kReply2), s(50, "S", kRead2),
                                                     s(95, "R", kReply2), s(100, "S", kRead2), s(145, "R", kReply2)}
                                      << QStringLiteral("3 3 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // Polling at 1000 ms, each reply 1500 ms after its request: every
        // reply is timed at 1.5 s and none can be told apart from the next.
        QTest::newRow("late replies") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2), s(1500, "R", kReply2),
                                                     s(2000, "S", kRead2), s(2500, "R", kReply2), s(3000, "S", kRead2),
                                                     s(3500, "R", kReply2)}
                                      << QStringLiteral("4 3 0 0 0 3 0 0")
                                      << QStringLiteral("1000.00 1000.00 1000.00 1500.00 1500.00");
        // The first reply never comes; the second comes 20 ms after its own
        // request, but nothing tells whose it is: timed from the oldest, not 20 ms.
        QTest::newRow("lost, then prompt") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2), s(1020, "R", kReply2),
                                                          s(6000, "X")}
                                           << QStringLiteral("2 1 1 0 0 1 0 0")
                                           << QStringLiteral("1000.00 1000.00 1000.00 1020.00 1020.00");
        QTest::newRow("reply missing, then late") << QStringList{s(0, "S", kRead2), s(50, "S", kRead2),
                                                                s(51, "R", kReply2), s(100, "S", kRead2)}
                                                  << QStringLiteral("3 1 1 0 0 1 0 0")
                                                  << QStringLiteral("50.00 50.00 50.00 51.00 51.00");
        QTest::newRow("unanswered past the timeout") << QStringList{s(0, "S", kRead2), s(4999, "X"), s(5000, "S", kRead2),
                                                                    s(5000, "X"), s(5020, "R", kReply2)}
                                                     << QStringLiteral("2 1 1 0 0 0 0 0")
                                                     << QStringLiteral("5000.00 5000.00 5000.00 20.00 20.00");
        QTest::newRow("last request still open") << QStringList{s(0, "S", kRead2), s(20, "R", kReply2), s(50, "S", kRead2)}
                                                 << QStringLiteral("2 1 0 0 0 0 0 0")
                                                 << QStringLiteral("50.00 50.00 50.00 20.00 20.00");
        QTest::newRow("reply in two blocks") << QStringList{s(0, "S", kRead2), s(10, "R", "01 03 04 09"),
                                                            s(30, "R", "E6 17 70 16 4C")}
                                             << QStringLiteral("1 1 0 0 0 0 0 0") << QStringLiteral("- - - 30.00 30.00");
        QTest::newRow("two replies in one block") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2),
                                                                 s(1400, "R", QByteArray(kReply2).append(' ').append(kReply2).constData())}
                                                  << QStringLiteral("2 2 0 0 0 1 0 0")
                                                  << QStringLiteral("1000.00 1000.00 1000.00 400.00 1400.00");
        QTest::newRow("only part of a reply") << QStringList{s(0, "S", kRead2), s(10, "R", "01 03 04 09"),
                                                             s(50, "S", kRead2)}
                                              << QStringLiteral("2 0 1 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 - -");
        QTest::newRow("bad CRC") << QStringList{s(0, "S", kRead2), s(40, "R", "01 03 04 09 E6 17 70 16 4D")}
                                 << QStringLiteral("1 1 0 1 0 0 0 0") << QStringLiteral("- - - 40.00 40.00");
        QTest::newRow("exception reply") << QStringList{s(0, "S", kRead2), s(12, "R", "01 83 02 C0 F1")}
                                         << QStringLiteral("1 1 0 0 1 0 0 0") << QStringLiteral("- - - 12.00 12.00");
        // Random bytes with the top bit of byte 1 set are no exception reply.
        QTest::newRow("noise with the exception bit") << QStringList{s(0, "S", kRead2), s(12, "R", "01 83 02 C0 F2")}
                                                      << QStringLiteral("1 1 0 0 0 0 0 1") << QStringLiteral("- - - 12.00 12.00");
        QTest::newRow("noise, function FF") << QStringList{s(0, "S", kRead2), s(12, "R", "5A FF 13 00 9C")}
                                            << QStringLiteral("1 1 0 0 0 0 0 1") << QStringLiteral("- - - 12.00 12.00");
        QTest::newRow("another station answers") << QStringList{s(0, "S", kRead2), s(30, "R", "07 03 04 09 E6 17 70 70 4C")}
                                                 << QStringLiteral("1 1 0 0 0 0 1 0") << QStringLiteral("- - - 30.00 30.00");
        // The address read goes to FA and is answered by whichever station is there.
        QTest::newRow("address read, answered by station 7")
            << QStringList{s(0, "S", "FA 03 00 00 00 01 91 81"), s(15, "R", "07 03 02 00 07 71 86")}
            << QStringLiteral("1 1 0 0 0 0 0 0") << QStringLiteral("- - - 15.00 15.00");
        QTest::newRow("stray block") << QStringList{s(0, "R", kReply2)} << QStringLiteral("0 0 0 0 0 0 0 0")
                                     << QStringLiteral("- - - - -");
        QTest::newRow("uneven periods, median of three")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(40, "S", kRead2), s(70, "R", kReply2),
                           s(100, "S", kRead2), s(120, "R", kReply2)}
            << QStringLiteral("3 3 0 0 0 0 0 0") << QStringLiteral("50.00 40.00 60.00 20.00 30.00");
        // An even count has two middles: the lower one is reported.
        QTest::newRow("four replies, lower of the two middles")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(50, "S", kRead2), s(70, "R", kReply2),
                           s(100, "S", kRead2), s(130, "R", kReply2), s(150, "S", kRead2), s(190, "R", kReply2)}
            << QStringLiteral("4 4 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 20.00 40.00");
        QTest::newRow("two replies, the faster one")
            << QStringList{s(0, "S", kRead2), s(35, "R", kReply2), s(60, "S", kRead2), s(65, "R", kReply2)}
            << QStringLiteral("2 2 0 0 0 0 0 0") << QStringLiteral("60.00 60.00 60.00 5.00 35.00");
        QTest::newRow("write echo") << QStringList{s(0, "S", "01 06 0A 03 03 E8 7A AC"), s(9, "R", "01 06 0A 03"),
                                                   s(11, "R", "03 E8 7A AC")}
                                    << QStringLiteral("1 1 0 0 0 0 0 0") << QStringLiteral("- - - 11.00 11.00");
        // The search takes the line while a reply is on its way, for longer
        // than the reply timeout: that request is not judged, and the pause
        // is no period.
        QTest::newRow("line lent out mid-run")
            << QStringList{s(0, "S", kRead2), s(45, "R", kReply2), s(50, "S", kRead2), s(60, "I"), s(5060, "X"),
                           s(5100, "S", kRead2), s(5145, "R", kReply2), s(5150, "S", kRead2), s(5195, "R", kReply2)}
            << QStringLiteral("4 3 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // A request left without a reply as the next one went is missing
        // already; lending the line out does not take that back.
        QTest::newRow("line lent out behind a missing reply")
            << QStringList{s(0, "S", kRead2), s(50, "S", kRead2), s(60, "I"), s(5100, "S", kRead2),
                           s(5145, "R", kReply2)}
            << QStringLiteral("3 1 1 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // After the run ends, single reads and their replies are not its own.
        QTest::newRow("reads after the end") << QStringList{s(0, "S", kRead2), s(20, "R", kReply2), s(1000, "S", kRead2),
                                                            s(1020, "R", kReply2), s(1500, "E"), s(3000, "S", kRead2),
                                                            s(3020, "R", kReply2), s(8000, "S", kRead2), s(9000, "X")}
                                             << QStringLiteral("2 2 0 0 0 0 0 0")
                                             << QStringLiteral("1000.00 1000.00 1000.00 20.00 20.00");
    }

    void runs()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, counts);
        QFETCH(QString, times);
        const LineStats::Summary sum = play(script).summary();
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(sum.requests)
                     .arg(sum.replies)
                     .arg(sum.missing)
                     .arg(sum.crcErrors)
                     .arg(sum.exceptions)
                     .arg(sum.uncertain)
                     .arg(sum.stationErrors)
                     .arg(sum.noise),
                 counts);
        // The median lies within the times measured.
        if (sum.replyMedianMs)
            QVERIFY(*sum.replyMedianMs <= *sum.replyMaxMs);
        QCOMPARE(QStringList({opt(sum.periodMeanMs), opt(sum.periodMinMs), opt(sum.periodMaxMs), opt(sum.replyMedianMs),
                              opt(sum.replyMaxMs)})
                     .join(QLatin1Char(' ')),
                 times);
    }

    void resetStartsANewRun()
    {
        LineStats stats = play({s(0, "S", kRead2), s(50, "S", kRead2)});
        QCOMPARE(stats.lastReadCount(), 2);
        stats.reset();
        const auto reply = bytesFromHex(QLatin1String(kReply2));
        stats.onBlock(60'000, reply.data(), reply.size()); // answers nothing of the new run
        const auto sum = stats.summary();
        QCOMPARE(sum.requests + sum.replies + sum.missing, std::uint64_t(0));
        QVERIFY(!sum.periodMeanMs);
    }

    void endTellsWhen()
    {
        LineStats stats = play({s(0, "S", kRead2), s(1500, "E"), s(2000, "E")});
        QVERIFY(stats.ended());
        QCOMPARE(stats.summary().endedAt.value_or(-1), TimeUs(1'500'000));
        stats.reset();
        QVERIFY(!stats.summary().endedAt);
    }

    // The warning weighs what was measured once there is something: at 9600
    // baud 13 registers need 47.9 ms by the bytes alone, but a controller that
    // takes 41.9 ms to the end of its reply needs that plus the request.
    void neededPeriod_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<double>("measured"); // < 0: nothing measured yet
        QTest::addColumn<bool>("tooShort");
        QTest::newRow("50 ms, nothing measured") << 50 << -1.0 << false;
        QTest::newRow("47 ms, nothing measured") << 47 << -1.0 << true;
        QTest::newRow("50 ms, 41.9 ms measured") << 50 << 41.9 << true;
        QTest::newRow("60 ms, 41.9 ms measured") << 60 << 41.9 << false;
        QTest::newRow("50 ms, 30 ms measured") << 50 << 30.0 << false;
        QTest::newRow("47 ms, 10 ms measured: the bytes' floor") << 47 << 10.0 << true;
    }

    void neededPeriod()
    {
        QFETCH(int, period);
        QFETCH(double, measured);
        QFETCH(bool, tooShort);
        const auto line = parseLineFormat("9600,N,8,1");
        QVERIFY(line);
        QCOMPARE(QString::number(requestLineTimeMs(*line), 'f', 2), QStringLiteral("11.98"));
        const std::optional<double> m = measured < 0 ? std::nullopt : std::optional<double>(measured);
        QCOMPARE(periodTooShort(period, 13, *line, m), tooShort);
    }

    void lineTime_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("ms");
        QTest::newRow("13 registers at 9600") << QStringLiteral("9600,N,8,1") << 13 << 47.92;
        QTest::newRow("1 register at 38400") << QStringLiteral("38400,N,8,1") << 1 << 5.73;
        QTest::newRow("13 registers at 2400") << QStringLiteral("2400,N,8,1") << 13 << 191.67;
        QTest::newRow("even parity adds a bit") << QStringLiteral("9600,E,8,1") << 13 << 52.71;
        QTest::newRow("two stop bits") << QStringLiteral("9600,N,8,2") << 13 << 52.71;
        QTest::newRow("seven bits, odd parity") << QStringLiteral("9600,o,7,1") << 13 << 47.92;
    }

    void lineTime()
    {
        QFETCH(QString, settings);
        QFETCH(int, count);
        QFETCH(double, ms);
        const auto line = parseLineFormat(settings.toStdString());
        QVERIFY(line);
        QCOMPARE(QString::number(readLineTimeMs(count, *line), 'f', 2), QString::number(ms, 'f', 2));
        QVERIFY(periodTooShort(ms - 0.1, count, *line));
        QVERIFY(!periodTooShort(ms + 0.1, count, *line));
    }

    void lineFormatRefusesBadText()
    {
        for (const char *bad : {"", "9600", "9600,N,8", "x,N,8,1", "0,N,8,1", "9600,N,8,1,1", "82,01,-2,0",
                                "9600,N,-2,1", "9600,N,4,1", "9600,N,9,1", "9600,N,8,0", "9600,N,8,3", "9600,X,8,1",
                                "9600,NN,8,1", "9600,,8,1"})
            QVERIFY2(!parseLineFormat(bad), bad);
    }
};

QTEST_APPLESS_MAIN(TestLineStats)
#include "test_line_stats.moc"
