// The report's and the recording's texts: limits as stated, the station
// table's figures and verdicts, the time span, and the names a long
// recording's files take hour by hour or day by day.
#include "rack/rack_report.h"

#include "codec/crc16.h"

#include <QtTest>

using namespace zpv::rack;

namespace {

// Builds a whole reply to a read of 13 registers: station, function 3, 26 data bytes and the CRC
// with its low byte first. The temperature is in hundredths.
std::vector<std::uint8_t> reply(int station, int temperature)
{
    std::vector<std::uint8_t> b{std::uint8_t(station), 3, 26};
    for (int k = 0; k < 13; ++k) {
        // Register 0 is the temperature and register 1 a humidity of 60.00. The 9600 in register
        // 12 comes out as the last field of a recording line.
        const int v = k == 0 ? temperature : k == 1 ? 6000 : k == 12 ? 9600 : 0;
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v & 0xFF));
    }
    const std::uint16_t crc = zpv::crc16Modbus(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

// 2026-01-01 08:00:00 UTC.
constexpr TimeMs kStart = 1767254400000;

// Three rounds of stations 1, 7 and 42 at one second: 7 reads 24.00, 25.00,
// 26.00 against a fixed 24.50..25.50; 42 is silent in round 2.
RackRun threeRounds()
{
    Plan p;
    p.stations = {1, 7, 42};
    // Without retries a single silence closes the read as missed, so round 2 counts exactly one
    // failure for station 42.
    p.retries = 0;
    p.limits[0] = {Limit::Fixed, 24.5, 25.5};
    RackRun run(p);
    for (int round = 0; round < 3; ++round) {
        // Each round starts a full second after the one before, whatever time its reads took.
        TimeMs now = kStart + 1000 * round;
        run.startRound(now);
        // Must follow the order of p.stations: run.answer() is not told the station, and a silent
        // one leaves no bytes to tell it by.
        for (int st : {1, 7, 42}) {
            // The answers fall 50, 100 and 150 ms into the round, which gives the .100 of station
            // 7 and the .150 of station 42 in the expected times.
            now += 50;
            std::vector<std::uint8_t> b;
            if (st == 1)
                b = reply(1, 2500);
            else if (st == 7)
                b = reply(7, 2400 + 100 * round);
            else if (round != 1)
                b = reply(42, 2510);
            // An empty vector is how silence is passed on. 40 is the elapsed time and now the
            // moment of the answer.
            run.answer(b.data(), b.size(), 40, now);
        }
    }
    return run;
}

} // namespace

