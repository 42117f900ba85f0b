// The chart's numbers taken from each read's rows, and min/max decimation per column.
#include "codec/number_text.h"
#include "records/decimation.h"
#include "records/trend_series.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace zpv::rec;

namespace {

// The numbers of rows showing these texts, as the boxes' numeric test reads them.
std::array<std::optional<double>, 13> rowValues(const char *temp, const char *hum, const char *relay,
                                                const char *tHigh = "30.00")
{
    const std::array<const char *, 13> texts{temp,    hum,     relay,  tHigh,  "20.00", "0.50", "0.00",
                                             "80.00", "40.00", "1.00", "0.00", "1",     "9600"};
    std::array<std::optional<double>, 13> values;
    for (std::size_t k = 0; k < texts.size(); ++k)
        values[k] = zpv::parseNumber(texts[k]);
    return values;
}

constexpr unsigned kAllRows = (1u << 13) - 1;

} // namespace

class TestTrendSeries : public QObject
{
    Q_OBJECT

private slots:
    void takesOnlyReachedRows()
    {
        TrendSeries trend;
        trend.add(1'000'000, kAllRows, rowValues("25.34", "60.00", "1"));
        // A read from register 2 reaches rows 2..12: rows 0 and 1 keep old text.
        trend.add(2'000'000, kAllRows & ~3u, rowValues("25.34", "60.00", "0", "31.50"));
        // Text typed by the operator is not a number and is no point.
        trend.add(3'000'000, kAllRows, rowValues("abc", "-455.34", "", "x"));
        QCOMPARE(std::vector<double>(trend.temperature().t.begin(), trend.temperature().t.end()),
                 std::vector<double>({1.0}));
        QCOMPARE(std::vector<double>(trend.humidity().v.begin(), trend.humidity().v.end()),
                 std::vector<double>({60.0, -455.34}));
        QCOMPARE(std::vector<double>(trend.relay().v.begin(), trend.relay().v.end()), std::vector<double>({1.0, 0.0}));
        QVERIFY(!trend.temperatureHigh); // the last read of row 3 was no number
        QCOMPARE(*trend.temperatureLow, 20.0);
        QCOMPARE(*trend.humidityHigh, 80.0);
        QCOMPARE(*trend.humidityLow, 40.0);

        TrendSeries capped(2);
        for (int i = 0; i < 5; ++i)
            capped.add(TimeUs(i) * 1'000'000, 1u, rowValues("1.00", "", ""));
        QCOMPARE(capped.temperature().t.front(), 3.0);
        QCOMPARE(capped.temperature().t.size(), std::size_t(2));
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
