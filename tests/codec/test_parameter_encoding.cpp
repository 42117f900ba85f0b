// Encoding a setting's text as its register value, and the station byte of a write.
#include "codec/parameter_encoding.h"

#include <QtTest>

using namespace zpv;

Q_DECLARE_METATYPE(zpv::WriteRefusal)

class TestParameterEncoding : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void station_data();
    void station();
};

void TestParameterEncoding::encode_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<WriteRefusal>("refusal");
    QTest::addColumn<int>("value");

    const auto ok = [](int index, const char *text, int value) {
        QTest::addRow("index %d \"%s\" -> %d", index, text, value) << index << QByteArray(text) << WriteRefusal::None << value;
    };
    const auto no = [](int index, const char *text, WriteRefusal why, const char *name) {
        QTest::addRow("index %d \"%s\" refused: %s", index, text, name) << index << QByteArray(text) << why << 0;
    };

    // Rows 3..10 are written in hundredths.
    ok(0, "25.5", 2550);
    ok(0, "150", 15000); // the range hint beside the row is not enforced
    ok(0, "0.125", 12);  // 12.5, the half goes to the even neighbour
    ok(0, "655.35", 65535);
    ok(0, "0", 0);
    ok(0, " +1.5 ", 150);
    ok(7, "-10", 64535);
    // Negatives fold by 65535, and below -65535 by 65536 as well.
    ok(2, "-1", 65435);
    ok(0, "-0.01", 65534);
    ok(0, "-0.004", 65535);
    ok(0, "-655.35", 0);
    ok(0, "-655.36", 65535);
    ok(0, "-0", 0);
    // Every step is a float step: 2.675f x 100 rounds to exactly 267.5f (-> 268),
    // and -0.005f x 100 + 65535 to exactly 65534.5f (-> 65534); in double both
    // would end on the other neighbour.
    ok(0, "2.675", 268);
    ok(0, "-0.005", 65534);
    no(0, "655.36", WriteRefusal::NotEncodable, "above 65535");
    no(0, "-1310.72", WriteRefusal::NotEncodable, "below 0 after both folds");
    no(0, "1e39", WriteRefusal::NotEncodable, "beyond float");
    no(0, "3e38", WriteRefusal::NotEncodable, "x 100 overflows float");
    no(0, "-3e38", WriteRefusal::NotEncodable, "x 100 overflows float");
    // A number that passes the test but is too small for a float reads as zero.
    ok(0, "1e-50", 0);
    ok(8, "-1e-50", 0);

    // Index 6: the only range test among the hundredths, on the float value.
    ok(6, "-10", 64535);
    ok(6, "10", 1000);
    ok(6, "0", 0);
    ok(6, "10.0000001", 1000); // the same float as 10
    no(6, "10.01", WriteRefusal::HysteresisRange, "above 10");
    no(6, "-10.001", WriteRefusal::HysteresisRange, "below -10");
    no(6, "1e39", WriteRefusal::NotEncodable, "beyond float");
    // Index 2 shows the same hint but has no range test.
    ok(2, "10.01", 1001);

    // Index 8 (control mode) is written as a whole number.
    ok(8, "1", 1);
    ok(8, "-1", 65535);
    ok(8, "1.5", 2);
    ok(8, "2.5", 2);
    ok(8, "65535", 65535);
    ok(8, "-65536", 0);
    no(8, "65536", WriteRefusal::NotEncodable, "above 65535");
    no(8, "-65537", WriteRefusal::NotEncodable, "below -65536");

    // Index 9: exactly one of the five baud rates.
    ok(9, "2400", 2400);
    ok(9, "2400.0", 2400);
    ok(9, "4800", 4800);
    ok(9, "9600", 9600);
    ok(9, "19200", 19200);
    ok(9, "38400", 38400);
    ok(9, "2.4e3", 2400);
    ok(9, "2400.0001", 2400); // the same float as 2400
    no(9, "2401", WriteRefusal::BaudRate, "not a rate");
    no(9, "1200", WriteRefusal::BaudRate, "not a rate");
    no(9, "115200", WriteRefusal::BaudRate, "not a rate");
    no(9, "-2400", WriteRefusal::BaudRate, "not a rate");
    no(9, "0", WriteRefusal::BaudRate, "not a rate");

    // The numeric test comes first, on every row.
    no(3, "", WriteRefusal::NotNumeric, "empty");
    no(3, "abc", WriteRefusal::NotNumeric, "letters");
    no(3, "   ", WriteRefusal::NotNumeric, "blanks");
    no(6, "abc", WriteRefusal::NotNumeric, "before the range test");
    no(9, "", WriteRefusal::NotNumeric, "before the rate test");
    no(0, "1,5", WriteRefusal::NotNumeric, "comma");
}

void TestParameterEncoding::encode()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);
    QFETCH(WriteRefusal, refusal);
    QFETCH(int, value);

    const ParameterEncoding e = encodeParameter(index, std::string_view(text.constData(), text.size()));
    QCOMPARE(e.refusal, refusal);
    if (refusal == WriteRefusal::None)
        QCOMPARE(int(e.value), value);
}

// The station byte rounds half to even and must fit 0..255.
void TestParameterEncoding::station_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("station"); // -1: refused

    const auto row = [](const char *text, int station) {
        QTest::addRow("\"%s\" -> %d", text, station) << QByteArray(text) << station;
    };
    row("1", 1);
    row(" 2 ", 2);
    row("2.5", 2);
    row("3.5", 4);
    row("2.6", 3);
    row("0", 0);
    row("-0.4", 0);
    row("-0.5", 0);
    row("255", 255);
    row("255.4", 255);
    row("255.5", -1);
    row("256", -1);
    row("-0.6", -1);
    row("-1", -1);
    row("abc", -1);
    row("", -1);
}

void TestParameterEncoding::station()
{
    QFETCH(QByteArray, text);
    QFETCH(int, station);
    const auto b = writeStation(std::string_view(text.constData(), text.size()));
    QCOMPARE(b.has_value(), station >= 0);
    if (b)
        QCOMPARE(int(*b), station);
}

QTEST_APPLESS_MAIN(TestParameterEncoding)
#include "test_parameter_encoding.moc"
