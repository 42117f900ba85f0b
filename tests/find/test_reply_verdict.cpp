// What came back for one read: whole, exception, collision, garbage, nothing;
// when a reply is long enough to judge; the line times behind the time-outs.
#include "find/line_timing.h"
#include "find/reply_verdict.h"

#include "wire_bytes.h"

#include <QtTest>

using namespace zpv::find;
using zpvtest::bytesFromHex;

// Registers the enum with Qt's meta-type system, through which addColumn and QFETCH store and
// fetch the verdict column. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(zpv::find::Verdict)

class TestReplyVerdict : public QObject {
    Q_OBJECT
private slots:
    // Rows that are neither Whole nor Exception expect station -1 and no values: a damaged frame's
    // header byte is not reported as a station.
    void verdicts_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("station");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("exception");
        QTest::newRow("nothing") << "" << Verdict::Silence << -1 << "" << 0;
        // The count byte 02 announces one register, 00 07, and the CRC follows with its low byte
        // first.
        QTest::newRow("address reply of station 7") << "07 03 02 00 07 71 86" << Verdict::Whole << 7 << "7" << 0;
        QTest::newRow("header FA names the address in the value")
            << "FA 03 02 00 FA DD D3" << Verdict::Whole << 250 << "250" << 0;
        // Registers come high byte first: 09 E6 is 2534 and 17 70 is 6000.
        QTest::newRow("two registers") << "01 03 04 09 E6 17 70 16 4C" << Verdict::Whole << 1 << "2534 6000" << 0;
        // An exception carries the request's function with the top bit set, 03 becoming 83, and
        // then the code, here 2.
        QTest::newRow("exception 2") << "01 83 02 C0 F1" << Verdict::Exception << 1 << "" << 2;
        // Stations 1 and 2 answering the address read at once, their bits ORed.
        QTest::newRow("collision") << "03 03 02 00 03 7D 85" << Verdict::Collision << -1 << "" << 0;
        // The length agrees with the count byte, 3 + 1 + 2 = 6, but a register takes two bytes, so
        // a count of 1 cannot belong to a register read.
        QTest::newRow("broken CRC, odd count") << "01 03 01 00 00 00" << Verdict::Garbled << -1 << "" << 0;
        QTest::newRow("wrong-speed bytes") << "F0 00 FE" << Verdict::Garbled << -1 << "" << 0;
        QTest::newRow("one byte short") << "07 03 02 00 07 71" << Verdict::Garbled << -1 << "" << 0;
        // The first seven bytes are the good reply of station 7. One extra byte spoils it, so the
        // length must match exactly.
        QTest::newRow("a byte too many") << "07 03 02 00 07 71 86 00" << Verdict::Garbled << -1 << "" << 0;
        QTest::newRow("broken exception") << "01 83 02 C0 F0" << Verdict::Garbled << -1 << "" << 0;
    }
    void verdicts()
    {
        QFETCH(QString, wire);
        QFETCH(Verdict, verdict);
        QFETCH(int, station);
        QFETCH(QString, values);
        QFETCH(int, exception);
        const auto bytes = bytesFromHex(wire);
        const ReplyCheck check = judgeReply(bytes.data(), bytes.size());
        QCOMPARE(int(check.verdict), int(verdict));
        QCOMPARE(check.station, station);
        QStringList got;
        for (auto v : check.values)
            got << QString::number(v);
        // Comparing the joined text catches a wrong number of registers as well as a wrong value.
        QCOMPARE(got.join(QLatin1Char(' ')), values);
        QCOMPARE(check.exceptionCode, exception);
    }

    // Zero means the length cannot be told, either because too few bytes have come or because the
    // function is not one the check knows.
    void lengthOnceItCanBeTold_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("station only") << "01" << 0;
        QTest::newRow("function, no count yet") << "01 03" << 0;
        QTest::newRow("read of one register") << "01 03 02" << 7;
        // 1A is 26 data bytes, so 3 + 26 + 2 = 31. The data byte already received does not change
        // the result.
        QTest::newRow("read of thirteen") << "01 03 1A 00" << 31;
        // The function byte is enough here, as an exception has a fixed size: station, function,
        // code and two CRC bytes.
        QTest::newRow("exception") << "01 83" << 5;
        QTest::newRow("other function") << "01 06 0A" << 0;
    }
    void lengthOnceItCanBeTold()
    {
        QFETCH(QString, wire);
        QFETCH(int, length);
        const auto bytes = bytesFromHex(wire);
        QCOMPARE(int(wholeReplyLength(bytes.data(), bytes.size())), length);
    }

    void timesFromTheLine_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<double>("requestMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("gapMs");
        // 8 request and 7 reply bytes of ten bits, 25 ms of turnaround on top.
        QTest::newRow("2400") << 2400 << 33.333 << 63 + 25 << 15;
        // 15 bytes of ten bits take 15.625 ms at 9600, rounded up to 16 before the turnaround is
        // added. The gap of 4 ms matches Modbus RTU's 3.5 characters, 3.65 ms rounded up.
        QTest::newRow("9600") << 9600 << 8.333 << 16 + 25 << 4;
        QTest::newRow("38400") << 38400 << 2.083 << 4 + 25 << 2;
    }
    void timesFromTheLine()
    {
        QFETCH(int, baud);
        QFETCH(double, requestMs);
        QFETCH(int, timeoutMs);
        QFETCH(int, gapMs);
        // The table gives three decimals, so 33.333 stands for 33.3333 and an exact comparison
        // would fail.
        QVERIFY(qAbs(lineTimeMs(8, baud) - requestMs) < 0.001);
        QCOMPARE(defaultTimeoutMs(8, 7, baud), timeoutMs);
        QCOMPARE(frameGapMs(baud), gapMs);
    }

    void currentRateFirst_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("order");
        QTest::newRow("9600") << 9600 << "9600 2400 4800 19200 38400";
        QTest::newRow("first already") << 2400 << "2400 4800 9600 19200 38400";
        QTest::newRow("last") << 38400 << "38400 2400 4800 9600 19200";
        // A rate outside the list is not added to it; the order simply stays ascending.
        QTest::newRow("not one of the five") << 1200 << "2400 4800 9600 19200 38400";
    }
    void currentRateFirst()
    {
        QFETCH(int, current);
        QFETCH(QString, order);
        QStringList got;
        for (int r : ratesCurrentFirst(current))
            got << QString::number(r);
        QCOMPARE(got.join(QLatin1Char(' ')), order);
    }
};

// This main creates no application object, so the tests must not need an event loop.
QTEST_APPLESS_MAIN(TestReplyVerdict)
#include "test_reply_verdict.moc"
