// The station list as typed: ranges, separators, and every fault named with
// the item at fault; the list written back compactly.
#include "rack/station_list.h"

#include <QtTest>

using namespace zpv::rack;

// The tables below have a ListError column, and addColumn and QFETCH handle a column's type
// through Qt's metatype system, so the enum is made known to it here.
Q_DECLARE_METATYPE(ListError)

class TestStationList : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<ListError>("error");
        QTest::addColumn<QString>("item");
        QTest::newRow("ranges and singles") << "1-8, 12, 42" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 12, 42}
                                            << ListError::None << "";
        QTest::newRow("order kept") << "42,7,1" << QList<int>{42, 7, 1} << ListError::None << "";
        QTest::newRow("full-width comma and blanks") << " 3，5、 9 10" << QList<int>{3, 5, 9, 10} << ListError::None << "";
        QTest::newRow("one-station range") << "5-5" << QList<int>{5} << ListError::None << "";
        QTest::newRow("edges") << "1,247" << QList<int>{1, 247} << ListError::None << "";
        QTest::newRow("empty") << "" << QList<int>{} << ListError::Empty << "";
        QTest::newRow("only commas") << " , ," << QList<int>{} << ListError::Empty << "";
        QTest::newRow("zero") << "0,3" << QList<int>{} << ListError::OutOfRange << "0";
        QTest::newRow("248") << "1,248" << QList<int>{} << ListError::OutOfRange << "248";
        // The item named is the range as it was typed, not the first station in it that is past
        // the edge.
        QTest::newRow("range past 247") << "240-250" << QList<int>{} << ListError::OutOfRange << "240-250";
        QTest::newRow("given twice") << "1-8, 5" << QList<int>{} << ListError::Twice << "5";
        // For a station given twice the item is the station itself: "3", and not the "3-4" that
        // brought it in again.
        QTest::newRow("twice in ranges") << "1-3,3-4" << QList<int>{} << ListError::Twice << "3";
        QTest::newRow("backwards range") << "8-2" << QList<int>{} << ListError::NotNumber << "8-2";
        QTest::newRow("open range") << "3-" << QList<int>{} << ListError::NotNumber << "3-";
        QTest::newRow("word") << "1,x" << QList<int>{} << ListError::NotNumber << "x";
        QTest::newRow("negative") << "-3" << QList<int>{} << ListError::NotNumber << "-3";
        // Too many digits for a 32-bit int: this counts as no number at all, whereas 248 can be
        // read and is out of range.
        QTest::newRow("huge") << "99999999999" << QList<int>{} << ListError::NotNumber << "99999999999";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, stations);
        QFETCH(ListError, error);
        QFETCH(QString, item);
        const StationList got = parseStationList(text.toStdString());
        QCOMPARE(got.error, error);
        // On any error the list must be empty, even when good items came first: "1,248" may not
        // hand back the 1. The conversion to QList matches the type of the column.
        QCOMPARE(QList<int>(got.stations.begin(), got.stations.end()), stations);
        QCOMPARE(QString::fromStdString(got.item), item);
    }

    void text_data()
    {
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<QString>("text");
        QTest::newRow("runs") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 12, 42} << "1-8, 12, 42";
        // Two neighbours are written singly, while the run 1 to 8 above is joined with a dash.
        QTest::newRow("pair stays two") << QList<int>{3, 4, 9} << "3, 4, 9";
        QTest::newRow("order kept") << QList<int>{42, 7, 1} << "42, 7, 1";
        QTest::newRow("one") << QList<int>{247} << "247";
    }
    void text()
    {
        QFETCH(QList<int>, stations);
        QFETCH(QString, text);
        const std::vector<int> v(stations.begin(), stations.end());
        // Only ascending runs may be joined: 42, 7, 1 keeps its order, which the reading back
        // below relies on.
        QCOMPARE(QString::fromStdString(stationListText(v)), text);
        // What is written reads back as the same list.
        QCOMPARE(parseStationList(stationListText(v)).stations, v);
    }
};

QTEST_APPLESS_MAIN(TestStationList)
#include "test_station_list.moc"
