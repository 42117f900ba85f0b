// Decoding received blocks under each reply kind: the register rows with their
// scaling rules and row offset, short and odd blocks, and the address byte.
#include "codec/reply_decoder.h"

#include "wire_bytes.h"

#include "codec/number_text.h"

#include <QtTest>

using namespace zpv;
using zpvtest::bytesFromHex;
using zpvtest::hexOf;
using zpvtest::qs;

namespace {

// The rows a reply writes, as "row=text" joined by blanks; untouched rows are absent.
QString writtenRows(const ReplyUpdate &u)
{
    QStringList parts;
    for (std::size_t row = 0; row < u.rows.size(); ++row)
        if (u.rows[row])
            parts << QStringLiteral("%1=%2").arg(row).arg(qs(*u.rows[row]));
    return parts.join(QLatin1Char(' '));
}

// Whether the reply carries a number exactly for each row it writes, and that
// number is the one the row's text shows.
bool valuesMatchRows(const ReplyUpdate &u)
{
    for (std::size_t row = 0; row < u.rows.size(); ++row) {
        if (u.rows[row].has_value() != u.values[row].has_value())
            return false;
        if (u.rows[row] && parseNumber(*u.rows[row]) != u.values[row])
            return false;
    }
    return true;
}

// The received text the window shows for the block: a blank before each pair.
QString receivedText(const QString &wire) { return wire.isEmpty() ? QString() : QLatin1Char(' ') + wire; }

// Decodes a copy of the block placed at the head of a larger buffer whose tail
// holds 0x99 bytes: a decoder that reads past the block picks them up and
// shows values no test expects.
ReplyUpdate decodeGuarded(const std::vector<std::uint8_t> &block, std::int16_t kind, const QByteArray &start)
{
    std::vector<std::uint8_t> buffer(block);
    buffer.resize(block.size() + 300, 0x99);
    return decodeReply(buffer.data(), block.size(), kind, std::string_view(start.constData(), start.size()));
}

// The thirteen-register reply used for the prefix walk: register k holds the
// high byte k + 1 and the low byte 0x20 + k, small enough that every row shows
// it plainly (no negative fold): v / 100 on the scaled rows, v on rows 2, 11, 12.
constexpr int kRegisters = 13;
int walkHigh(int k) { return k + 1; }
int walkLow(int k) { return 0x20 + k; }

QString plainRowText(int row, int v)
{
    if (row == 2 || row == 11 || row == 12)
        return QString::number(v);
    return QStringLiteral("%1.%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void registerRead_data();
    void registerRead();
    void valuesAreTheTextsNumbers();
    void rowRules_data();
    void rowRules();
    void truncatedPrefixes_data();
    void truncatedPrefixes();
    void addressKinds_data();
    void addressKinds();
};

void TestReplyDecoder::registerRead_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("rows");

    const QString temperatureHumidity = QStringLiteral("01 03 04 09 E6 17 70 16 4C");
    const auto row = [](const QString &wire, const char *start, const char *rows) {
        QTest::addRow("%s @%s", qPrintable(wire), start) << wire << QByteArray(start) << QString::fromLatin1(rows);
    };

    // The start-address box picks the first row: offset 2 x (s - 1), 0 for 0 and 1.
    row(temperatureHumidity, "0", "0=25.34 1=60.00");
    row(temperatureHumidity, "1", "0=25.34 1=60.00");
    row(temperatureHumidity, "2", "2=2534 3=60.00");
    row(temperatureHumidity, "3", "4=25.34 5=60.00");
    row(temperatureHumidity, "7", "12=2534");
    row(temperatureHumidity, "8", "");
    // Leading zeros and the longest plain starts read as their value.
    row(temperatureHumidity, "02", "2=2534 3=60.00");
    row(temperatureHumidity, "007", "12=2534");
    row(temperatureHumidity, "000", "0=25.34 1=60.00");
    row(temperatureHumidity, "0003", "4=25.34 5=60.00");
    row(temperatureHumidity, "999", "");
    row(temperatureHumidity, "+3", "4=25.34 5=60.00");
    row(temperatureHumidity, " 2 ", "2=2534 3=60.00");
    row(temperatureHumidity, "2.9", "2=2534 3=60.00"); // rounded down
    row(temperatureHumidity, "0.5", "0=25.34 1=60.00");
    row(temperatureHumidity, "1e3", "");
    row(temperatureHumidity, "-1e300", "");
    // A text that is no number gives offset 0.
    row(temperatureHumidity, "abc", "0=25.34 1=60.00");
    row(temperatureHumidity, "", "0=25.34 1=60.00");
    // Negative starts: offset -4 for -1 (also -0.5, rounded down), the first pairs fall on no row.
    row(temperatureHumidity, "-1", "");
    row(QStringLiteral("01 03 0C 00 01 00 02 00 03 00 04 00 05 00 06"), "-1", "0=0.05 1=0.06");
    row(QStringLiteral("01 03 0C 00 01 00 02 00 03 00 04 00 05 00 06"), "-0.5", "0=0.05 1=0.06");
    row(QStringLiteral("01 03 0C 00 01 00 02 00 03 00 04 00 05 00 06"), "0", "0=0.01 1=0.02 2=3 3=0.04 4=0.05 5=0.06");

    // Thirteen registers from start 2: rows 2..12 filled, the last two pairs dropped.
    row(QStringLiteral("01 03 1A 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 0D 00 0E 00 0F 12 34"), "2",
        "2=3 3=0.04 4=0.05 5=0.06 6=0.07 7=0.08 8=0.09 9=0.10 10=0.11 11=12 12=13");
    // FF FF is 0 on every row.
    row(QStringLiteral("01 03 1A FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 12 34"), "0",
        "0=0.00 1=0.00 2=0 3=0.00 4=0.00 5=0.00 6=0.00 7=0.00 8=0.00 9=0.00 10=0.00 11=0 12=0");

    // Short blocks: a byte past the end keeps the previous pair's byte (0 before the first).
    row(QStringLiteral("01 03 04 09 E6 17"), "0", "0=25.34 1=61.18");
    row(QStringLiteral("01 03 04 09 E6"), "0", "0=25.34 1=25.34");
    row(QStringLiteral("01 03 04 09"), "0", "0=23.04 1=23.04");
    row(QStringLiteral("01 03 04"), "0", "0=0.00 1=0.00");
    row(QStringLiteral("01 03 04 09 E6 17"), "2", "2=2534 3=61.18");
    // A count beyond the block repeats the last pair on every row the walk reaches.
    row(QStringLiteral("01 03 FF 00 05"), "0", "0=0.05 1=0.05 2=5 3=0.05 4=0.05 5=0.05 6=0.05 7=0.05 8=0.05 9=0.05 10=0.05 11=5 12=5");

    // Byte counts: c / 2 pairs rounded down; an odd count leaves its last data byte undecoded.
    row(QStringLiteral("01 03 03 09 E6 17 70 16 4C"), "0", "0=25.34");
    row(QStringLiteral("01 03 05 09 E6 17 70 16 4C"), "0", "0=25.34 1=60.00");
    row(QStringLiteral("01 03 01 09 E6 17 70 16 4C"), "0", "");
    row(QStringLiteral("01 03 00 09 E6 17 70 16 4C"), "0", "");
    row(QStringLiteral("01 03 02 09 E6 17 70 16 4C"), "0", "0=25.34");

    // Blocks too short to hold a byte count decode nothing (e.g. the CRC tail of a split reply).
    row(QStringLiteral("84 0F"), "0", "");
    row(QStringLiteral("01"), "0", "");
    row(QString(), "0", "");
    // A later block is read with its own byte 2 as the count.
    row(QStringLiteral("16 4C 02 00 07"), "0", "0=0.07");
}

void TestReplyDecoder::registerRead()
{
    QFETCH(QString, wire);
    QFETCH(QByteArray, start);
    QFETCH(QString, rows);

    const ReplyUpdate u = decodeGuarded(bytesFromHex(wire), kReplyRegisterRead, start);
    QCOMPARE(qs(u.receivedText), receivedText(wire));
    QCOMPARE(writtenRows(u), rows);
    QVERIFY(valuesMatchRows(u));
    QVERIFY(!u.addressText.has_value());
}

// The chart takes the numbers, the boxes and files the texts: for every row and
// every raw value both must say the same.
void TestReplyDecoder::valuesAreTheTextsNumbers()
{
    for (int row = 0; row < 13; ++row)
        for (std::int32_t v = 0; v <= 65535; ++v) {
            const std::string text = rowText(row, v);
            const auto number = parseNumber(text);
            if (!number || *number != rowValue(row, v))
                QFAIL(qPrintable(QStringLiteral("row %1 v=%2: text %3, value %4")
                                     .arg(row).arg(v).arg(qs(text)).arg(rowValue(row, v), 0, 'g', 17)));
        }
}

// Each row's rule at its thresholds, through a reply that lands the value on that row.
void TestReplyDecoder::rowRules_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    struct Case { int v; const char *text; };
    const auto group = [](std::initializer_list<int> rows, std::initializer_list<Case> cases) {
        for (int r : rows)
            for (const Case &c : cases)
                QTest::addRow("row %d v=%d", r, c.v) << r << c.v << QString::fromLatin1(c.text);
    };

