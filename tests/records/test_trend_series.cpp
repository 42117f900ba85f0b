// The chart's numbers taken from each read's rows, and min/max decimation per column.
#include "codec/number_text.h"
#include "records/readings_record.h"
#include "records/decimation.h"
#include "records/trend_series.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace zpv::rec;

namespace {

constexpr unsigned kAllRows = (1u << 13) - 1;

RegisterArray registers(std::uint16_t temperature, std::uint16_t humidity, std::uint16_t relay)
{
    return RegisterArray{temperature, humidity, relay, 3000, 2000, 50, 0, 8000, 4000, 100, 0, 1, 9600};
}

std::vector<double> xs(const std::vector<Point> &pts)
{
    std::vector<double> out;
    for (const Point &p : pts)
        out.push_back(std::isnan(p.y) ? -1 : p.x);
    return out;
}

} // namespace

class TestTrendSeries : public QObject
{
    Q_OBJECT

private slots:
    // The chart's numbers: each station's good readings that wrote the row.
    void takesOnlyGoodReachedRowsOfTheStation()
    {
        ReadingsRecord record;
        record.add(1'000'000, kAllRows, registers(2534, 6000, 1));
        // A read from register 2 reaches rows 2..12: rows 0 and 1 keep old values, drawn once.
        record.add(2'000'000, kAllRows & ~3u, registers(9999, 9999, 0));
        record.add(3'000'000, kAllRows, registers(2600, 6100, 1), zpv::Verdict::CrcWrong);
        record.add(4'000'000, kAllRows, registers(3000, 5000, 0), zpv::Verdict::Good, 42);
        record.add(5'000'000, kAllRows, registers(65535 - 500, 6200, 1)); // -5.00
        const ReadingsTable &t = record.table();
        const auto line = [&](int station, int row) {
            return trendLine(t, station, row, 0, 10, 800, INFINITY);
        };
        QCOMPARE(xs(line(1, 0).points), std::vector<double>({1, 5}));
        QCOMPARE(line(1, 0).points.back().y, -5.0);
        QCOMPARE(line(1, 0).lo, -5.0);
        QCOMPARE(line(1, 0).hi, 25.34);
        QCOMPARE(xs(line(1, 2).points), std::vector<double>({1, 2, 5}));
        QCOMPARE(xs(line(42, 1).points), std::vector<double>({4}));
        QCOMPARE(xs(line(kAllStations, 0).points), std::vector<double>({1, 4, 5}));
        QVERIFY(line(7, 0).points.empty());
        const TrendSpan span = trendSpan(t, 42);
        QVERIFY(span.any);
        QCOMPARE(span.first, 4.0);
        QCOMPARE(span.last, 4.0);
        QCOMPARE(trendSpan(t, kAllStations).last, 5.0);
        QVERIFY(!trendSpan(t, 7).any);
        QCOMPARE(record.stations(), std::vector<int>({1, 42}));
    }

    // Each line's number comes from its own register, however the registers
    // repeat across lines; a reading at the span's very end counts in the range.
    void numbersPerLineAndRangeToTheEnd()
    {
        ReadingsRecord record;
        record.add(1'000'000, kAllRows, registers(2500, 6000, 0));
        record.add(2'000'000, kAllRows, registers(2500, 2500, 1));
        record.add(10'000'000, kAllRows, registers(3000, 6000, 0));
        const auto lines = trendLines(record.table(), kAllStations, 7u, 0, 10, 800, INFINITY);
        std::vector<double> humidity, temperature;
        for (const auto &p : lines[1].points)
            humidity.push_back(p.y);
        for (const auto &p : lines[0].points)
            temperature.push_back(p.y);
        QCOMPARE(humidity, std::vector<double>({60, 25, 60}));
        QCOMPARE(temperature, std::vector<double>({25, 25, 30}));
        QCOMPARE(lines[0].hi, 30.0);
        QCOMPARE(lines[1].lo, 25.0);
    }

