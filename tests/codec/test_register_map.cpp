// The thirteen registers' table: how each word becomes its row's number, and
// which setting button writes which register.
#include "codec/register_map.h"

#include "codec/line_format.h"

#include <QtTest>

using namespace zpv;

// Checks the register table from both sides: signedWord turns a raw word into its row's signed
// number, and registerOfWriteIndex leads from a setting button to its row. The first two tests are
// driven by data rows. The last two read kRegisterMap directly, so a changed table entry shows up
// there even if no data row names it.
class TestRegisterMap : public QObject {
    Q_OBJECT
private slots:
    void signedWords_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::newRow("temperature 25.34") << int(kRowTemperature) << 2534 << 2534;
        QTest::newRow("temperature at 20000 stays positive") << int(kRowTemperature) << 20000 << 20000;
        // Measured rows fold by 65535 above 20000: 20001 - 65535 = -45534.
        QTest::newRow("temperature above 20000 is negative") << int(kRowTemperature) << 20001 << -45534;
        QTest::newRow("humidity -0.01") << int(kRowHumidity) << 65534 << -1;
        QTest::newRow("measured 65535 reads as 0") << int(kRowHumidity) << 65535 << 0;
        QTest::newRow("relays 3") << int(kRowRelays) << 3 << 3;
        // 40000 is above both fold thresholds, 20000 and 32768, so this shows that the relay row
        // has no fold at all.
        QTest::newRow("relays never negative") << int(kRowRelays) << 40000 << 40000;
        QTest::newRow("relays 65535 reads as 0") << int(kRowRelays) << 65535 << 0;
        QTest::newRow("upper limit 30.00") << int(kRowTempUpper) << 3000 << 3000;
        QTest::newRow("setting at 32768 stays positive") << int(kRowTempHysteresis) << 32768 << 32768;
        // Settings fold by 65536 above 32768: 32769 - 65536 = -32767.
        QTest::newRow("setting above 32768 is negative") << int(kRowTempHysteresis) << 32769 << -32767;
        // Encoding -1.00 folds by 65535 and gives 65435, while reading a setting folds by 65536:
        // 65435 - 65536 = -101, shown as -1.01.
        QTest::newRow("correction written as -1.00") << int(kRowHumCorrection) << 65435 << -101;
        QTest::newRow("setting at 20001 stays positive") << int(kRowHumLower) << 20001 << 20001;
        // The fold alone would give 65535 - 65536 = -1, so 65535 has to be handled apart from it.
        QTest::newRow("setting 65535 reads as 0") << int(kRowTempCorrection) << 65535 << 0;
        QTest::newRow("mode 2") << int(kRowMode) << 2 << 2;
        QTest::newRow("rate 38400") << int(kRowRate) << 38400 << 38400;
        QTest::newRow("rate 65535 reads as 0") << int(kRowRate) << 65535 << 0;
        // Row numbers outside the table still get the settings' fold: 40000 - 65536 = -25536.
        QTest::newRow("a row past the thirteen reads as a setting") << 13 << 40000 << -25536;
        QTest::newRow("a row before the first reads as a setting") << -1 << 40000 << -25536;
    }

    void signedWords()
    {
        QFETCH(int, row);
        QFETCH(int, word);
        QFETCH(int, value);
        QCOMPARE(signedWord(row, word), value);
    }

    void writeIndexes_data()
    {
        QTest::addColumn<int>("writeIndex");
        QTest::addColumn<int>("row");
        QTest::newRow("first setting button") << 0 << int(kRowTempUpper);
        QTest::newRow("temperature correction") << 3 << int(kRowTempCorrection);
        QTest::newRow("humidity hysteresis") << 6 << int(kRowHumHysteresis);
        QTest::newRow("mode") << 8 << int(kRowMode);
        QTest::newRow("rate") << 9 << int(kRowRate);
        // Indexes just outside 0..9 give -1, which stands for no row.
        QTest::newRow("no button -1") << -1 << -1;
        QTest::newRow("no button 10") << 10 << -1;
    }

    void writeIndexes()
    {
        QFETCH(int, writeIndex);
        QFETCH(int, row);
        QCOMPARE(registerOfWriteIndex(writeIndex), row);
        // Checks the way back from row to button. The guard matters because -1 cast to size_t
        // would index far outside the table.
        if (row >= 0)
            QCOMPARE(kRegisterMap[std::size_t(row)].writeIndex, writeIndex);
    }

    // The measured rows and the relays have no button; every other row has
    // the button of its place among the settings.
    void everySettingHasItsButton()
    {
        // Buttons count from 0 at kRowTempUpper in row order, so inserting or moving a setting row
        // shifts the write index of those after it.
        for (int k = 0; k < kRegisterCount; ++k)
            QCOMPARE(kRegisterMap[std::size_t(k)].writeIndex, k < kRowTempUpper ? -1 : k - kRowTempUpper);
    }

    // The rate row's hint lists the five rates the line and the encoder accept.
    void rateHintListsTheRates()
    {
        const QString hint = QString::fromUtf8(kRegisterMap[kRowRate].rangeHint);
        // Takes everything after the hint's first colon. The comparison is exact, so the hint must
        // list the rates in the order of kRates, with commas and no blanks.
        const QString list = hint.section(QLatin1Char(':'), 1);
        QStringList rates;
        for (int r : kRates)
            rates << QString::number(r);
        QCOMPARE(list, rates.join(QLatin1Char(',')));
    }
};

QTEST_APPLESS_MAIN(TestRegisterMap)
#include "test_register_map.moc"