    // Measured values: above 20000 is negative, folded by 65535.
    group({0, 1}, {{0, "0.00"}, {5, "0.05"}, {2534, "25.34"}, {20000, "200.00"}, {20001, "-455.34"},
                   {32768, "-327.67"}, {65534, "-0.01"}, {65535, "0.00"}});
    // Settings in hundredths: above 32768 is negative, folded by 65536; 32768 stays positive.
    group({3, 4, 5, 6, 7, 8, 9, 10}, {{0, "0.00"}, {20001, "200.01"}, {32767, "327.67"}, {32768, "327.68"},
                                      {32769, "-327.67"}, {64535, "-10.01"}, {65534, "-0.02"}, {65535, "0.00"}});
    // Relay state, control mode, baud rate: plain whole numbers.
    group({2, 11, 12}, {{0, "0"}, {2, "2"}, {20001, "20001"}, {38400, "38400"}, {65534, "65534"}, {65535, "0"}});
}

void TestReplyDecoder::rowRules()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(QString, text);

    QCOMPARE(qs(rowText(row, value)), text);

    // The same value delivered as pair `row` of a thirteen-register reply from start 0.
    std::vector<std::uint8_t> block{0x01, 0x03, 26};
    for (int k = 0; k < 13; ++k) {
        block.push_back(k == row ? static_cast<std::uint8_t>(value >> 8) : 0);
        block.push_back(k == row ? static_cast<std::uint8_t>(value & 0xFF) : 0);
    }
    const ReplyUpdate u = decodeGuarded(block, kReplyRegisterRead, "0");
    QVERIFY(u.rows[static_cast<std::size_t>(row)].has_value());
    QCOMPARE(qs(*u.rows[static_cast<std::size_t>(row)]), text);
}