    // No line across a gap of more than a few periods; a point between two
    // gaps is listed to be marked. Both in few points and in many a column.
    void gapsBreakTheLine_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("passing through") << 100000;
        QTest::newRow("by columns") << 50;
        QTest::newRow("all in one column") << 1;
    }

    void gapsBreakTheLine()
    {
        QFETCH(int, columns);
        ReadingsRecord record;
        const auto at = [&](double secs, std::uint16_t v) {
            record.add(TimeUs(secs * 1e6), kAllRows, registers(v, 6000, 0));
        };
        for (int i = 0; i < 600; ++i)
            at(100 + i * 0.05, std::uint16_t(2500 + i % 7)); // 30 s at 50 ms
        at(176, 2600); // alone, 46 s after
        for (int i = 0; i < 600; ++i)
            at(222 + i * 0.05, std::uint16_t(2500 + i % 5));
        const ReadingsTable &t = record.table();
        const double gap = gapSeconds(t, kAllStations, 0);
        QCOMPARE(gap, 0.3); // 3.5 periods of 50 ms, never under 0.3 s
        const TrendLine line = trendLine(t, kAllStations, 0, 90, 260, columns, gap);
        std::vector<double> breaks;
        for (std::size_t i = 0; i < line.points.size(); ++i)
            if (std::isnan(line.points[i].y)) {
                QVERIFY(i > 0 && i + 1 < line.points.size());
                breaks.push_back(line.points[i].x);
                // The break lies between the points either side of the gap.
                QVERIFY(line.points[i - 1].x < line.points[i].x && line.points[i].x < line.points[i + 1].x);
            }
        QCOMPARE(breaks.size(), std::size_t(2));
        QVERIFY(breaks[0] > 129.95 && breaks[0] < 176);
        QVERIFY(breaks[1] > 176 && breaks[1] < 222);
        QCOMPARE(line.lone.size(), std::size_t(1));
        QCOMPARE(line.lone[0].x, 176.0);
        QCOMPARE(line.lone[0].y, 26.0);
        // Without a gap limit all is one line.
        const TrendLine joined = trendLine(t, kAllStations, 0, 90, 260, columns, INFINITY);
        QVERIFY(std::none_of(joined.points.begin(), joined.points.end(), [](const Point &p) { return std::isnan(p.y); }));
        QVERIFY(joined.lone.empty());
        // One reading alone stands alone.
        ReadingsRecord one;
        one.add(1'000'000, kAllRows, registers(2534, 6000, 0));
        QCOMPARE(trendLine(one.table(), 1, 0, 0, 2, 100, gapSeconds(one.table(), 1, 0)).lone.size(), std::size_t(1));
        QCOMPARE(gapSeconds(one.table(), 1, 0), double(INFINITY));
        // A line starts from its last point before the span (not a faulty
        // reading's nor another station's): a point alone long before that is
        // not the line's.
        ReadingsRecord early;
        early.add(1'000'000, kAllRows, registers(2534, 6000, 0));
        for (int i = 0; i < 200; ++i) {
            if (i == 100) {
                early.add(54'970'000, kAllRows, registers(9000, 9000, 3), zpv::Verdict::CrcWrong);
                early.add(54'980'000, kAllRows, registers(9000, 9000, 3), zpv::Verdict::Good, 2);
            }
            early.add(TimeUs(50'000'000 + i * 50'000), kAllRows, registers(std::uint16_t(2500 + i % 3), 6000, 0));
        }
        for (int row = 0; row < 3; ++row) {
            const TrendLine from = trendLine(early.table(), 1, row, 55, 60, columns, 0.3);
            QVERIFY(from.lone.empty());
            QCOMPARE(from.points.front().x, 54.95);
        }
    }

    // The lines taken together in one pass are each the line taken alone,
    // whatever the rows' reads, stations, verdicts and gaps, in views that
    // start before some rows' first points and end before the others' last.
    void linesTogetherAsAlone_data()
    {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("x1");
        QTest::addColumn<int>("columns");
        QTest::newRow("all, by columns") << 0.0 << 400.0 << 120;
        QTest::newRow("all, passing through") << 0.0 << 400.0 << 100000;
        QTest::newRow("inside, by columns") << 83.3 << 211.7 << 90;
        QTest::newRow("before the relay's points") << 5.0 << 60.0 << 40;
        QTest::newRow("past every point") << 390.0 << 500.0 << 40;
    }
    void linesTogetherAsAlone()
    {
        QFETCH(double, x0);
        QFETCH(double, x1);
        QFETCH(int, columns);
        ReadingsRecord record;
        std::mt19937 rng(7);
        double t = 1;
        for (int i = 0; i < 6000; ++i) {
            t += rng() % 50 == 0 ? 3 + rng() % 20 : 0.05; // now and then an outage
            // Some reads reach only the humidity onwards, the relay is read from 70 s on
            // and stops at 300 s, a station answers in between, a few frames are bad.
            unsigned rows = kAllRows;
            if (rng() % 9 == 0)
                rows &= ~1u;
            if (t < 70 || t > 300)
                rows &= ~4u;
            const zpv::Verdict verdict = rng() % 23 == 0 ? zpv::Verdict::CrcWrong : zpv::Verdict::Good;
            record.add(TimeUs(t * 1e6), rows,
                       registers(std::uint16_t(2500 + rng() % 40), std::uint16_t(6000 + rng() % 90),
                                 std::uint16_t(rng() % 4)),
                       verdict, rng() % 11 == 0 ? 42 : 1);
        }
        const ReadingsTable &table = record.table();
        for (int station : {1, 42, kAllStations}) {
            const double gap = gapSeconds(table, station, x0);
            const auto together = trendLines(table, station, 7, x0, x1, columns, gap);
            for (int row = 0; row < 3; ++row) {
                const auto alone = trendLines(table, station, 1u << row, x0, x1, columns, gap);
                const TrendLine &a = together[std::size_t(row)], &b = alone[std::size_t(row)];
                QCOMPARE(a.points.size(), b.points.size());
                for (std::size_t i = 0; i < a.points.size(); ++i) {
                    QCOMPARE(a.points[i].x, b.points[i].x);
                    QVERIFY(a.points[i].y == b.points[i].y || (std::isnan(a.points[i].y) && std::isnan(b.points[i].y)));
                }
                QCOMPARE(xs(a.lone), xs(b.lone));
                QCOMPARE(a.lo, b.lo);
                QCOMPARE(a.hi, b.hi);
                // Only the rows asked for.
                for (int other = 0; other < 3; ++other)
                    if (other != row)
                        QVERIFY(alone[std::size_t(other)].points.empty());
            }
            QVERIFY(!together[0].points.empty() || x0 >= 390);
        }
    }

    // A reading stamped before the span among those of the span (the wall
    // clock stepped back and forth): the line still goes through its points
    // in the order they were read.
    void clockStepKeepsTheReadOrder_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("passing through") << 1000;
        QTest::newRow("by columns") << 2;
    }
    void clockStepKeepsTheReadOrder()
    {
        QFETCH(int, columns);
        ReadingsRecord record;
        std::vector<TimeUs> times;
        for (int i = 0; i <= 300; ++i) // 100 s to 115 s, with one reading stamped 90 s after 110 s
            times.push_back(i == 201 ? 90'000'000 : TimeUs(100'000'000 + (i < 201 ? i : i - 1) * 50'000));
        for (std::size_t i = 0; i < times.size(); ++i)
            record.add(times[i], kAllRows, registers(std::uint16_t(2000 + i), 6000, 0));
        const TrendLine line = trendLine(record.table(), 1, 0, 100, 120, columns, INFINITY);
        std::vector<std::size_t> order;
        for (const Point &p : line.points) {
            const auto at = std::find(times.begin(), times.end(), TimeUs(std::llround(p.x * 1e6)));
            QVERIFY(at != times.end());
            order.push_back(std::size_t(at - times.begin()));
        }
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QVERIFY(std::find(order.begin(), order.end(), std::size_t(201)) != order.end());
    }

    void rowNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("25.34") << QStringLiteral("25.34") << true << 25.34;
        QTest::newRow("-0.01") << QStringLiteral("-0.01") << true << -0.01;
        QTest::newRow("38400") << QStringLiteral("38400") << true << 38400.0;
        QTest::newRow("comma") << QStringLiteral("25,34") << false << 0.0;
        QTest::newRow("trailing") << QStringLiteral("25.34x") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        // As the boxes' numeric test reads it.
        QTest::newRow("blanks around") << QStringLiteral(" 25.34\t") << true << 25.34;
        QTest::newRow("sign only") << QStringLiteral("-") << false << 0.0;
    }

    void rowNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        const auto v = zpv::parseNumber(text.toStdString());
        QCOMPARE(bool(v), number);
        if (number)
            QCOMPARE(*v, value);
    }

    // The decimated line covers the same range per column as the whole series:
    // every column's lowest and highest point survive, in time order.
    void decimationKeepsExtremes()
    {
        std::deque<double> t, v;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> noise(-1, 1);
        for (int i = 0; i < 72000; ++i) { // an hour at 50 ms
            t.push_back(i * 0.05);
            v.push_back(25 + 3 * std::sin(i / 500.0) + noise(rng));
        }
        v[12345] = 99; // one spike must not vanish
        const int columns = 800;
        const double x0 = 100, x1 = 3500;
        const std::vector<Point> out = decimateMinMax(t, v, x0, x1, columns);
        QVERIFY(out.size() <= std::size_t(columns) * 2 + 4);
        QVERIFY(out.size() > std::size_t(columns));
        for (std::size_t i = 1; i < out.size(); ++i)
            QVERIFY(out[i - 1].x < out[i].x);
        QVERIFY(out.front().x < x0 && out.back().x > x1); // carried to both edges

        const double width = (x1 - x0) / columns;
        std::vector<double> lo(columns, 1e9), hi(columns, -1e9), dlo(columns, 1e9), dhi(columns, -1e9);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] >= x0 && t[i] < x1) {
                const int c = std::min(columns - 1, int((t[i] - x0) / width));
                lo[std::size_t(c)] = std::min(lo[std::size_t(c)], v[i]);
                hi[std::size_t(c)] = std::max(hi[std::size_t(c)], v[i]);
            }
        for (const Point &p : out)
            if (p.x >= x0 && p.x < x1) {
                const int c = std::min(columns - 1, int((p.x - x0) / width));
                dlo[std::size_t(c)] = std::min(dlo[std::size_t(c)], p.y);
                dhi[std::size_t(c)] = std::max(dhi[std::size_t(c)], p.y);
            }
        QCOMPARE(dlo, lo);
        QCOMPARE(dhi, hi);
        QVERIFY(std::any_of(out.begin(), out.end(), [](const Point &p) { return p.y == 99; }));
    }

    // A flat stretch (the relay's state) is drawn by its two ends.
    void decimationFoldsFlatRuns()
    {
        std::deque<double> t, v;
        for (int i = 0; i < 72000; ++i) {
            t.push_back(i * 0.05);
            v.push_back(i < 30000 ? 0 : (i < 30010 ? 3 : 1));
        }
        const auto out = decimateMinMax(t, v, 0, 3600, 900);
        std::vector<double> ys;
        for (const Point &p : out)
            ys.push_back(p.y);
        QCOMPARE(ys, std::vector<double>({0, 0, 3, 1, 1}));
        QCOMPARE(out.front().x, 0.0);
        QCOMPARE(out.back().x, 71999 * 0.05);
        QCOMPARE(out[1].x, 29999 * 0.05); // the step up stays where it was
    }

    // One point either side of the span carries the line to its edge, also
    // when points fall on the edges, and nothing beyond that point is taken.
    void decimationStopsOnePointPastTheSpan_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("passing through") << 100;
        QTest::newRow("by columns") << 2;
    }
    void decimationStopsOnePointPastTheSpan()
    {
        QFETCH(int, columns);
        std::deque<double> t, v;
        for (int i = 0; i <= 40; ++i) {
            t.push_back(i);
            v.push_back(i % 2 ? i : -i);
        }
        const auto out = decimateMinMax(t, v, 10, 30, columns);
        QVERIFY(out.size() >= 4);
        QCOMPARE(out.front().x, 9.0);
        QCOMPARE(out.back().x, 31.0);
        QCOMPARE(out.back().y, 31.0);
        // Once past the span, later points change nothing, wherever they fall.
        MinMaxDecimator d(10, 30, columns);
        for (std::size_t i = 0; i < t.size(); ++i)
            d.add(t[i], v[i]);
        QVERIFY(d.done());
        d.add(30, 1000);
        d.add(20, -1000);
        const auto again = d.finish();
        QCOMPARE(xs(again), xs(out));
        for (std::size_t i = 0; i < out.size(); ++i)
            QCOMPARE(again[i].y, out[i].y);
    }

    void decimationPassesFewPoints()
    {
        const std::deque<double> t{0, 1, 2, 3, 4, 5}, v{5, 4, 3, 2, 1, 0};
        const auto all = decimateMinMax(t, v, 1.5, 3.5, 100);
        QCOMPARE(all.size(), std::size_t(4)); // 1 and 4 carry the line to the edges
        QCOMPARE(all.front().x, 1.0);
        QCOMPARE(all.back().x, 4.0);
        // A span after the last point: that point alone carries the line in from the left.
        const auto after = decimateMinMax(t, v, 10, 20, 100);
        QCOMPARE(after.size(), std::size_t(1));
        QCOMPARE(after.front().x, 5.0);
        QCOMPARE(after.front().y, 0.0);
        QVERIFY(decimateMinMax({}, {}, 0, 1, 100).empty());
    }
};

QTEST_APPLESS_MAIN(TestTrendSeries)
#include "test_trend_series.moc"
