// CRC-16/MODBUS, the frame builders and the two hex texts of the line monitor.
#include "codec/crc16.h"
#include "codec/hex_text.h"
#include "codec/request_frame.h"

#include "wire_bytes.h"

#include <QtTest>

#include <vector>

using namespace zpv;

Q_DECLARE_METATYPE(zpv::Frame)
using zpvtest::bytesFromHex;
using zpvtest::hexOf;
using zpvtest::qs;

class TestCrcAndFrames : public QObject
{
    Q_OBJECT

private slots:
    void crcCheckValue();
    void crcMatchesBitwiseDivision();
    void crcOfFrame_data();
    void crcOfFrame();
    void builders_data();
    void builders();
    void formatHexAllBytes();
    void hexTexts_data();
    void hexTexts();
};

// The published check value of CRC-16/MODBUS. Crc16 covers bytes 0..j inclusive,
// so the nine characters need j = 8.
void TestCrcAndFrames::crcCheckValue()
{
    const std::uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    QCOMPARE(crc16Modbus(text, sizeof text), std::uint16_t(0x4B37));

    const CrcBytes crc = Crc16(text, 8);
    QCOMPARE(crc.HiByte, std::int32_t(0x37)); // low-order byte, despite the name
    QCOMPARE(crc.LoByte, std::uint8_t(0x4B));

    // j = 7 leaves out the last character: a different checksum.
    QVERIFY(crc16Modbus(text, 8) != 0x4B37);
    const CrcBytes shorter = Crc16(text, 7);
    QCOMPARE(std::uint16_t(shorter.LoByte << 8 | shorter.HiByte), crc16Modbus(text, 8));
}

// Every byte value through every CRC state the running sum reaches, against
// the polynomial worked bit by bit: a wrong entry of a lookup table shows.
void TestCrcAndFrames::crcMatchesBitwiseDivision()
{
    const auto bitwise = [](const std::vector<std::uint8_t> &bytes) {
        std::uint16_t r = 0xFFFF;
        for (std::uint8_t b : bytes) {
            r ^= b;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 1) ? std::uint16_t((r >> 1) ^ 0xA001) : std::uint16_t(r >> 1);
        }
        return r;
    };
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) {
            bytes.push_back(std::uint8_t(b * 7 + round));
            QCOMPARE(crc16Modbus(bytes.data(), bytes.size()), bitwise(bytes));
        }
}

// Known request frames: bytes 0..5 complete to bytes 6 and 7.
void TestCrcAndFrames::crcOfFrame_data()
{
    QTest::addColumn<QString>("wire");
    for (const char *wire : {
             "01 03 00 00 00 0D 84 0F", // start-up read: address 1, function 3, 13 registers
             "01 03 00 00 00 0A C5 CD",
             "FA 03 00 00 00 01 91 81", // address read
             "01 06 0B 00 00 02 0A 2F", // address change 1 -> 2
             "01 06 0A 03 09 F6 FC 04", // temperature upper limit 25.5
             "02 06 0A 0C 96 00 25 82", // baud rate 38400 on station 2
             "01 06 0A 05 FF 9B 9A 48", // hysteresis -1
             "00 00 00 00 00 00 00 1B", // the zero-filled frame
         })
        QTest::newRow(wire) << QString::fromLatin1(wire);
}

void TestCrcAndFrames::crcOfFrame()
{
    QFETCH(QString, wire);
    const std::vector<std::uint8_t> expected = bytesFromHex(wire);
    QCOMPARE(expected.size(), std::size_t(8));

    Frame frame{};
    std::copy(expected.begin(), expected.begin() + 6, frame.begin());
    const CrcBytes crc = Crc16(frame.data(), 5);
    QCOMPARE(crc.HiByte, std::int32_t(expected[6])); // sent first
    QCOMPARE(crc.LoByte, expected[7]);

    const CrcBytes kept = completeFrame(frame);
    QCOMPARE(hexOf(frame), wire);
    QCOMPARE(kept.HiByte, std::int32_t(frame[6]));
    QCOMPARE(kept.LoByte, frame[7]);

    // A frame closed by its own CRC (low byte first) leaves a zero remainder.
    QCOMPARE(crc16Modbus(frame.data(), frame.size()), std::uint16_t(0));
}

