// Line statistics from scripted, timed traffic, and the line time of a read.
#include "records/line_stats.h"
#include "records/line_time.h"
#include "records/reply_timeout.h"
#include "records/traffic_log.h"

#include <memory>
#include <utility>
#include <vector>

#include "wire_bytes.h"

#include <QtTest>

using namespace zpv::rec;
using zpvtest::bytesFromHex;

namespace {

const char *const kRead2 = "01 03 00 00 00 02 C4 0B";
const char *const kReply2 = "01 03 04 09 E6 17 70 16 4C";

// "ms S hex" sends a request, "ms R hex" receives a block, "ms X" looks for
// requests past the reply timeout, "ms I" hands the line to the controller
// search, "ms B" gives it back, "ms E" ends the run; times in ms. The
// statistics count the log's rows, as the records window wires them.
struct Played {
    TrafficLog log;
    LineStats stats;
    // The log's "无应答" rows of polling requests.
    std::uint64_t noReplyRows() const
    {
        std::uint64_t n = 0;
        for (const TrafficEntry &e : log.rows())
            n += e.note().rfind(kNoReplyText, 0) == 0 ? 1 : 0;
        return n;
    }
};

std::unique_ptr<Played> play(const QStringList &script, int timeoutMs = 0)
{
    auto p = std::make_unique<Played>();
    p->log.setRowSink([s = &p->stats](const TrafficEntry &e) { s->onRow(e); });
    p->log.setReplyTimeoutMs(timeoutMs);
    for (const QString &line : script) {
        const QString ms = line.section(QLatin1Char(' '), 0, 0);
        const QString kind = line.section(QLatin1Char(' '), 1, 1);
        const auto bytes = bytesFromHex(line.section(QLatin1Char(' '), 2));
        const TimeUs t = TimeUs(ms.toDouble() * 1000);
        if (kind == QLatin1String("S"))
            p->log.addSent(t, bytes.data(), bytes.size());
        else if (kind == QLatin1String("R"))
            p->log.addReceived(t, bytes.data(), bytes.size());
        else if (kind == QLatin1String("X"))
            p->log.expire(t);
        else if (kind == QLatin1String("I")) {
            p->stats.interrupt(t, true);
            p->log.setSearchMarked(true, t);
        } else if (kind == QLatin1String("B"))
            p->log.setSearchMarked(false, t);
        else
            p->stats.end(t);
    }
    return p;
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
        QTest::addColumn<int>("timeoutMs"); // 0: 5 s, the line not known
        // requests replies missing crc exceptions, then uncertain station noise
        QTest::addColumn<QString>("counts");
        // period mean/min/max, reply median/max, in ms
        QTest::addColumn<QString>("times");

        QTest::newRow("steady 50 ms") << QStringList{s(0, "S", kRead2), s(45, "R", kReply2), s(50, "S", kRead2),
                                                     s(95, "R", kReply2), s(100, "S", kRead2), s(145, "R", kReply2)} << 0
                                      << QStringLiteral("3 3 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // Polling at 1000 ms, each reply 1500 ms after its request: every
        // reply is timed at 1.5 s and none can be told apart from the next.
        QTest::newRow("late replies") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2), s(1500, "R", kReply2),
                                                     s(2000, "S", kRead2), s(2500, "R", kReply2), s(3000, "S", kRead2),
                                                     s(3500, "R", kReply2)} << 0
                                      << QStringLiteral("4 3 0 0 0 3 0 0")
                                      << QStringLiteral("1000.00 1000.00 1000.00 1500.00 1500.00");
        // The first reply never comes; the second comes 20 ms after its own
        // request, but nothing tells whose it is: timed from the oldest, not 20 ms.
        QTest::newRow("lost, then prompt") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2), s(1020, "R", kReply2),
                                                          s(6000, "X")} << 0
                                           << QStringLiteral("2 1 1 0 0 1 0 0")
                                           << QStringLiteral("1000.00 1000.00 1000.00 1020.00 1020.00");
        // Not missing before its time-out: it is still waited for.
        QTest::newRow("reply missing, then late") << QStringList{s(0, "S", kRead2), s(50, "S", kRead2),
                                                                s(51, "R", kReply2), s(100, "S", kRead2)} << 0
                                                  << QStringLiteral("3 1 0 0 0 1 0 0")
                                                  << QStringLiteral("50.00 50.00 50.00 51.00 51.00");
        QTest::newRow("unanswered past the timeout") << QStringList{s(0, "S", kRead2), s(4999, "X"), s(5000, "S", kRead2),
                                                                    s(5000, "X"), s(5020, "R", kReply2)} << 0
                                                     << QStringLiteral("2 1 1 0 0 0 0 0")
                                                     << QStringLiteral("5000.00 5000.00 5000.00 20.00 20.00");
        QTest::newRow("last request still open") << QStringList{s(0, "S", kRead2), s(20, "R", kReply2), s(50, "S", kRead2)} << 0
                                                 << QStringLiteral("2 1 0 0 0 0 0 0")
                                                 << QStringLiteral("50.00 50.00 50.00 20.00 20.00");
        // A log row is a block as it came (the recorder joins the pieces of
        // one): cut short, its rest a stray.
        QTest::newRow("reply in two blocks") << QStringList{s(0, "S", kRead2), s(10, "R", "01 03 04 09"),
                                                            s(130, "R", "E6 17 70 16 4C")} << 0
                                             << QStringLiteral("1 1 0 1 0 0 0 0") << QStringLiteral("- - - 10.00 10.00");
        QTest::newRow("two replies in one block") << QStringList{s(0, "S", kRead2), s(1000, "S", kRead2),
                                                                 s(1400, "R", QByteArray(kReply2).append(' ').append(kReply2).constData())} << 0
                                                  << QStringLiteral("2 2 0 0 0 1 0 0")
                                                  << QStringLiteral("1000.00 1000.00 1000.00 400.00 1400.00");
        // Cut short, then the next request: a reply, its CRC no good.
        QTest::newRow("only part of a reply") << QStringList{s(0, "S", kRead2), s(10, "R", "01 03 04 09"),
                                                             s(50, "S", kRead2)} << 0
                                              << QStringLiteral("2 1 0 1 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 10.00 10.00");
        QTest::newRow("bad CRC") << QStringList{s(0, "S", kRead2), s(40, "R", "01 03 04 09 E6 17 70 16 4D")} << 0
                                 << QStringLiteral("1 1 0 1 0 0 0 0") << QStringLiteral("- - - 40.00 40.00");
        QTest::newRow("exception reply") << QStringList{s(0, "S", kRead2), s(12, "R", "01 83 02 C0 F1")} << 0
                                         << QStringLiteral("1 1 0 0 1 0 0 0") << QStringLiteral("- - - 12.00 12.00");
        // Random bytes with the top bit of byte 1 set are no exception reply.
        QTest::newRow("noise with the exception bit") << QStringList{s(0, "S", kRead2), s(12, "R", "01 83 02 C0 F2")} << 0
                                                      << QStringLiteral("1 1 0 0 0 0 0 1") << QStringLiteral("- - - 12.00 12.00");
        QTest::newRow("noise, function FF") << QStringList{s(0, "S", kRead2), s(12, "R", "5A FF 13 00 9C")} << 0
                                            << QStringLiteral("1 1 0 0 0 0 0 1") << QStringLiteral("- - - 12.00 12.00");
        QTest::newRow("another station answers") << QStringList{s(0, "S", kRead2), s(30, "R", "07 03 04 09 E6 17 70 70 4C")} << 0
                                                 << QStringLiteral("1 1 0 0 0 0 1 0") << QStringLiteral("- - - 30.00 30.00");
        // The address read goes to FA and is answered by whichever station is there.
        QTest::newRow("address read, answered by station 7")
            << QStringList{s(0, "S", "FA 03 00 00 00 01 91 81"), s(15, "R", "07 03 02 00 07 71 86")} << 0
            << QStringLiteral("1 1 0 0 0 0 0 0") << QStringLiteral("- - - 15.00 15.00");
        QTest::newRow("stray block") << QStringList{s(0, "R", kReply2)} << 0 << QStringLiteral("0 0 0 0 0 0 0 0")
                                     << QStringLiteral("- - - - -");
        QTest::newRow("uneven periods, median of three")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(40, "S", kRead2), s(70, "R", kReply2),
                           s(100, "S", kRead2), s(120, "R", kReply2)} << 0
            << QStringLiteral("3 3 0 0 0 0 0 0") << QStringLiteral("50.00 40.00 60.00 20.00 30.00");
        // An even count has two middles: the lower one is reported.
        QTest::newRow("four replies, lower of the two middles")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(50, "S", kRead2), s(70, "R", kReply2),
                           s(100, "S", kRead2), s(130, "R", kReply2), s(150, "S", kRead2), s(190, "R", kReply2)} << 0
            << QStringLiteral("4 4 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 20.00 40.00");
        QTest::newRow("two replies, the faster one")
            << QStringList{s(0, "S", kRead2), s(35, "R", kReply2), s(60, "S", kRead2), s(65, "R", kReply2)} << 0
            << QStringLiteral("2 2 0 0 0 0 0 0") << QStringLiteral("60.00 60.00 60.00 5.00 35.00");
        QTest::newRow("write echo") << QStringList{s(0, "S", "01 06 0A 03 03 E8 7A AC"),
                                                   s(11, "R", "01 06 0A 03 03 E8 7A AC")} << 0
                                    << QStringLiteral("1 1 0 0 0 0 0 0") << QStringLiteral("- - - 11.00 11.00");
        // The search takes the line while a reply is on its way, for longer
        // than the reply timeout: that request is not judged, and the pause
        // is no period.
        QTest::newRow("line lent out mid-run")
            << QStringList{s(0, "S", kRead2), s(45, "R", kReply2), s(50, "S", kRead2), s(60, "I"), s(5060, "X"),
                           s(5090, "B"), s(5100, "S", kRead2), s(5145, "R", kReply2), s(5150, "S", kRead2),
                           s(5195, "R", kReply2)} << 0
            << QStringLiteral("4 3 0 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // Requests already past their time-out when the line is lent out
        // are missing; lending the line out does not take that back.
        QTest::newRow("line lent out behind missing replies")
            << QStringList{s(0, "S", kRead2), s(50, "S", kRead2), s(400, "I"), s(5090, "B"), s(5100, "S", kRead2),
                           s(5145, "R", kReply2)}
            << 300 << QStringLiteral("3 1 2 0 0 0 0 0") << QStringLiteral("50.00 50.00 50.00 45.00 45.00");
        // After the run ends, single reads and their replies are not its own.
        QTest::newRow("reads after the end") << QStringList{s(0, "S", kRead2), s(20, "R", kReply2), s(1000, "S", kRead2),
                                                            s(1020, "R", kReply2), s(1500, "E"), s(3000, "S", kRead2),
                                                            s(3020, "R", kReply2), s(8000, "S", kRead2), s(9000, "X")} << 0
                                             << QStringLiteral("2 2 0 0 0 0 0 0")
                                             << QStringLiteral("1000.00 1000.00 1000.00 20.00 20.00");
        // Polling at 1000 ms, replies 1 ms after each request, the one at
        // 3000 lost: exactly one 无应答, every later reply timed right, at any
        // reply time-out.
        const QStringList outage{s(0, "S", kRead2),    s(1, "R", kReply2),    s(1000, "S", kRead2), s(1001, "R", kReply2),
                                 s(2000, "S", kRead2), s(2001, "R", kReply2), s(3000, "S", kRead2), s(4000, "S", kRead2),
                                 s(4001, "R", kReply2), s(5000, "S", kRead2), s(5001, "R", kReply2), s(6000, "S", kRead2),
                                 s(6001, "R", kReply2), s(6500, "E"),         s(20000, "X")};
        for (int timeout : {300, 1500, 5000})
            QTest::newRow(qPrintable(QStringLiteral("outage, time-out %1 ms").arg(timeout)))
                << outage << timeout << QStringLiteral("7 6 1 0 0 0 0 0")
                << QStringLiteral("1000.00 1000.00 1000.00 1.00 1.00");
        // A controller 1500 ms slow at 1000 ms: every reply counted. Within a
        // longer time-out none is missing (each but the last has a newer
        // request waiting behind it); within a shorter one each request is
        // missing and each reply late, paired in order all the same. The run
        // ends before its last replies, which count only within their time-out.
        const QStringList slow{s(0, "S", kRead2),    s(1000, "S", kRead2), s(1500, "R", kReply2), s(2000, "S", kRead2),
                               s(2500, "R", kReply2), s(3000, "S", kRead2), s(3500, "R", kReply2), s(4000, "S", kRead2),
                               s(4100, "E"),          s(4500, "R", kReply2), s(5500, "R", kReply2), s(20000, "X")};
        QTest::newRow("slow controller, time-out 300 ms") << slow << 300 << QStringLiteral("5 3 5 0 0 3 0 0")
                                                          << QStringLiteral("1000.00 1000.00 1000.00 1500.00 1500.00");
        QTest::newRow("slow controller, time-out 2000 ms") << slow << 2000 << QStringLiteral("5 5 0 0 0 4 0 0")
                                                           << QStringLiteral("1000.00 1000.00 1000.00 1500.00 1500.00");
        QTest::newRow("slow controller, time-out 5000 ms") << slow << 5000 << QStringLiteral("5 5 0 0 0 4 0 0")
                                                           << QStringLiteral("1000.00 1000.00 1000.00 1500.00 1500.00");
        // A slow controller that answers in turn: each request waits behind
        // the last one's 1505 ms, so each reply comes 505 ms later than the
        // last. Paired in turn at any time-out; past it, missing and late, and
        // after the end late replies no longer count.
        const QStringList inTurn{s(0, "S", kRead2),    s(1000, "S", kRead2), s(1505, "R", kReply2), s(2000, "S", kRead2),
                                 s(3000, "S", kRead2), s(3010, "R", kReply2), s(4000, "S", kRead2), s(4515, "R", kReply2),
                                 s(5000, "S", kRead2), s(5100, "E"),          s(6020, "R", kReply2), s(7525, "R", kReply2),
                                 s(9030, "R", kReply2), s(20000, "X")};
        struct InTurn {
            int timeout;
            const char *counts, *times;
        };
        for (const InTurn &c : {InTurn{300, "6 3 6 0 0 3 0 0", "1000.00 1000.00 1000.00 2010.00 2515.00"},
                                InTurn{3000, "6 3 3 0 0 3 0 0", "1000.00 1000.00 1000.00 2010.00 2515.00"},
                                InTurn{5000, "6 6 0 0 0 5 0 0", "1000.00 1000.00 1000.00 2515.00 4030.00"}})
            QTest::newRow(qPrintable(QStringLiteral("controller answering in turn, time-out %1 ms").arg(c.timeout)))
                << inTurn << c.timeout << QString::fromLatin1(c.counts) << QString::fromLatin1(c.times);
        // A newer request takes the reply only when its time lies nearer the
        // last one measured by more than four to one: at exactly a quarter
        // (10 ms off against 40 ms) it stays with the oldest.
        QTest::newRow("a quarter exactly stays with the oldest")
            << QStringList{s(0, "S", kRead2), s(40, "R", kReply2), s(100, "S", kRead2), s(130, "S", kRead2),
                           s(180, "R", kReply2), s(20000, "X")}
            << 5000 << QStringLiteral("3 2 1 0 0 1 0 0") << QStringLiteral("65.00 30.00 100.00 40.00 80.00");
        // Only a reply that names its request sets the time the next pairing
        // leans on: noise paired by its time alone (250 ms) does not, so the
        // prompt reply at 2010 still goes to its own request, not the one
        // whose reply was lost.
        QTest::newRow("noise sets no reply time to lean on")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(100, "S", kRead2), s(350, "R", "5A FF 13 00 9C"),
                           s(1000, "S", kRead2), s(2000, "S", kRead2), s(2010, "R", kReply2), s(20000, "X")}
            << 5000 << QStringLiteral("4 3 1 0 0 0 0 1") << QStringLiteral("666.67 100.00 1000.00 10.00 250.00");
        // A write's exception reply while a read still waits: the write's.
        QTest::newRow("write refused while a read waits")
            << QStringList{s(0, "S", kRead2), s(10, "S", "01 06 0A 03 00 01 BB D2"), s(20, "R", "01 86 02 C3 A1")} << 0
            << QStringLiteral("2 1 0 0 1 0 0 0") << QStringLiteral("10.00 10.00 10.00 10.00 10.00");
        // Noise, then a whole right reply: one verdict, whatever the bytes.
        QTest::newRow("noise before a good reply")
            << QStringList{s(0, "S", kRead2), s(12, "R", "AA BB CC DD EE 01 03 04 09 E6 17 70 16 4C"), s(50, "S", kRead2),
                           s(62, "R", "11 22 33 44 55 01 03 04 09 E6 17 70 16 4C")}
            << 0 << QStringLiteral("2 2 0 0 0 0 0 2") << QStringLiteral("50.00 50.00 50.00 12.00 12.00");
        // The search's tries, answered or not, are none of the run's; the run
        // goes on after it.
        QTest::newRow("search between two polls")
            << QStringList{s(0, "S", kRead2), s(10, "R", kReply2), s(20, "I"), s(30, "S", "FA 03 00 00 00 01 91 81"),
                           s(100, "S", "FA 03 00 00 00 01 91 81"), s(110, "R", "5A FF 13 00 9C"),
                           s(140, "S", "FA 03 00 00 00 01 91 81"), s(150, "R", "05 03 02 00 05 89 87"), s(200, "B"),
                           s(1000, "S", kRead2), s(1010, "R", kReply2), s(20000, "X")}
            << 300 << QStringLiteral("2 2 0 0 0 0 0 0") << QStringLiteral("- - - 10.00 10.00");
    }

    void runs()
    {
        QFETCH(QStringList, script);
        QFETCH(int, timeoutMs);
        QFETCH(QString, counts);
        QFETCH(QString, times);
        const auto played = play(script, timeoutMs);
        const LineStats::Summary sum = played->stats.summary();
        // Missing means the log's 无应答 rows, no more, no less.
        QCOMPARE(sum.missing, played->noReplyRows());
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
        const auto played = play({s(0, "S", kRead2), s(50, "S", kRead2)});
        LineStats &stats = played->stats;
        QCOMPARE(stats.lastReadCount(), 2);
        stats.reset();
        const auto reply = bytesFromHex(QLatin1String(kReply2));
        played->log.addReceived(60'000, reply.data(), reply.size()); // answers nothing of the new run
        const auto sum = stats.summary();
        QCOMPARE(sum.requests + sum.replies + sum.missing, std::uint64_t(0));
        QVERIFY(!sum.periodMeanMs);
    }

    // A write keeps the count of the last read: the warning weighs a read.
    void writeKeepsTheReadCount()
    {
        const auto played = play({s(0, "S", "01 03 00 00 00 0D 84 0F"), s(50, "S", "01 06 0A 03 00 01 BB D2")});
        QCOMPARE(played->stats.lastReadCount(), 13);
    }

    // The search holds the line: a paused run says so until it polls again.
    void searchPausesTheRun()
    {
        // With no run going there is nothing to pause.
        LineStats idle;
        idle.interrupt(20'000, false);
        QVERIFY(!idle.summary().pausedAt);
        auto played = play({s(0, "S", kRead2), s(10, "R", kReply2), s(20, "I")});
        QCOMPARE(played->stats.summary().pausedAt.value_or(-1), TimeUs(20'000));
        QCOMPARE(played->stats.summary().pausedBy, LineStats::Holder::Search);
        {
            // A rack run pauses it the same way, and is named.
            auto racked = play({s(0, "S", kRead2), s(10, "R", kReply2)});
            racked->stats.interrupt(30'000, true, LineStats::Holder::Rack);
            QCOMPARE(racked->stats.summary().pausedAt.value_or(-1), TimeUs(30'000));
            QCOMPARE(racked->stats.summary().pausedBy, LineStats::Holder::Rack);
            // With the run stopped nothing is paused, and the holder is not taken.
            racked->stats.end(40'000);
            racked->stats.interrupt(50'000, true, LineStats::Holder::Search);
            QVERIFY(!racked->stats.summary().pausedAt);
        }
        played->log.setSearchMarked(false, 500'000);
        const auto read = bytesFromHex(QLatin1String(kRead2));
        played->log.addSent(1'000'000, read.data(), read.size());
        QVERIFY(!played->stats.summary().pausedAt);
        // The line lost ends the run there, and says so.
        played->stats.lineLost(1'500'000);
        QVERIFY(played->stats.summary().lineLost);
        QCOMPARE(played->stats.summary().endedAt.value_or(-1), TimeUs(1'500'000));
    }

    void endTellsWhen()
    {
        const auto played = play({s(0, "S", kRead2), s(1500, "E"), s(2000, "E")});
        LineStats &stats = played->stats;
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

    // A request's reply time-out from the line: its bytes and its reply's
    // with their gaps, plus the turnaround, never under the floor.
    void replyTimeoutFromTheLine_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("ms");
        const QString read13 = QStringLiteral("01 03 00 00 00 0D 84 0F");
        QTest::newRow("13 registers at 9600: the floor") << QStringLiteral("9600,N,8,1") << read13 << kMinReplyTimeoutMs;
        QTest::newRow("13 registers at 1200") << QStringLiteral("1200,N,8,1") << read13 << 409;
        QTest::newRow("13 registers at 1200, two stop bits") << QStringLiteral("1200,N,8,2") << read13 << 447;
        QTest::newRow("a write at 600: its echo") << QStringLiteral("600,N,8,1") << QStringLiteral("01 06 0A 03 00 01 BB D2")
                                                  << 409;
    }
    void replyTimeoutFromTheLine()
    {
        QFETCH(QString, settings);
        QFETCH(QString, request);
        QFETCH(int, ms);
        const auto line = parseLineFormat(settings.toStdString());
        QVERIFY(line);
        const auto bytes = bytesFromHex(request);
        QCOMPARE(defaultReplyTimeoutMs(bytes.data(), bytes.size(), *line), ms);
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
