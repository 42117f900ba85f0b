// The fields of requests and replies as the line carries them: station,
// function, start or register, count or value, byte count, exception, the
// length a frame should have and the CRC verdict, with and without the
// request a reply answers.
#include "codec/frame_fields.h"

#include "codec/crc16.h"
#include "wire_bytes.h"

#include <QtTest>

using namespace zpv;
using zpvtest::bytesFromHex;

namespace {

// The frame's bytes with its CRC appended, or a wrong one when `crcRight` is false.
std::vector<std::uint8_t> framed(const QString &hex, bool crcRight = true)
{
    std::vector<std::uint8_t> b = bytesFromHex(hex);
    const std::uint16_t crc = crc16Modbus(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t((crc >> 8) ^ (crcRight ? 0 : 0x5A)));
    return b;
}

// What a check found, in one line a table row can state.
QString described(const FrameCheck &c)
{
    if (c.tooShort)
        return QStringLiteral("short");
    QStringList parts{QStringLiteral("st %1 fn %2").arg(c.station).arg(c.function, 2, 16, QLatin1Char('0')).toUpper(),
                      c.crcRight ? QStringLiteral("crc ok") : QStringLiteral("crc bad")};
    if (c.address)
        parts << QStringLiteral("fields %1 %2").arg(*c.address).arg(*c.quantity);
    if (c.byteCount)
        parts << QStringLiteral("count %1").arg(*c.byteCount);
    if (c.exception)
        parts << QStringLiteral("exception %1").arg(c.exceptionCode);
    parts << QStringLiteral("expect %1").arg(c.expectedLength);
    if (c.lengthWrong)
        parts << QStringLiteral("length wrong");
    if (c.stationWrong)
        parts << QStringLiteral("station wrong");
    parts << (c.fault() ? QStringLiteral("fault") : QStringLiteral("sound"));
    return parts.join(QStringLiteral(", "));
}

const QString kRead13 = QStringLiteral("01 03 00 00 00 0D");

} // namespace

class TestFrameFields : public QObject
{
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("found");
        const auto row = [](const char *name, const std::vector<std::uint8_t> &b, const char *found) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()))
                                << QString::fromLatin1(found);
        };
        row("read 13", framed(kRead13), "ST 1 FN 03, crc ok, fields 0 13, expect 8, sound");
        row("read inputs", framed("02 04 00 05 00 02"), "ST 2 FN 04, crc ok, fields 5 2, expect 8, sound");
        row("write", framed("01 06 00 0A 01 F4"), "ST 1 FN 06, crc ok, fields 10 500, expect 8, sound");
        row("bad crc", framed(kRead13, false), "ST 1 FN 03, crc bad, fields 0 13, expect 8, fault");
        // Another function carries no fields this tool knows.
        row("address change", framed("00 10 00 01 00 05"), "ST 0 FN 10, crc ok, expect 8, sound");
        row("cut in the count", bytesFromHex("01 03 00 00 00"), "ST 1 FN 03, crc bad, expect 8, length wrong, fault");
        row("three bytes", bytesFromHex("01 03 00"), "short");
    }

    void requests()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, found);
        QCOMPARE(described(checkRequest(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                        std::size_t(bytes.size()))),
                 found);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("request"); // empty: none came before
        QTest::addColumn<QString>("found");
        const auto bytesOf = [](const std::vector<std::uint8_t> &b) {
            return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
        };
        const QByteArray read13 = bytesOf(framed(kRead13));
        const QByteArray reply2 = bytesOf(framed("01 03 04 09 E6 17 70"));
        const auto row = [](const char *name, const QByteArray &b, const QByteArray &request, const char *found) {
            QTest::newRow(name) << b << request << QString::fromLatin1(found);
        };
        row("read reply", reply2, read13, "ST 1 FN 03, crc ok, count 4, expect 9, sound");
        row("read reply, no request", reply2, QByteArray(), "ST 1 FN 03, crc ok, count 4, expect 9, sound");
        row("bad crc", bytesOf(framed("01 03 04 09 E6 17 70", false)), read13,
            "ST 1 FN 03, crc bad, count 4, expect 9, fault");
        // Noise after a whole reply leaves the reply's own CRC standing.
        row("trailing noise", reply2 + QByteArray::fromHex("FF00"), read13,
            "ST 1 FN 03, crc ok, count 4, expect 9, length wrong, fault");
        row("cut short", reply2.left(7), read13, "ST 1 FN 03, crc bad, count 4, expect 9, length wrong, fault");
        row("exception", bytesOf(framed("01 83 02")), read13, "ST 1 FN 83, crc ok, exception 2, expect 5, fault");
        row("other station", bytesOf(framed("07 03 04 09 E6 17 70")), read13,
            "ST 7 FN 03, crc ok, count 4, expect 9, station wrong, fault");
        // The address read goes to 250 and is answered by the station's own address.
        row("address read answer", bytesOf(framed("07 03 04 09 E6 17 70")), bytesOf(framed("FA 03 00 00 00 02")),
            "ST 7 FN 03, crc ok, count 4, expect 9, sound");
        // A write's echo takes its length from the request it answers.
        const QByteArray write = bytesOf(framed("01 06 00 0A 01 F4"));
        row("write echo", write, write, "ST 1 FN 06, crc ok, fields 10 500, expect 8, sound");
        row("write echo, no request", write, QByteArray(), "ST 1 FN 06, crc ok, fields 10 500, expect 0, sound");
        row("write echo cut", write.left(6), write, "ST 1 FN 06, crc bad, fields 10 500, expect 8, length wrong, fault");
        row("three bytes", QByteArray::fromHex("010304"), read13, "short");
    }

    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, request);
        QFETCH(QString, found);
        std::optional<RequestView> last;
        if (!request.isEmpty())
            last = RequestView{reinterpret_cast<const std::uint8_t *>(request.constData()), std::size_t(request.size())};
        QCOMPARE(described(checkReply(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                      std::size_t(bytes.size()), last)),
                 found);
    }
};

QTEST_APPLESS_MAIN(TestFrameFields)
#include "test_frame_fields.moc"