void TestCrcAndFrames::builders_data()
{
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("wire");
    const auto row = [](Frame f, const char *wire) {
        QCOMPARE(int(f[6]) + int(f[7]), 0); // left for the caller to complete
        completeFrame(f);
        QTest::newRow(wire) << f << QString::fromLatin1(wire);
    };

    row(writeRegisterFrame(1, 0x03, 2550), "01 06 0A 03 09 F6 FC 04");
    row(writeRegisterFrame(2, 0x0C, 38400), "02 06 0A 0C 96 00 25 82");
    row(writeRegisterFrame(1, 0x05, 65435), "01 06 0A 05 FF 9B 9A 48");
    row(writeRegisterFrame(1, 0x09, 64535), "01 06 0A 09 FC 17 5B 1E");
    row(writeRegisterFrame(1, 0x0B, 65535), "01 06 0A 0B FF FF FA 60");
    row(addressChangeFrame(1, 2), "01 06 0B 00 00 02 0A 2F");
    row(addressChangeFrame(1, 250), "01 06 0B 00 00 FA 0B AD");
    row(addressChangeFrame(255, 1), "FF 06 0B 00 00 01 5F F0");
    row(addressReadFrame(), "FA 03 00 00 00 01 91 81");
    row(readRegistersFrame(1, 3, 0, 13), "01 03 00 00 00 0D 84 0F");
    row(readRegistersFrame(1, 3, 0, 10), "01 03 00 00 00 0A C5 CD");
}

void TestCrcAndFrames::builders()
{
    QFETCH(Frame, frame);
    QFETCH(QString, wire);
    QCOMPARE(hexOf(frame), wire);
}

// Every byte value: two uppercase digits, a leading 0 below 16.
void TestCrcAndFrames::formatHexAllBytes()
{
    for (int b = 0; b < 256; ++b) {
        const QString expected = QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        QCOMPARE(qs(FormatHex(static_cast<std::uint8_t>(b))), expected);
    }
    QCOMPARE(qs(FormatHex(0)), QStringLiteral("00"));
    QCOMPARE(qs(FormatHex(10)), QStringLiteral("0A"));
    QCOMPARE(qs(FormatHex(15)), QStringLiteral("0F"));
    QCOMPARE(qs(FormatHex(16)), QStringLiteral("10"));
    QCOMPARE(qs(FormatHex(255)), QStringLiteral("FF"));
}

// The request text puts a blank after each pair, the received text one before it.
void TestCrcAndFrames::hexTexts_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("received");

    QTest::newRow("01 03 00 00 00 0D 84 0F") << "01 03 00 00 00 0D 84 0F"
                                             << "01 03 00 00 00 0D 84 0F "
                                             << " 01 03 00 00 00 0D 84 0F";
    QTest::newRow("01 03 1A") << "01 03 1A" << "01 03 1A " << " 01 03 1A";
    QTest::newRow("00 0A 0F 10 A0 FF") << "00 0A 0F 10 A0 FF" << "00 0A 0F 10 A0 FF " << " 00 0A 0F 10 A0 FF";
    QTest::newRow("single byte 05") << "05" << "05 " << " 05";
    QTest::newRow("empty block") << "" << "" << "";

    // All 256 byte values in one block: three characters per byte either way.
    QString all;
    for (int b = 0; b < 256; ++b)
        all += QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ');
    all.chop(1);
    QTest::newRow("bytes 00 to FF") << all << all + QLatin1Char(' ') << QLatin1Char(' ') + all;
}

void TestCrcAndFrames::hexTexts()
{
    QFETCH(QString, wire);
    QFETCH(QString, request);
    QFETCH(QString, received);
    const std::vector<std::uint8_t> bytes = bytesFromHex(wire);

    const QString req = qs(requestHexText(bytes.data(), bytes.size()));
    const QString rec = qs(receivedHexText(bytes.data(), bytes.size()));
    QCOMPARE(req, request);
    QCOMPARE(rec, received);
    QCOMPARE(req.size(), qsizetype(3 * bytes.size()));
    QCOMPARE(rec.size(), qsizetype(3 * bytes.size()));
}

QTEST_APPLESS_MAIN(TestCrcAndFrames)
#include "test_crc_and_frames.moc"
