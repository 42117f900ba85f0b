// The numeric test shared by every box, and the whole-number conversions.
#include "codec/number_text.h"

#include <QtTest>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace zpv;

namespace {
// 0. followed by many zeros and a 1: a plain decimal far below the smallest double.
QByteArray tinyPlainDecimal(int zeros) { return "0." + QByteArray(zeros, '0') + "1"; }
} // namespace

// Puts texts through parseNumber, isNumeric and parseFloat32, and doubles through wholePart,
// roundHalfEven and toByte. QtTest calls each test slot once per row that its _data partner adds,
// and the slot fetches the row's cells by column name, so names and types have to match on both
// sides. The three text functions are checked together: a text passes or fails parseNumber and
// isNumeric alike, while parseFloat32 may also refuse a number for its size. Rows share no state,
// so their order is free.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void float32_data();
    void float32();
    void wholePart_data();
    void wholePart();
    void roundHalfEven_data();
    void roundHalfEven();
    void toByte_data();
    void toByte();
};

// Accepted texts with their value. Every box converts after the test, so the
// float conversion must accept the same texts (all of these fit a float).
void TestNumberText::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("5") << QByteArray("5") << 5.0;
    QTest::newRow("blanks around") << QByteArray(" 5 ") << 5.0;
    QTest::newRow("tab, minus, fraction") << QByteArray("\t-2.5 ") << -2.5;
    QTest::newRow("plus sign") << QByteArray("+3") << 3.0;
    QTest::newRow("no integer digits") << QByteArray(".5") << 0.5;
    QTest::newRow("trailing point") << QByteArray("5.") << 5.0;
    QTest::newRow("signed point fraction") << QByteArray("-.25") << -0.25;
    QTest::newRow("exponent") << QByteArray("1e3") << 1000.0;
    QTest::newRow("exponent upper, signed") << QByteArray("2.5E-1") << 0.25;
    QTest::newRow("exponent plus") << QByteArray("+1e+2") << 100.0;
    // QCOMPARE treats -0.0 and 0.0 as equal, so this row and the tiny negative one below pin the
    // value zero but not its sign.
    QTest::newRow("minus zero") << QByteArray("-0") << 0.0;
    QTest::newRow("leading zeros") << QByteArray("007") << 7.0;
    QTest::newRow("many blanks") << QByteArray(" \t 13.9\t \t") << 13.9;
    // The one row above FLT_MAX; accepted() leaves out the float check for it.
    QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << DBL_MAX;
    // Far below the smallest double is still a number: it reads as zero.
    QTest::newRow("tiny exponent") << QByteArray("1e-400") << 0.0;
    QTest::newRow("tiny negative exponent") << QByteArray("-1e-400") << 0.0;
    QTest::newRow("tiny plain decimal") << tinyPlainDecimal(400) << 0.0;
    // Twenty nines do not fit a 64-bit integer, so the exponent cannot simply be read into one.
    // The result must still be zero, not a refusal.
    QTest::newRow("tiny, exponent of 20 digits") << QByteArray("5e-99999999999999999999") << 0.0;
}

void TestNumberText::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    // The view carries its own length and points into text, so it is valid only while text lives.
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));

    const auto number = parseNumber(view);
    // QVERIFY returns from the slot on failure, so the dereference below is reached only with a
    // value present.
    QVERIFY(number.has_value());
    QCOMPARE(*number, value);
    QVERIFY(isNumeric(view));

    // Converting a double beyond the float range with static_cast is undefined, and parseFloat32
    // refuses such numbers, so both lines below need this guard.
    if (std::fabs(value) <= FLT_MAX) {
        const auto f = parseFloat32(view);
        QVERIFY2(f.has_value(), "the float conversion refuses a text the numeric test accepts");
        QCOMPARE(*f, static_cast<float>(value));
    }
}

// Texts that fail the test; the float conversion refuses them as well.
void TestNumberText::refused_data()
{
    QTest::addColumn<QByteArray>("text");

    // Several of these are numbers to strtod, such as 0x10, inf and nan, but not here. Overflow is
    // refused while underflow is not: 1e400 fails, yet 1e-400 is accepted as zero. The empty text
    // gets a row title of its own.
    for (const char *t : {"", "   ", "\t", "+", "-", ".", "+.", "-.", "abc", "5a", "a5", "1,000", "1.000,5",
                          "0x10", "0x1p3", "inf", "-inf", "nan", "infinity", "1e", "1e+", "1e-", "e5", ".e1", "--1", "+-1",
                          "-+1", "1 2", "1.2.3", "1e3.5", "1e1e1", "1e400", "-1e400", "$5", "5$"})
        QTest::newRow(t[0] ? t : "(empty)") << QByteArray(t);
    QTest::newRow("full-width digits") << QByteArray("\xEF\xBC\x91\xEF\xBC\x92"); // １２
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the 5 would join \xA5.
    QTest::newRow("yen sign") << QByteArray("\xC2\xA5" "5");                     // ¥5
    QTest::newRow("exponent of 20 digits") << QByteArray("5e99999999999999999999");
    // 1 and 420 zeros is 1e420, and e-10 brings it down to 1e410, still above the largest double
    // of about 1.8e308.
    QTest::newRow("beyond double, negative exponent") << QByteArray("1" + QByteArray(420, '0') + "e-10");
    QTest::newRow("plain decimal beyond double") << QByteArray("1" + QByteArray(400, '0'));
}

void TestNumberText::refused()
{
    QFETCH(QByteArray, text);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    QVERIFY(!parseNumber(view).has_value());
    QVERIFY(!isNumeric(view));
    QVERIFY(!parseFloat32(view).has_value());
}

