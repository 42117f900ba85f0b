// How long a whole frame is: from the request it answers, and from the first
// bytes of the frame itself as they come in.
#include "codec/frame_length.h"

#include "wire_bytes.h"

#include <QtTest>

using namespace zpv;
using zpvtest::bytesFromHex;

// Two ways to size a frame are checked by table: from the request a reply will answer, and from
// the frame's own first bytes while it is still arriving. Both return 0 when the length can't be
// told. The last table covers which function codes reveal a length at all, and the header test
// checks its longer rows against that same answer.
class TestFrameLength : public QObject {
    Q_OBJECT
private slots:
    void replyLengths_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("length");
        // Station, function and byte count, two bytes per register, then two of CRC: 3 + 2 * 13 +
        // 2 = 31.
        QTest::newRow("read 13") << QStringLiteral("01 03 00 00 00 0D") << 31;
        QTest::newRow("read 1") << QStringLiteral("01 03 00 00 00 01") << 7;
        QTest::newRow("read inputs 2") << QStringLiteral("01 04 00 00 00 02") << 9;
        // 0x0100 is 256 registers, so 5 + 512 = 517; the low byte alone would give 5.
        QTest::newRow("read 256: the count's high byte counts") << QStringLiteral("01 03 00 00 01 00") << 517;
        QTest::newRow("write") << QStringLiteral("01 06 00 0A 01 F4") << 8;
        QTest::newRow("other function") << QStringLiteral("00 10 00 01 00 05") << 0;
        QTest::newRow("too short") << QStringLiteral("01 03 00 00 00") << 0;
    }

    void replyLengths()
    {
        QFETCH(QString, request);
        QFETCH(int, length);
        const std::vector<std::uint8_t> b = bytesFromHex(request);
        QCOMPARE(expectedReplyLength(b.data(), b.size()), std::size_t(length));
    }

    // The row tag is the start of the frame as it has come so far.
    void wholeLengthFromHeader_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("nothing yet") << 0;
        QTest::newRow("01") << 0;
        QTest::newRow("01 03") << 0;
        QTest::newRow("01 03 02") << 7;
        // The count byte settles it, 3 + 26 + 2 = 31, whatever data follows; until it arrives, as
        // in the row 01 03, the answer is 0.
        QTest::newRow("01 03 1A 00") << 31;
        QTest::newRow("01 03 FF") << 260;
        QTest::newRow("01 04") << 0;
        QTest::newRow("01 04 1A") << 31;
        QTest::newRow("01 83") << 5;
        QTest::newRow("01 84 02") << 5;
        QTest::newRow("01 86") << 5;
        // The high bit makes this an exception of five bytes, although plain function 10 gives 0.
        QTest::newRow("01 90 01") << 5;
        QTest::newRow("01 06") << 8;
        QTest::newRow("01 06 00 0A 01 F4") << 8;
        QTest::newRow("01 10 00 01") << 0;
        QTest::newRow("01 01 02") << 0;
        QTest::newRow("01 05 00") << 0;
    }

    // The cross-check needs three bytes, since 01 03 still has length 0 while its function does
    // tell one.
    void wholeLengthFromHeader()
    {
        QFETCH(int, length);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const std::vector<std::uint8_t> b = bytesFromHex(tag == QLatin1String("nothing yet") ? QString() : tag);
        QCOMPARE(wholeFrameLength(b.data(), b.size()), std::size_t(length));
        // A function tells its length exactly when some header gives one.
        if (b.size() >= 3)
            QCOMPARE(lengthFromHeader(b[1]), length != 0);
    }

    void lengthFromHeaderByFunction_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("tells");
        QTest::newRow("03") << 0x03 << true;
        QTest::newRow("04") << 0x04 << true;
        QTest::newRow("06") << 0x06 << true;
        QTest::newRow("83") << 0x83 << true;
        QTest::newRow("80") << 0x80 << true;
        QTest::newRow("00") << 0x00 << false;
        QTest::newRow("01") << 0x01 << false;
        QTest::newRow("05") << 0x05 << false;
        QTest::newRow("07") << 0x07 << false;
        QTest::newRow("10") << 0x10 << false;
        // Shares its low bits with 03 but has no high bit, so neither rule may match it.
        QTest::newRow("43") << 0x43 << false;
    }

    void lengthFromHeaderByFunction()
    {
        QFETCH(int, function);
        QFETCH(bool, tells);
        QCOMPARE(lengthFromHeader(std::uint8_t(function)), tells);
    }
};

QTEST_APPLESS_MAIN(TestFrameLength)
#include "test_frame_length.moc"