class TestRackReport : public QObject {
    Q_OBJECT
private slots:
    void limitTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("text");
        // Bounds are set here on purpose to show that they are ignored when the kind is None.
        QTest::newRow("none") << int(Limit::None) << 1.0 << 2.0 << "";
        QTest::newRow("fixed") << int(Limit::Fixed) << 24.0 << 26.5 << "24.00 ~ 26.50";
        QTest::newRow("fixed below zero") << int(Limit::Fixed) << -10.0 << 0.0 << "-10.00 ~ 0.00";
        // Median bounds are offsets from the median, so the upper one carries a plus sign; fixed
        // bounds are plain readings and do not.
        QTest::newRow("median") << int(Limit::Median) << -0.5 << 0.5 << "中位数 -0.50 ~ +0.50";
    }
    void limitTexts()
    {
        QFETCH(int, kind);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(limitText({Limit::Kind(kind), low, high})), text);
    }

    void allLimits()
    {
        // No limit is set for any row, which must give the word for none and not an empty text.
        Limits l{};
        QCOMPARE(QString::fromStdString(limitsText(l)), QStringLiteral("无"));
        // The index is the register row, 0 for temperature and 1 for humidity. Rows without a
        // limit are left out of the joined text.
        l[0] = {Limit::Median, -0.5, 0.5};
        l[1] = {Limit::Fixed, 40, 80};
        QCOMPARE(QString::fromStdString(limitsText(l)),
                 QStringLiteral("温度值 中位数 -0.50 ~ +0.50；湿度值 40.00 ~ 80.00"));
    }

    // Per station: reads, good ones, each kind of failure with its first and
    // last time, the spread of its readings and the verdict.
    void stationTable()
    {
        const RackRun run = threeRounds();
        const auto columns = reportColumns();
        // An offset of 0 minutes prints the times in UTC, so they start at 08:00 as kStart does.
        const auto rows = reportRows(run, 0);
        QCOMPARE(int(rows.size()), 3);
        // Finds a cell by its column title, so the checks do not depend on the order of the
        // columns.
        const auto cell = [&](int row, const char *column) {
            const auto it = std::find(columns.begin(), columns.end(), std::string(column));
            [&] { QVERIFY2(it != columns.end(), column); }();
            return QString::fromStdString(rows[std::size_t(row)][std::size_t(it - columns.begin())]);
        };
        QCOMPARE(cell(0, "站号"), QStringLiteral("1"));
        QCOMPARE(cell(0, "结论"), QStringLiteral("合格"));
        QCOMPARE(cell(0, "温度平均"), QStringLiteral("25.00"));
        QCOMPARE(cell(0, "无应答次数"), QStringLiteral("0"));
        // A failure that did not occur leaves its time blank, while its count is still written as
        // 0.
        QCOMPARE(cell(0, "无应答首次"), QString());
        // 7: out of limit in rounds 1 and 3, its spread over all three.
        QCOMPARE(cell(1, "读取次数"), QStringLiteral("3"));
        // A reading outside the limits is still a good read: three succeed although two of them
        // are out of limit.
        QCOMPARE(cell(1, "成功"), QStringLiteral("3"));
        QCOMPARE(cell(1, "超限次数"), QStringLiteral("2"));
        // Round 1 starts at kStart and station 7 answers 100 ms later. The last breach is in round
        // 3, at 2000 + 100 ms.
        QCOMPARE(cell(1, "超限首次"), QStringLiteral("2026-01-01 08:00:00.100"));
        QCOMPARE(cell(1, "超限末次"), QStringLiteral("2026-01-01 08:00:02.100"));
        QCOMPARE(cell(1, "温度最低"), QStringLiteral("24.00"));
        // The readings outside the limits count in the spread too: (24 + 25 + 26) / 3 = 25.
        QCOMPARE(cell(1, "温度平均"), QStringLiteral("25.00"));
        QCOMPARE(cell(1, "温度最高"), QStringLiteral("26.00"));
        QCOMPARE(cell(1, "湿度平均"), QStringLiteral("60.00"));
        QCOMPARE(cell(1, "结论"), QStringLiteral("不合格"));
        // 42: one missed read in round 2.
        QCOMPARE(cell(2, "成功"), QStringLiteral("2"));
        QCOMPARE(cell(2, "无应答次数"), QStringLiteral("1"));
        // Round 2 starts at one second and station 42 is due 150 ms in. With a single miss the
        // first and last time are the same.
        QCOMPARE(cell(2, "无应答首次"), QStringLiteral("2026-01-01 08:00:01.150"));
        QCOMPARE(cell(2, "无应答末次"), QStringLiteral("2026-01-01 08:00:01.150"));
        QCOMPARE(cell(2, "CRC 错误次数"), QStringLiteral("0"));
        // One missed read is enough to fail the station, though both of its readings, 25.10, are
        // within the limits.
        QCOMPARE(cell(2, "结论"), QStringLiteral("不合格"));
        // A station never read: no figures, no pass.
        Plan p;
        p.stations = {9};
        const auto none = reportRows(RackRun(p), 0);
        // The verdict is the last column. Having no failures does not pass a station that has no
        // good read either.
        QCOMPARE(QString::fromStdString(none[0].back()), QStringLiteral("不合格"));
        QCOMPARE(QString::fromStdString(none[0][columns.size() - 2]), QString());
    }

    void headAndCsv()
    {
        const RackRun run = threeRounds();
        // In order: title, port, baud rate, offset from UTC in minutes, and whether the run was
        // stopped by the loss of the port.
        ReportHead head{"老化 \"A\" 架", "COM1 (/dev/pts/3)", 9600, 480, true};
        const auto lines = reportHeadLines(run, head);
        const auto value = [&](const char *name) {
            for (const auto &[n, v] : lines)
                if (n == name)
                    return QString::fromStdString(v);
            return QStringLiteral("<none>");
        };
        // 480 minutes move 08:00 UTC to 16:00. The last answer comes at 2.150 s and the span shows
        // whole seconds.
        QCOMPARE(value("时间"), QStringLiteral("2026-01-01 16:00:00 至 2026-01-01 16:00:02 (UTC+08:00)"));
        QCOMPARE(value("轮数"), QStringLiteral("3"));
        QCOMPARE(value("合格"), QStringLiteral("1 / 3"));
        QCOMPARE(value("限值"), QStringLiteral("温度值 24.50 ~ 25.50"));
        QVERIFY(value("说明").contains(QStringLiteral("断开")));
        const std::string bytes = reportCsv(run, head);
        // Searching backwards from position 0 can match just at the start, which makes this a test
        // for the prefix.
        QVERIFY(bytes.rfind("\xEF\xBB\xBF\xE6\xA0\x87", 0) == 0); // the mark, then 标
        const QString csv = QString::fromStdString(bytes);
        // A field containing quotes is put in quotes and its own quotes are doubled; lines end in
        // CR LF.
        QVERIFY(csv.contains(QStringLiteral("标题,\"老化 \"\"A\"\" 架\"\r\n")));
        // The row of station 7 begins with its number, three reads and three good ones.
        QVERIFY(csv.contains(QStringLiteral("\r\n7,3,3,")));
        head.stoppedByLoss = false;
        QCOMPARE(value("<none>"), QStringLiteral("<none>"));
        // The note on the lost port must go when the flag is cleared, with the run itself
        // unchanged.
        QVERIFY(!QString::fromStdString(reportCsv(run, head)).contains(QStringLiteral("断开")));
    }

    void recordingRows()
    {
        const RackRun run = threeRounds();
        // 42's last read was good: its values; a failed one leaves them blank.
        const QString good = QString::fromStdString(recordingLine(run.stations()[2], 0));
        // The 13 registers follow time, station and state. Most are written as hundredths, but the
        // third and the last two appear as whole numbers.
        QCOMPARE(good, QStringLiteral("2026-01-01 08:00:02.150,42,正常,25.10,60.00,0,0.00,0.00,0.00,0.00,0.00,0.00,"
                                      "0.00,0.00,0,9600\r\n"));
        // A reading out of limit keeps its value in the recording; the state field alone marks it.
        QCOMPARE(QString::fromStdString(recordingLine(run.stations()[1], 0)).section(QLatin1Char(','), 2, 3),
                 QStringLiteral("超限,26.00"));
        Plan p;
        p.stations = {5};
        RackRun dead(p);
        dead.startRound(kStart);
        dead.answer(nullptr, 0, 0, kStart);
        // The line carries the time of this second silent answer, not of the first one at kStart.
        dead.answer(nullptr, 0, 0, kStart + 90);
        // The blank fields keep their commas, so a failed read has as many columns as a good one.
        QCOMPARE(QString::fromStdString(recordingLine(dead.stations()[0], 0)),
                 QStringLiteral("2026-01-01 08:00:00.090,5,无应答,,,,,,,,,,,,,\r\n"));
        QVERIFY(recordingHeader().rfind("\xEF\xBB\xBF时间,站号,状态,温度值,湿度值,继电状态,", 0) == 0);
    }

    void fileNames_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("split");
        QTest::addColumn<QString>("name");
        QTest::newRow("whole run") << qint64(kStart) << 480 << int(Split::None) << "架A.csv";
        QTest::newRow("hourly") << qint64(kStart) << 480 << int(Split::Hourly) << "架A_20260101_16.csv";
        // Eight hours on it is 16:00 UTC, which is midnight at +480 minutes, so both the date and
        // the hour in the name have moved on.
        QTest::newRow("hourly past midnight local") << qint64(kStart + 8 * 3600000LL) << 480 << int(Split::Hourly)
                                                    << "架A_20260102_00.csv";
        // 3599999 ms is one short of the hour: 08:59:59.999 still belongs to the file of hour 08.
        QTest::newRow("last second of the hour") << qint64(kStart + 3599999) << 0 << int(Split::Hourly)
                                                 << "架A_20260101_08.csv";
        QTest::newRow("daily") << qint64(kStart) << 0 << int(Split::Daily) << "架A_20260101.csv";
        // -600 minutes turn 08:00 into 22:00 of the day before, so the name goes back over the
        // turn of the year.
        QTest::newRow("daily behind UTC") << qint64(kStart) << -600 << int(Split::Daily) << "架A_20251231.csv";
    }
    void fileNames()
    {
        QFETCH(qint64, at);
        QFETCH(int, offset);
        QFETCH(int, split);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(recordingFileName("架A", at, offset, Split(split))), name);
    }
};

QTEST_APPLESS_MAIN(TestRackReport)
#include "test_rack_report.moc"