// The float is the nearest float to the decimal text itself: rounding first to
// double and then to float can land on the other neighbour.
void TestNumberText::float32_data()
{
    QTest::addColumn<QByteArray>("text");
    // Where fits is false the value cell is only a filler, which float32() does not compare.
    QTest::addColumn<bool>("fits");
    QTest::addColumn<float>("value");

    QTest::newRow("0.1") << QByteArray("0.1") << true << 0.1f;
    // From 2^24 = 16777216 on, floats are 2 apart, so 16777217 lies midway between 16777216 and
    // 16777218. The tie goes to the even significand, here downwards; for 16777219 it goes
    // upwards.
    QTest::newRow("16777217 ties to even") << QByteArray("16777217") << true << 16777216.0f;
    QTest::newRow("16777219 ties to even") << QByteArray("16777219") << true << 16777220.0f;
    // Just above the midpoint between 1 and the next float; via double it would be a tie -> 1.
    QTest::newRow("above midpoint, no double rounding")
        << QByteArray("1.00000005960464477539062501") << true << (1.0f + FLT_EPSILON);
    // The text is slightly above FLT_MAX, about 3.40282347e38, but nearest to it. The refused
    // 3.4028236e38 below lies past the midpoint between FLT_MAX and 2^128, about 3.40282357e38, so
    // it would round up out of range.
    QTest::newRow("largest float") << QByteArray("3.4028235e38") << true << FLT_MAX;
    // The smallest subnormal is about 1.4e-45, and 1.5e-45 is nearer to it than to twice that.
    QTest::newRow("smallest subnormal") << QByteArray("1.5e-45") << true << std::numeric_limits<float>::denorm_min();
    // Below half the smallest subnormal the nearest float is zero, which fits.
    QTest::newRow("1e-50 reads as zero") << QByteArray("1e-50") << true << 0.0f;
    QTest::newRow("tiny plain decimal") << tinyPlainDecimal(60) << true << 0.0f;
    QTest::newRow("1e39 beyond float") << QByteArray("1e39") << false << 0.0f;
    QTest::newRow("-1e39 beyond float") << QByteArray("-1e39") << false << 0.0f;
    QTest::newRow("rounds up past largest float") << QByteArray("3.4028236e38") << false << 0.0f;
}

void TestNumberText::float32()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, fits);
    QFETCH(float, value);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));

    QVERIFY(isNumeric(view)); // all of these pass the shared test
    const auto f = parseFloat32(view);
    QCOMPARE(f.has_value(), fits);
    if (fits)
        QCOMPARE(*f, value);
}

void TestNumberText::wholePart_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("whole");
    QTest::newRow("2.9") << 2.9 << 2.0;
    // Rounding goes towards minus infinity: cutting off the fraction would give 0 here, and -2 for
    // -2.1.
    QTest::newRow("-0.5") << -0.5 << -1.0;
    QTest::newRow("-2") << -2.0 << -2.0;
    QTest::newRow("-2.1") << -2.1 << -3.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("250.7") << 250.7 << 250.0;
    QTest::newRow("13.9") << 13.9 << 13.0;
}

void TestNumberText::wholePart()
{
    QFETCH(double, x);
    QFETCH(double, whole);
    // The zpv:: is needed: inside the class the plain name finds the test slot, which takes no
    // argument.
    QCOMPARE(zpv::wholePart(x), whole);
}

void TestNumberText::roundHalfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("nearest");
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-0.4") << -0.4 << 0.0;
    // The largest double below 0.5. Rounding by floor(x + 0.5) fails here, as the sum itself
    // rounds to 1.0.
    QTest::newRow("0.49999999999999994") << 0.49999999999999994 << 0.0;
    QTest::newRow("50.5") << 50.5 << 50.0;
    QTest::newRow("51.5") << 51.5 << 52.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    QTest::newRow("60000.7") << 60000.7 << 60001.0;
    QTest::newRow("-60000.7") << -60000.7 << -60001.0;
    QTest::newRow("65534.5") << 65534.5 << 65534.0;
    // Doubles of this size are 1 apart, so the number is already whole. Adding 0.5 would make a
    // tie that rounds to 4503599627370498.
    QTest::newRow("2^52 + 1") << 4503599627370497.0 << 4503599627370497.0;
}

void TestNumberText::roundHalfEven()
{
    QFETCH(double, x);
    QFETCH(double, nearest);
    QCOMPARE(zpv::roundHalfEven(x), nearest);
}

void TestNumberText::toByte_data()
{
    QTest::addColumn<double>("whole");
    QTest::addColumn<bool>("fits");
    QTest::newRow("0") << 0.0 << true;
    QTest::newRow("-0") << -0.0 << true;
    QTest::newRow("1") << 1.0 << true;
    QTest::newRow("255") << 255.0 << true;
    QTest::newRow("-1") << -1.0 << false;
    QTest::newRow("256") << 256.0 << false;
    QTest::newRow("300") << 300.0 << false;
    // Converting a double this large to an integer type is undefined, so the range has to be
    // tested on the double before narrowing.
    QTest::newRow("1e300") << 1e300 << false;
}

void TestNumberText::toByte()
{
    QFETCH(double, whole);
    QFETCH(bool, fits);
    const auto b = zpv::toByte(whole);
    // A refused number leaves the optional empty, so the byte is read only when the row expects
    // one.
    QCOMPARE(b.has_value(), fits);
    if (fits)
        QCOMPARE(double(*b), whole);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
