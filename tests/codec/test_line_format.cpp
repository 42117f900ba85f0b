// The serial line's format as a settings text, the controller's five rates,
// and the time characters and the gap between frames take at each rate.
#include "codec/line_format.h"

#include <QtTest>

using namespace zpv;

// Settings texts such as "9600,N,8,1" are parsed, compared field by field, written back and parsed
// again; the same parser then supplies the formats for the timing table. The remaining tests hold
// the controller's rates to an exact list and pin what the time functions return when there is no
// rate. This declaration lets Parity travel through the test tables as a column type.
Q_DECLARE_METATYPE(zpv::Parity)

class TestLineFormat : public QObject {
    Q_OBJECT
private slots:
    void readsSettingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("rate");
        QTest::addColumn<Parity>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("written"); // lineFormatText of what was read
        QTest::newRow("the controller's") << "9600,N,8,1" << true << 9600 << Parity::None << 8 << 1 << "9600,N,8,1";
        QTest::newRow("lower case parity") << "38400,n,8,1" << true << 38400 << Parity::None << 8 << 1
                                           << "38400,N,8,1";
        QTest::newRow("blanks around fields") << " 2400 , E , 7 , 2 " << true << 2400 << Parity::Even << 7 << 2
                                              << "2400,E,7,2";
        QTest::newRow("odd parity") << "19200,o,8,1" << true << 19200 << Parity::Odd << 8 << 1 << "19200,O,8,1";
        QTest::newRow("tab before the rate") << "\t4800,N,8,2" << true << 4800 << Parity::None << 8 << 2
                                             << "4800,N,8,2";
        QTest::newRow("lowest rate") << "50,N,8,1" << true << 50 << Parity::None << 8 << 1 << "50,N,8,1";
        QTest::newRow("highest rate") << "4000000,N,8,1" << true << 4000000 << Parity::None << 8 << 1
                                      << "4000000,N,8,1";
        // The zero is dropped on writing, so the text written can differ from the text read while
        // the format is the same.
        QTest::newRow("leading zero") << "09600,N,8,1" << true << 9600 << Parity::None << 8 << 1 << "9600,N,8,1";
        // The numbers, parity and empty text only fill the columns: the test returns before
        // fetching them when a row is not valid.
        const auto bad = [](const char *tag, const char *text) {
            QTest::newRow(tag) << QString::fromLatin1(text) << false << 0 << Parity::None << 0 << 0 << QString();
        };
        bad("empty", "");
        bad("rate only", "9600");
        bad("three fields", "9600,N,8");
        bad("five fields", "9600,N,8,1,1");
        bad("trailing comma", "9600,N,8,1,");
        bad("rate not a number", "x,N,8,1");
        bad("rate 0", "0,N,8,1");
        bad("rate below 50", "49,N,8,1");
        bad("rate above 4000000", "4000001,N,8,1");
        // The value would be 9600, which is in range, so it is the number of digits that gets this
        // refused; the highest rate, 4000000, has seven.
        bad("rate of eight digits", "00009600,N,8,1");
        // A general number parser would accept the sign, so this row holds the rate to digits
        // only.
        bad("signed rate", "+9600,N,8,1");
        bad("negative rate", "-9600,N,8,1");
        bad("blank rate", " ,N,8,1");
        bad("mark parity", "9600,M,8,1");
        bad("no parity letter", "9600,,8,1");
        bad("parity word", "9600,NO,8,1");
        bad("six data bits", "9600,N,6,1");
        bad("nine data bits", "9600,N,9,1");
        bad("three stop bits", "9600,N,8,3");
        bad("one and a half stop bits", "9600,N,8,1.5");
        bad("zero stop bits", "9600,N,8,0");
    }

    void readsSettingsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto f = parseLineFormat(text.toStdString());
        QCOMPARE(bool(f), valid);
        // A refused text yields no format, so nothing below may dereference f.
        if (!valid)
            return;
        QFETCH(int, rate);
        QFETCH(Parity, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(QString, written);
        QCOMPARE(f->rate, rate);
        QCOMPARE(f->parity, parity);
        QCOMPARE(f->dataBits, dataBits);
        QCOMPARE(f->stopBits, stopBits);
        QCOMPARE(QString::fromStdString(lineFormatText(*f)), written);
        // Writing must lose nothing: the normalised text has to parse back to an equal format,
        // even where the input had blanks or a lower case letter.
        QCOMPARE(parseLineFormat(lineFormatText(*f)), f);
    }

    void controllerRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("controllers");
        QTest::newRow("2400") << 2400.0 << true;
        QTest::newRow("4800") << 4800.0 << true;
        QTest::newRow("9600") << 9600.0 << true;
        QTest::newRow("19200") << 19200.0 << true;
        QTest::newRow("38400") << 38400.0 << true;
        QTest::newRow("1200") << 1200.0 << false;
        QTest::newRow("57600") << 57600.0 << false;
        // The rate is passed as a double so that a fraction counts: cut to an int, this would
        // become 9600 and be accepted.
        QTest::newRow("9600.5") << 9600.5 << false;
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("-9600") << -9600.0 << false;
    }

    void controllerRates()
    {
        QFETCH(double, rate);
        QFETCH(bool, controllers);
        QCOMPARE(isControllerRate(rate), controllers);
        // Only the accepted rates get here, all whole numbers, so the cast to int is exact.
        if (controllers)
            QCOMPARE(QString::fromStdString(lineFormatText(controllerFormat(int(rate)))),
                     QStringLiteral("%1,N,8,1").arg(rate));
    }

    void ratesInListOrder()
    {
        // Compares the order as well as the values, so sorting kRates differently or adding a rate
        // fails here.
        QCOMPARE(std::vector<int>(kRates.begin(), kRates.end()), (std::vector<int>{2400, 4800, 9600, 19200, 38400}));
    }

    void lineTimes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("chars");
        QTest::addColumn<int>("bitsPerChar");
        QTest::addColumn<double>("ms");
        QTest::addColumn<int>("gapMs"); // 3.5 characters, whole ms up, at least 2
        // 10 bits at 9600 take 1.0417 ms; the gap is 35 bits, 3.65 ms, rounded up to 4. The gap
        // depends on the format alone, not on the chars column.
        QTest::newRow("one char at 9600") << "9600,N,8,1" << 1.0 << 10 << 1.0417 << 4;
        QTest::newRow("request at 2400") << "2400,N,8,1" << 8.0 << 10 << 33.3333 << 15;
        QTest::newRow("13-register reply at 4800") << "4800,N,8,1" << 31.0 << 10 << 64.5833 << 8;
        QTest::newRow("request at 19200: the 2 ms floor") << "19200,N,8,1" << 8.0 << 10 << 4.1667 << 2;
        // 35 bits last 0.91 ms here, which would round up to 1, so the minimum of 2 decides.
        QTest::newRow("request at 38400") << "38400,N,8,1" << 8.0 << 10 << 2.0833 << 2;
        // Start, eight data, parity and stop bits make 11. The gap of 38.5 bits is 4.01 ms, and
        // rounding up rather than to nearest gives 5.
        QTest::newRow("even parity: 11 bits") << "9600,E,8,1" << 8.0 << 11 << 9.1667 << 5;
        // 1 start + 7 data + 1 parity + 2 stop bits is 11 again; 22 bits at 1200 take 18.3333 ms,
        // and the 38.5-bit gap of 32.08 ms becomes 33.
        QTest::newRow("seven bits, two stops") << "1200,O,7,2" << 2.0 << 11 << 18.3333 << 33;
        QTest::newRow("the gap at 1200") << "1200,N,8,1" << 3.5 << 10 << 29.1667 << 30;
    }

    void lineTimes()
    {
        QFETCH(QString, format);
        QFETCH(double, chars);
        QFETCH(int, bitsPerChar);
        QFETCH(double, ms);
        QFETCH(int, gapMs);
        const auto f = parseLineFormat(format.toStdString());
        // Ends the test if the format was refused, before f is dereferenced.
        QVERIFY(f);
        QCOMPARE(f->bitsPerChar(), bitsPerChar);
        // Compared as text with four decimals because the table holds rounded values, which an
        // almost exact comparison of doubles would reject.
        QCOMPARE(QString::number(lineTimeMs(chars, *f), 'f', 4), QString::number(ms, 'f', 4));
        QCOMPARE(frameGapMs(*f), gapMs);
    }

    void noTimeWithoutARate()
    {
        LineFormat f;
        // Set by hand, since the parser refuses a rate of 0. Dividing by it would give no finite
        // time, so the line time must come out as 0 and the gap as its 2 ms minimum.
        f.rate = 0;
        QCOMPARE(lineTimeMs(8, f), 0.0);
        QCOMPARE(frameGapMs(f), 2);
    }
};

QTEST_APPLESS_MAIN(TestLineFormat)
#include "test_line_format.moc"