// Every prefix of a complete 31-byte read reply (13 registers and the CRC), as
// a reply split by the line would arrive. The expected rows follow the carry rule:
// complete pairs show their own value; a pair cut after its high byte joins it
// with the previous low byte; every pair after that repeats the last raw value.
void TestReplyDecoder::truncatedPrefixes_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("rows");

    std::vector<std::uint8_t> full{0x01, 0x03, 2 * kRegisters};
    for (int k = 0; k < kRegisters; ++k) {
        full.push_back(static_cast<std::uint8_t>(walkHigh(k)));
        full.push_back(static_cast<std::uint8_t>(walkLow(k)));
    }
    full.push_back(0xAB); // CRC bytes: not decoded, whatever they hold
    full.push_back(0xCD);
    QCOMPARE(full.size(), std::size_t(31));

    for (std::size_t len = 0; len <= full.size(); ++len) {
        const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(len));
        QStringList rows;
        if (len >= 3) {
            const int dataBytes = static_cast<int>(len) - 3;
            const int complete = std::min(dataBytes / 2, kRegisters);
            const bool cut = complete < kRegisters && dataBytes % 2 == 1;
            for (int k = 0; k < kRegisters; ++k) {
                int v;
                if (k < complete)
                    v = walkHigh(k) * 256 + walkLow(k);
                else if (cut)
                    v = walkHigh(complete) * 256 + (complete > 0 ? walkLow(complete - 1) : 0);
                else
                    v = complete > 0 ? walkHigh(complete - 1) * 256 + walkLow(complete - 1) : 0;
                rows << QStringLiteral("%1=%2").arg(k).arg(plainRowText(k, v));
            }
        }
        const QString wire = hexOf(prefix);
        QTest::addRow("%d bytes: %s", static_cast<int>(len), qPrintable(wire)) << wire << rows.join(QLatin1Char(' '));
    }
}

void TestReplyDecoder::truncatedPrefixes()
{
    QFETCH(QString, wire);
    QFETCH(QString, rows);
    const ReplyUpdate u = decodeGuarded(bytesFromHex(wire), kReplyRegisterRead, "0");
    QCOMPARE(writtenRows(u), rows);
    QVERIFY(valuesMatchRows(u));
    QCOMPARE(qs(u.receivedText), receivedText(wire));
}

// Kinds 5 and 6 copy one byte as the address; every other kind only shows the block.
void TestReplyDecoder::addressKinds_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address"); // null: the address boxes keep their text

    const auto row = [](const char *wire, int kind, const char *address) {
        QTest::addRow("kind %d: %s", kind, wire) << QString::fromLatin1(wire) << kind
                                                 << (address ? QString::fromLatin1(address) : QString());
    };
    // Address change: byte 3 of the answer.
    row("01 06 0B 09 00 09 1A 2B", 5, "9");
    row("02 06 0B FA", 5, "250");
    row("02 06 0B", 5, nullptr);
    row("", 5, nullptr);
    // Address read and parameter write echo: byte 0, the answering station.
    row("05", 6, "5");
    row("07 03 02 00 07 C5 85", 6, "7");
    row("FF 06 0A 03 09 F6", 6, "255");
    row("00", 6, "0");
    row("", 6, nullptr);
    // No request yet (0) or unknown kinds: shown only, even a valid read reply.
    row("01 03 04 09 E6 17 70 16 4C", 0, nullptr);
    row("01 03 04 09 E6 17 70 16 4C", 2, nullptr);
    row("01 03 04 09 E6 17 70 16 4C", 3, nullptr);
    row("01 03 04 09 E6 17 70 16 4C", 7, nullptr);
    row("01 03 04 09 E6 17 70 16 4C", -1, nullptr);
    row("", 0, nullptr);
}

void TestReplyDecoder::addressKinds()
{
    QFETCH(QString, wire);
    QFETCH(int, kind);
    QFETCH(QString, address);

    const ReplyUpdate u = decodeGuarded(bytesFromHex(wire), static_cast<std::int16_t>(kind), "0");
    QCOMPARE(qs(u.receivedText), receivedText(wire));
    QCOMPARE(writtenRows(u), QString()); // only kind 1 writes rows
    QCOMPARE(u.addressText.has_value(), !address.isNull());
    if (u.addressText)
        QCOMPARE(qs(*u.addressText), address);
}

QTEST_APPLESS_MAIN(TestReplyDecoder)
#include "test_reply_decoder.moc"
