// CSV files as a spreadsheet reads them: each file the records write is read
// back from disk with an RFC 4180 parser written here, not with our writer.
#include "records/csv_writer.h"
#include "records/line_time.h"

#include "support/csv_reader.h"
#include "wire_bytes.h"

#include <QtTest>
#include <QXmlStreamReader>

#include <filesystem>
#include <random>
#include <time.h>

using namespace zpv::rec;
using zpv::Verdict;
using zpv::verdictText;
using zpvtest::bytesFromHex;
using zpvtest::qs;

using zpvtest::readCsvFile;
using zpvtest::readFile;
using zpvtest::Table;

namespace {

// The registers of a steady controller; rows 1 to 12 read "60.00", "1",
// "30.00", "20.00", "0.50", "0.00", "80.00", "40.00", "1.00", "0.00", "1", "9600".
const RegisterArray kSteady{2534, 6000, 1, 3000, 2000, 50, 0, 8000, 4000, 100, 0, 1, 9600};

// A read of all thirteen rows from station 1 on COM1 at 9600.
void addRead(ReadingsRecord &record, TimeUs t, std::uint16_t temperature = 2534, Verdict v = Verdict::Good)
{
    // Works on a copy, so the shared steady registers stay as they are for the next read. The mask
    // 0x1FFF has thirteen bits set, one for each row, so every box is written from the registers.
    // A temperature of 2534 shows as "25.34".
    RegisterArray regs = kSteady;
    regs[0] = temperature;
    record.add(t, 0x1FFF, regs, v, 1, LineUsed{1, 9600});
}

// A read of rows 1 to 12 while row 0's box holds text the operator typed.
void addTyped(ReadingsRecord &record, TimeUs t, const std::string &typed, Verdict v = Verdict::Good)
{
    // The mask 0x1FFE is 0x1FFF without bit 0: the read leaves row 0 alone, so the 2534 in the
    // steady registers is not shown there and the typed text stands instead.
    TypedTexts texts;
    texts[0] = typed;
    record.add(t, 0x1FFE, kSteady, v, 1, LineUsed{1, 9600}, &texts);
}

// A file name as the records window hands it over: wide on Windows, where
// the local code page cannot hold every name.
std::filesystem::path fsPathOf(const QString &path)
{
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    // encodeName gives the bytes Qt itself uses for file names, so the path names the same file
    // that the tests later open through QFile.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Anchored at both ends and with exactly three decimals, so a time without milliseconds, or with
// anything before or after it, does not match.
const QRegularExpression kSheetTime(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));
const QRegularExpression kOffset(QStringLiteral(R"(^UTC[+-]\d\d:\d\d$)"));

// The instant a row's local time and offset columns name.
QDateTime rowInstant(const std::vector<std::string> &r)
{
    // Joins the two columns into one ISO text: "2026-12-31 10:49:24.123" and "UTC+00:00" become
    // "2026-12-31T10:49:24.123+00:00", where mid(3) drops the "UTC". As the offset is part of the
    // text, the instant comes out the same in whatever zone the test runs.
    return QDateTime::fromString(qs(r[0]).replace(QLatin1Char(' '), QLatin1Char('T')) + qs(r[1]).mid(3), Qt::ISODateWithMs);
}

// The C library reads TZ again only on tzset(); the guard puts back what was there.
auto zoneUtc()
{
    // qgetenv gives a null array when TZ is not set and an empty one when it is set to nothing.
    // The guard needs the difference to put back exactly what was there.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    // The caller must keep the returned guard in a named variable to the end of the test. Dropped
    // at once, it would restore the old zone before the first row is written.
    return qScopeGuard([zone] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    });
}

// A small log with a row of every kind the log's saves write: requests read
// and written, replies good, late, guessed, from the wrong station and cut
// short, an exception, noise before a reply, a flood kept in part, a block
// of two frames, 无应答 and not-judged rows, the search's and the rack's
// rows, and events whose texts a field quotes or a spreadsheet would run.
TrafficLog smallLog()
{
    // Times only go forward from t0, and each offset below is in microseconds. trafficBytes()
    // spells out every row this log yields, so a change of a time, a byte or the order here
    // changes the expected texts there too.
    TrafficLog log;
    // With 300 ms the request sent at 210 ms gets its 无应答 row at 510 ms, which is 24.633 in the
    // expected files.
    log.setReplyTimeoutMs(300);
    // Set at time 0, ahead of the first row, so that rows carry the rate 9600 until the line is
    // taken away near the end.
    log.setLine(parseLineFormat("9600,N,8,1"), 0);
    const TimeUs t0 = 1'798'714'164'123'000; // 2026-12-31 10:49:24.123 UTC
    const auto add = [&log](TimeUs t, bool sent, const char *hex) {
        const auto b = bytesFromHex(QString::fromLatin1(hex));
        if (sent)
            log.addSent(t, b.data(), b.size());
        else
            log.addReceived(t, b.data(), b.size());
    };
    add(t0, true, "01 03 00 00 00 02 C4 0B");
    add(t0 + 45'250, false, "01 03 04 09 E6 17 70 16 4C");
    add(t0 + 100'000, true, "01 06 0A 03 03 E8 7A AC");
    add(t0 + 131'049, false, "01 06 0A 03 03 E8 7A AC");
    add(t0 + 200'000, true, "01 03 00 00 00 02 C4 0B");
    // A second request goes out while the first still waits. The reply that follows is credited to
    // the older one, 260.35 − 200 = 60.4 ms, and marked as uncertain because another request is
    // still open. The newer one then runs into its timeout.
    add(t0 + 210'000, true, "01 03 00 02 00 02 65 CB");
    add(t0 + 260'350, false, "01 03 04 09 E6 17 70 16 4C");
    add(t0 + 700'000, true, "01 03 00 00 00 02 C4 0B");
    // Comes 400 ms after the latest request, so both open requests have timed out by now. It is
    // credited to the older, sent at 210 ms: 1100 − 210 = 890.0 ms. From here on the replies run
    // one request behind, as the exception at 1230 ms shows: it counts 530.0 ms from the request
    // at 700 ms.
    add(t0 + 1'100'000, false, "01 03 04 09 E6 17 70 16 4C");
    add(t0 + 1'200'000, true, "01 03 00 00 00 02 C4 0B");
    add(t0 + 1'230'000, false, "01 83 02 C0 F1");
    add(t0 + 1'300'000, true, "01 03 00 00 00 02 C4 0B");
    // Two stray bytes come before a whole reply, so the note names 2 bytes of noise and the offset
    // 2 at which the good frame starts.
    add(t0 + 1'340'000, false, "55 AA 01 03 04 09 E6 17 70 16 4C");
    add(t0 + 1'400'000, true, "01 03 00 00 00 02 C4 0B");
    add(t0 + 1'440'000, false, "02 03 04 09 E6 17 70 25 4C");
    add(t0 + 1'500'000, true, "01 03 00 00 00 0D 84 0F");
    // The byte count 1A promises 26 data bytes, so the whole frame would be 3 + 26 + 2 = 31 bytes
    // long. Only 19 are here, and the note names both lengths.
    add(t0 + 1'520'000, false, "01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58");
    // Too short to be a request, so it gets its own fault note and no 无应答 row. The next reply is
    // credited to the request before it: 1650 − 1500 = 150.0 ms.
    add(t0 + 1'600'000, true, "01 03");
    // Two good replies of 7 bytes each in one received block. The log judges the block as a single
    // frame: 14 bytes where 7 are due, and therefore a wrong CRC.
    add(t0 + 1'650'000, false, "01 03 02 00 05 79 87 01 03 02 00 06 39 86");
    // Longer than the log keeps of one block: the row holds the first 1024 bytes and its note
    // gives the full 1500.
    const std::vector<std::uint8_t> flood(1500, 0x5A);
    log.addReceived(t0 + 1'700'000, flood.data(), flood.size());
    // The false makes this event no fault, so its fault column reads 否. The events below leave the
    // argument out and read 是.
    log.addEvent(t0 + 1'800'000, "线路设置改为 19200, N, 8, 1", false);
    log.addEvent(t0 + 1'810'000, "=HYPERLINK(\"x\")");
    log.addEvent(t0 + 1'820'000, "-12.5");
    log.addEvent(t0 + 1'830'000, "two\nlines");
    log.addEvent(t0 + 1'840'000, "@cmd");
    add(t0 + 1'900'000, true, "01 03 00 00 00 02 C4 0B");
    // The request sent 50 ms earlier is still open when the search takes the line. It gets a 未判定
    // row that is no fault, since its 300 ms had not run out.
    log.setSearchMarked(true, t0 + 1'950'000);
    add(t0 + 2'000'000, true, "FA 03 00 00 00 01 91 81");
    add(t0 + 2'030'000, false, "05 03 02 00 05 89 87");
    add(t0 + 2'100'000, true, "FA 03 00 00 00 01 91 81");
    // Ending the search closes its open request as 无应答 after the 50 ms it really had, not after
    // the 300 ms of the timeout.
    log.setSearchMarked(false, t0 + 2'150'000);
    log.setRackMarked(true, t0 + 2'200'000);
    add(t0 + 2'210'000, true, "07 03 00 00 00 01 84 6C");
    // Credited to the search's last request, already closed as unanswered: 2240 − 2100 = 140.0 ms.
    // The rack's own request of 2210 ms thus stays open, and the next one, sent at 2300 ms, closes
    // it after 90 ms.
    add(t0 + 2'240'000, false, "07 03 02 00 05 F0 47");
    add(t0 + 2'300'000, true, "07 03 00 00 00 01 84 6C");
    log.setRackMarked(false, t0 + 2'350'000);
    // With no line known, the rows after this have an empty rate field in both files. The event
    // for the rate given up writes no row of its own.
    log.setLine(std::nullopt, t0 + 2'400'000);
    add(t0 + 2'500'000, true, "01 03 00 00 00 02 C4 0B");
    // Closes the last request. Its 无应答 row bears the time the wait ended, 2500 + 300 = 2800 ms
    // after t0, and not the much later time passed here.
    log.expire(t0 + 9'000'000);
    return log;
}

} // namespace

// Each test fills its own record or log and writes into its own temporary folder, so the tests
// share no state and may run singly or in any order. Only the zone is common to the process, and
// the tests that change it put it back.
class TestCsvFiles : public QObject
{
    Q_OBJECT

private slots:
    void readingsDocument()
    {
        ReadingsRecord record;
        const TimeUs t0 = 1'798'714'164'123'000;
        // Texts as typed into a box that no reply reached: they travel as they are.
        const std::string odd[] = {"25.34", "1,5", "say \"hi\"", "two\r\nlines", "温度"};
        // Matched by index with the texts below and with the typed strings above, so an entry
        // added to one array needs its partner in the others and a higher count in the loops.
        const Verdict verdicts[] = {Verdict::Good, Verdict::CrcWrong, Verdict::StationWrong, Verdict::LengthWrong,
                                    Verdict::Good};
        const char *const verdictTexts[] = {"正常", "CRC 错误", "站号不符", "长度不符", "正常"};
        for (int i = 0; i < 5; ++i)
            addTyped(record, t0 + i * 50'000, odd[i], verdicts[i]);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readings.csv"));
        std::string error;
        QVERIFY(writeWholeFile(path.toStdString(), readingsCsvDocument(record.table()), &error));

        const Table t = readCsvFile(path);
        // A header and five rows, although one typed text holds a line break: a field that broke
        // its row would make this more than six.
        QCOMPARE(t.size(), std::size_t(6));
        const std::vector<std::string> header{"时间 (本地)", "UTC 偏移", "站号", "串口", "通信波特率 (bit/s)", "温度值 (℃)", "湿度值 (%RH)", "继电状态",
                                              "温度上限 (℃)", "温度下限 (℃)", "温度回差 (℃)", "温度校正 (℃)",
                                              "湿度上限 (%RH)", "湿度下限 (%RH)", "湿度回差 (%RH)",
                                              "湿度校正 (%RH)", "控制模式", "波特率 (bit/s)", "状态"};
        QCOMPARE(t[0], header);
        for (int i = 0; i < 5; ++i) {
            const auto &r = t[std::size_t(i + 1)];
            // Five columns for time, offset, station, port and rate, then the thirteen rows, then
            // the verdict: 5 + 13 + 1 = 19. A row's column is therefore its number plus 5, so row
            // 0 is r[5], row 12 is r[17] and the verdict is r[18].
            QCOMPARE(r.size(), std::size_t(19));
            QVERIFY2(kSheetTime.match(qs(r[0])).hasMatch(), r[0].c_str());
            QVERIFY2(kOffset.match(qs(r[1])).hasMatch(), r[1].c_str());
            // Compared as an instant and not as text, because this test runs in the machine's own
            // zone. The record counts in microseconds and the file in milliseconds, hence the
            // division by 1000.
            QCOMPARE(rowInstant(r).toMSecsSinceEpoch(), (t0 + i * 50'000) / 1000);
            QCOMPARE(r[2], std::string("1"));
            QCOMPARE(r[3], std::string("COM1"));
            QCOMPARE(r[4], std::string("9600"));
            QCOMPARE(r[5], odd[i]);
            QCOMPARE(r[6], std::string("60.00"));
            QCOMPARE(r[17], std::string("9600"));
            QCOMPARE(r[18], std::string(verdictTexts[i]));
        }
    }

    // A field with any line break, comma or quote is quoted, or a spreadsheet
    // would start a new row or a new column inside it.
    void fieldsSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QByteArray("25.34") << QByteArray("25.34");
        QTest::newRow("comma") << QByteArray("1,5") << QByteArray("\"1,5\"");
        // The two rules at once: each quote inside is doubled, and the whole field is then put
        // between quotes.
        QTest::newRow("quote") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
        QTest::newRow("lone CR") << QByteArray("two\rlines") << QByteArray("\"two\rlines\"");
        QTest::newRow("lone LF") << QByteArray("two\nlines") << QByteArray("\"two\nlines\"");
        QTest::newRow("CR LF") << QByteArray("two\r\nlines") << QByteArray("\"two\r\nlines\"");
        QTest::newRow("LF CR") << QByteArray("two\n\rlines") << QByteArray("\"two\n\rlines\"");
        QTest::newRow("CR at the end") << QByteArray("25.34\r") << QByteArray("\"25.34\r\"");
        QTest::newRow("LF at the start") << QByteArray("\n25.34") << QByteArray("\"\n25.34\"");
    }

    void fieldsSurviveTheRoundTrip()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        ReadingsRecord record;
        addTyped(record, 1'798'714'164'123'000, text.toStdString());
        // A second row after the odd one: if a line break or a quote leaked out of its field, this
        // row would be shifted, merged or split.
        addTyped(record, 1'798'714'164'173'000, "after");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readings.csv"));
        QVERIFY(writeWholeFile(path.toStdString(), readingsCsvDocument(record.table()), nullptr));

        // Looks at the raw bytes, since a parser reads a plain field and a needlessly quoted one
        // alike. The comma before and the next column's ",60.00," after pin both ends of the
        // field.
        QVERIFY2(readFile(path).find("," + written.toStdString() + ",60.00,") != std::string::npos,
                 written.constData());
        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(3));
        QCOMPARE(t[1].size(), std::size_t(19));
        QCOMPARE(t[1][5], text.toStdString());
        QCOMPARE(t[2][5], std::string("after"));
    }

    // Each row's boxes as the read left them: the rows it wrote from its
    // registers through the register map, the others as earlier reads left
    // them ("0" before any), typed text where the operator typed; the cap
    // drops the oldest rows; a copy to save from stands on its own.
    void recordKeepsRowsAsShown()
    {
        // A cap of three rows, so the fourth add below is the first that drops one.
        ReadingsRecord record(3);
        RegisterArray regs{};
        regs[0] = 2534;
        // The register holds 28270, and (28270 − 65535) / 100 = −372.65: a negative reading is
        // counted down from 65535.
        regs[1] = 65535 - 37265; // a negative reading: "-372.65"
        record.add(1, 0x3, regs, Verdict::Good, 7, LineUsed{2, 4800});
        QCOMPARE(record.text(0, 0), std::string("25.34"));
        QCOMPARE(record.text(0, 1), std::string("-372.65"));
        QCOMPARE(record.text(0, 2), std::string("0")); // never read: the box's first text
        QCOMPARE(record.text(0, 12), std::string("0"));
        QCOMPARE(record.table().value(0, 1).value_or(0), -372.65);
        // A box shows "0" before its first read, but that is only text. Asking for its value gives
        // nothing, so it cannot pass for a reading of zero.
        QVERIFY(!record.table().value(0, 2));
        // A read from register 2 reaches rows 2..12: rows 0 and 1 keep theirs.
        RegisterArray tail = kSteady;
        tail[0] = tail[1] = 9999; // not written, so not taken
        record.add(2, 0x1FFC, tail, Verdict::CrcWrong, 7, LineUsed{2, 4800});
        QCOMPARE(record.text(1, 0), std::string("25.34"));
        QCOMPARE(record.text(1, 2), std::string("1"));
        QCOMPARE(record.text(1, 12), std::string("9600"));
        // The box still shows the carried "25.34", yet this read did not write row 0, so the row
        // has no value there.
        QVERIFY(!record.table().value(1, 0));
        TypedTexts typed;
        typed[3] = "31.5";
        // Only row 0 is taken from the registers, so the zeros that fill the rest of the array are
        // not shown. Row 3 has the typed text, and row 4 keeps "20.00" from the read before, even
        // though that frame had a wrong CRC.
        record.add(3, 0x1, RegisterArray{2535}, Verdict::Good, 42, LineUsed{3, 19200}, &typed);
        QCOMPARE(record.text(2, 3), std::string("31.5"));
        QCOMPARE(record.text(2, 4), std::string("20.00"));
        QCOMPARE(record.table().station(2), 42);
        QCOMPARE(record.table().line(2), (LineUsed{3, 19200}));
        QCOMPARE(record.table().line(0), (LineUsed{2, 4800}));
        QCOMPARE(record.stations(), std::vector<int>({7, 42}));
        // The limit lines take the last good read of each station only.
        QCOMPARE(record.lastGoodValue(7, 0).value_or(0), 25.34);
        // The text "30.00" did appear in the box, but a value for the limit lines needs a good
        // verdict as well as a read that wrote the row.
        QVERIFY(!record.lastGoodValue(7, 3)); // row 3 came only in a faulty frame
        QVERIFY(!record.lastGoodValue(42, 3)); // typed, not read

        // Taken while all three rows are still there. The checks on it further down show that the
        // next add, which drops the oldest row, leaves it as it was.
        const ReadingsTable copy = record.table();
        // The fourth row pushes out the one of time 1, and every index moves down by one: what was
        // row 1 is now row 0. The last good −372.65 checked below came from the dropped row, so it
        // has to be kept apart from the rows.
        record.add(4, 0x1, RegisterArray{2600}, Verdict::Good, 7, LineUsed{2, 4800});
        // A read of row 0 alone leaves the station's last good row 1 standing.
        QCOMPARE(record.lastGoodValue(7, 1).value_or(0), -372.65);
        QCOMPARE(record.size(), std::size_t(3));
        QCOMPARE(record.dropped(), std::uint64_t(1));
        QCOMPARE(record.time(0), TimeUs(2));
        QCOMPARE(record.text(1, 3), std::string("31.5")); // the typed text moved with its row
        QCOMPARE(record.text(2, 0), std::string("26.00"));
        // The typed "31.5" belonged to one row only. Here the box is back to the text of the last
        // read that wrote it, 3000 as "30.00".
        QCOMPARE(record.text(2, 3), std::string("30.00"));
        QCOMPARE(record.table().line(1), (LineUsed{3, 19200}));
        QCOMPARE(record.table().line(2), (LineUsed{2, 4800}));
        QCOMPARE(copy.size(), std::size_t(3));
        QCOMPARE(copy.text(2, 0), std::string("25.35"));
        QCOMPARE(copy.line(0), (LineUsed{2, 4800}));
        // The cap also drops what only the dropped rows had.
        for (int i = 5; i < 9; ++i)
            record.add(i, 0x1, RegisterArray{2600}, Verdict::Good, 7, LineUsed{2, 4800});
        // By now the table holds times 6, 7 and 8, all on one line and without typed texts. Both
        // lists must shrink with the rows, or a long run would grow them without end; three rows
        // on the same line share a single entry.
        QVERIFY(record.table().typed.empty());
        QCOMPARE(record.table().lines.size(), std::size_t(1));
    }

    // A saved file holds the rows byte for byte: a small record spelled out,
    // through the pieces a save writes, split anywhere.
    void readingsBytes()
    {
        // The expected bytes below name UTC times, so the zone has to be fixed before the first
        // document is made.
        const auto restore = zoneUtc();
        ReadingsRecord record;
        const TimeUs t0 = 1'798'714'164'123'000; // 2026-12-31 10:49:24.123 UTC
        addRead(record, t0);
        addRead(record, t0 + 50'000, 28270, Verdict::CrcWrong);
        addTyped(record, t0 + 100'000, "a,\"b\"");
        // Starts with the UTF-8 byte order mark, by which a spreadsheet knows the encoding of the
        // Chinese headings. Every row, the last too, ends in CR LF.
        const std::string want = std::string("\xEF\xBB\xBF")
            + "时间 (本地),UTC 偏移,站号,串口,通信波特率 (bit/s),温度值 (℃),湿度值 (%RH),继电状态,温度上限 (℃),"
              "温度下限 (℃),温度回差 (℃),温度校正 (℃),湿度上限 (%RH),湿度下限 (%RH),湿度回差 (%RH),湿度校正 (%RH),"
              "控制模式,波特率 (bit/s),状态\r\n"
              "2026-12-31 10:49:24.123,UTC+00:00,1,COM1,9600,25.34,60.00,1,30.00,20.00,0.50,0.00,80.00,40.00,1.00,0.00,1,9600,正常\r\n"
              "2026-12-31 10:49:24.173,UTC+00:00,1,COM1,9600,-372.65,60.00,1,30.00,20.00,0.50,0.00,80.00,40.00,1.00,0.00,1,9600,CRC 错误\r\n"
              "2026-12-31 10:49:24.223,UTC+00:00,1,COM1,9600,\"a,\"\"b\"\"\",60.00,1,30.00,20.00,0.50,0.00,80.00,40.00,1.00,0.00,1,9600,正常\r\n";
        QCOMPARE(readingsCsvDocument(record.table()), want);

        // Enough rows for several pieces: none lost or doubled where one ends.
        ReadingsRecord many;
        // Put together one line at a time, with the plain line function and offset 0, as the
        // standard that the pieces are held against. Offset 0 is right only because the zone is
        // UTC here.
        std::string rows = std::string(kUtf8Bom) + readingsCsvHeader();
        for (int i = 0; i < 30000; ++i) {
            // The temperatures run from 2000 to 2976 and start again, and the times step by 50 ms,
            // so a row lost, doubled or swapped at a seam changes the bytes.
            addRead(many, t0 + i * 50'000, std::uint16_t(2000 + i % 977));
            rows += readingsCsvLine(many.table(), std::size_t(i), 0);
        }
        // The pieces are made from a copy held by a shared pointer to const, so the table lives as
        // long as the function that reads it.
        const NextPiece next = readingsCsvPieces(std::make_shared<const ReadingsTable>(many.table()));
        std::string joined, piece;
        int pieces = 0;
        // The call that returns false may still have filled the piece, so the body joins it before
        // the loop ends. The count goes up after each pass, the last one included.
        for (bool more = true; more; ++pieces) {
            piece.clear();
            more = next(piece);
            // A piece holds a bounded number of rows (the first the header too).
            const auto lines = std::size_t(std::count(piece.begin(), piece.end(), '\n'));
            QVERIFY(lines <= kPieceRows + (pieces == 0 ? 1 : 0));
            joined += piece;
        }
        QVERIFY(pieces >= 3);
        // Sizes first, as they say more when the check fails. The contents are compared with
        // QVERIFY, which does not try to print two texts of 30000 rows.
        QCOMPARE(joined.size(), rows.size());
        QVERIFY(joined == rows);
    }

    // The fast writer of a save gives the plain line's bytes for every kind
    // of row: any register value, rows not yet read, typed texts, stations,
    // ports and rates changing, times before 1970 and across seconds and
    // days, offsets east and west; in order and out of order.
    void formatterWritesThePlainLine_data()
    {
        // The offset is in minutes: 480 is eight hours east, −330 five and a half hours west, and
        // 6000 a hundred hours, which needs three digits for the hours.
        QTest::addColumn<int>("offset");
        QTest::newRow("UTC") << 0;
        QTest::newRow("east") << 480;
        QTest::newRow("west, half hour") << -330;
        QTest::newRow("far") << 6000;
    }

    void formatterWritesThePlainLine()
    {
        QFETCH(int, offset);
        // The fixed seed makes the engine give the same numbers at each run, so a failure can be
        // repeated.
        std::mt19937 random(7);
        // 6000 rows go into room for 5000, so the table compared below has already dropped its
        // first thousand.
        ReadingsRecord record(5000);
        TimeUs t = -86'400'000'000LL - 1'500'000; // before 1970
        for (int i = 0; i < 6000; ++i) {
            RegisterArray regs{};
            // About one register in four takes any 16-bit value; the rest lie between 2530 and
            // 2532, so the same values come back often from one row to the next.
            for (auto &v : regs)
                v = random() % 4 == 0 ? std::uint16_t(random()) : std::uint16_t(random() % 3 + 2530);
            // The first five reads write one row each, and later about one in eight has random
            // bits, some of them above the thirteen rows. The others write every row.
            const unsigned written = i < 5 ? (1u << i) : random() % 8 == 0 ? unsigned(random()) : 0x1FFFu;
            TypedTexts typed;
            if (random() % 50 == 0)
                typed[random() % kRowCount] = random() % 2 ? "12,5" : "x";
            // The port changes every 700 rows and the rate every 900. The first common multiple is
            // 6300, past the end of the loop, so the two never change at the same row.
            const LineUsed line{i / 700 % 3, i / 900 % 2 ? 19200 : 0};
            record.add(t, written, regs, Verdict(random() % 4), int(random() % 256), line, &typed);
            // One step in three is up to 90 seconds and crosses minutes; the others stay under 0.4
            // seconds, so that several rows can fall within the same second.
            t += random() % 3 == 0 ? TimeUs(random() % 90'000'000) : TimeUs(random() % 400'000);
        }
        const ReadingsTable &table = record.table();
        std::string plain;
        for (std::size_t i = 0; i < table.size(); ++i)
            plain += readingsCsvLine(table, i, offset);
        std::string fast;
        // One formatter serves all the rows and the jumps after them. Whatever it keeps from one
        // row must not show in the next, which is why its output is held against the plain
        // function that takes each row by itself.
        ReadingsLineFormatter formatter;
        for (std::size_t i = 0; i < table.size(); ++i)
            formatter.append(fast, table, i, offset);
        QVERIFY(fast == plain);
        // Out of order, with the same formatter.
        for (int n = 0; n < 2000; ++n) {
            // Jumps back and forth, so the row before may be later, or on another day, port or
            // rate.
            const std::size_t i = random() % table.size();
            std::string one;
            formatter.append(one, table, i, offset);
            QCOMPARE(one, readingsCsvLine(table, i, offset));
        }
    }

    void trafficDocument()
    {
        TrafficLog log;
        const auto req = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        // The good reply ends in 4C; here the last byte is 4D, so only the CRC is wrong and the
        // rest of the note can still be read from the frame.
        const auto bad = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4D"));
        log.setLine(parseLineFormat("19200,N,8,1"));
        log.addSent(1'798'714'164'000'000, req.data(), req.size());
        log.addReceived(1'798'714'164'045'000, bad.data(), bad.size());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QVERIFY(writeWholeFile(path.toStdString(), trafficCsvDocument(log.rows()), nullptr));
        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(3));
        QCOMPARE(t[0], (std::vector<std::string>{"时间 (本地)", "UTC 偏移", "方向", "数据 (十六进制)", "说明", "故障", "速率 (波特)"}));
        QCOMPARE(rowInstant(t[1]).toMSecsSinceEpoch(), 1'798'714'164'000LL);
        QCOMPARE(t[1][2], std::string("发送"));
        QCOMPARE(t[1][3], std::string("01 03 00 00 00 02 C4 0B"));
        QCOMPARE(t[1][5], std::string("否"));
        QCOMPARE(t[2][2], std::string("接收"));
        QCOMPARE(t[2][4], std::string("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 错误 · 应答 45.0 ms"));
        QCOMPARE(t[2][5], std::string("是"));
        // Each row names the rate it went at.
        QCOMPARE(t[1][6], std::string("19200"));
        QCOMPARE(t[2][6], std::string("19200"));

        const std::string text = trafficTextDocument(log.rows());
        // Without a header text passed in, the document is the two rows alone, one line feed each.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2L);
        QVERIFY(text.find("\t19200\t接收\t01 03 04 09 E6 17 70 16 4D\t站号 1") != std::string::npos);
        // The save writes each row as its text line is.
        std::string lines;
        // Each row takes the offset that holds at its own time, so a log that runs across a clock
        // change is still written right.
        for (const TrafficEntry &e : log.rows())
            lines += trafficTextLine(e, localOffsetMinutes(e.time));
        QCOMPARE(text, lines);
    }

    // The log's two saves hold its rows byte for byte: a small log with a
    // row of every kind spelled out, as CSV and as text, through the pieces
    // a save writes. The table shows each row's note as the files hold it.
    void trafficBytes()
    {
        const auto restore = zoneUtc();
        const TrafficLog log = smallLog();
        std::string flood;
        // The 1024 bytes kept, with a space between them and none in front. The ellipsis added
        // after the loop marks that the block went on.
        for (int i = 0; i < 1024; ++i)
            flood += i ? " 5A" : "5A";
        flood += " …";
        // The rows stand in the order of their times, with each 无应答 row at the moment its wait
        // ended. Fields with a comma, quote or line break are quoted. The event starting with "="
        // and the one starting with "@" get an apostrophe in front, while −12.5 is a number and
        // stays bare.
        const std::string csv = std::string(kUtf8Bom)
            + "时间 (本地),UTC 偏移,方向,数据 (十六进制),说明,故障,速率 (波特)\r\n"
            + "2026-12-31 10:49:24.123,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:24.168,UTC+00:00,接收,01 03 04 09 E6 17 70 16 4C,站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 45.2 ms,否,9600\r\n"
            + "2026-12-31 10:49:24.223,UTC+00:00,发送,01 06 0A 03 03 E8 7A AC,站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:24.254,UTC+00:00,接收,01 06 0A 03 03 E8 7A AC,站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确 · 应答 31.0 ms,否,9600\r\n"
            + "2026-12-31 10:49:24.323,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:24.333,UTC+00:00,发送,01 03 00 02 00 02 65 CB,站号 1 · 03 读寄存器 · 起始 2 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:24.383,UTC+00:00,接收,01 03 04 09 E6 17 70 16 4C,站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 60.4 ms · 迟到或不确定：之后另有 1 个请求未应答,是,9600\r\n"
            + "2026-12-31 10:49:24.633,UTC+00:00,事件,01 03 00 02 00 02 65 CB,无应答 · 请求发出后 300 ms 内没有应答,是,9600\r\n"
            + "2026-12-31 10:49:24.823,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:25.123,UTC+00:00,事件,01 03 00 00 00 02 C4 0B,无应答 · 请求发出后 300 ms 内没有应答,是,9600\r\n"
            + "2026-12-31 10:49:25.223,UTC+00:00,接收,01 03 04 09 E6 17 70 16 4C,站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 890.0 ms · 迟到或不确定：应答超时后才到,是,9600\r\n"
            + "2026-12-31 10:49:25.323,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:25.353,UTC+00:00,接收,01 83 02 C0 F1,站号 1 · 异常应答 83 · 代码 02 非法数据地址 · CRC 正确 · 应答 530.0 ms · 迟到或不确定：应答超时后才到,是,9600\r\n"
            + "2026-12-31 10:49:25.423,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:25.463,UTC+00:00,接收,55 AA 01 03 04 09 E6 17 70 16 4C,噪声 2 字节 · 偏移 2 处是完整正确的应答：站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 140.0 ms · 迟到或不确定：之后另有 1 个请求未应答,是,9600\r\n"
            + "2026-12-31 10:49:25.523,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:25.563,UTC+00:00,接收,02 03 04 09 E6 17 70 25 4C,站号 2 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 站号不符 · 应答 140.0 ms · 迟到或不确定：之后另有 1 个请求未应答,是,9600\r\n"
            + "2026-12-31 10:49:25.623,UTC+00:00,发送,01 03 00 00 00 0D 84 0F,站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:25.643,UTC+00:00,接收,01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58,\"站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 错误 · 长度 19 字节, 应为 31 · 应答 120.0 ms · 迟到或不确定：之后另有 1 个请求未应答\",是,9600\r\n"
            + "2026-12-31 10:49:25.723,UTC+00:00,发送,01 03,帧过短,是,9600\r\n"
            + "2026-12-31 10:49:25.773,UTC+00:00,接收,01 03 02 00 05 79 87 01 03 02 00 06 39 86,\"站号 1 · 03 读寄存器 · 1 个寄存器 · CRC 错误 · 长度 14 字节, 应为 7 · 应答 150.0 ms · 迟到或不确定：之后另有 1 个请求未应答\",是,9600\r\n"
            + "2026-12-31 10:49:25.823,UTC+00:00,接收," + flood + ",共 1500 字节，只保留前 1024 字节,是,9600\r\n"
            + "2026-12-31 10:49:25.923,UTC+00:00,事件,,\"线路设置改为 19200, N, 8, 1\",否,9600\r\n"
            + "2026-12-31 10:49:25.933,UTC+00:00,事件,,\"'=HYPERLINK(\"\"x\"\")\",是,9600\r\n"
            + "2026-12-31 10:49:25.943,UTC+00:00,事件,,-12.5,是,9600\r\n"
            + "2026-12-31 10:49:25.953,UTC+00:00,事件,,\"two\nlines\",是,9600\r\n"
            + "2026-12-31 10:49:25.963,UTC+00:00,事件,,'@cmd,是,9600\r\n"
            + "2026-12-31 10:49:26.023,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:26.073,UTC+00:00,事件,01 03 00 00 00 02 C4 0B,未判定：查找设备接管线路时仍在等待应答,否,9600\r\n"
            + "2026-12-31 10:49:26.123,UTC+00:00,发送,FA 03 00 00 00 01 91 81,查找设备：站号 250 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:26.153,UTC+00:00,接收,05 03 02 00 05 89 87,查找设备：站号 5 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 30.0 ms,否,9600\r\n"
            + "2026-12-31 10:49:26.223,UTC+00:00,发送,FA 03 00 00 00 01 91 81,查找设备：站号 250 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:26.273,UTC+00:00,事件,FA 03 00 00 00 01 91 81,查找设备：无应答 · 请求发出后 50 ms 内没有应答,是,9600\r\n"
            + "2026-12-31 10:49:26.333,UTC+00:00,发送,07 03 00 00 00 01 84 6C,多站巡检：站号 7 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:26.363,UTC+00:00,接收,07 03 02 00 05 F0 47,多站巡检：站号 7 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 140.0 ms · 迟到或不确定：应答超时后才到,是,9600\r\n"
            + "2026-12-31 10:49:26.423,UTC+00:00,事件,07 03 00 00 00 01 84 6C,多站巡检：无应答 · 请求发出后 90 ms 内没有应答,是,9600\r\n"
            + "2026-12-31 10:49:26.423,UTC+00:00,发送,07 03 00 00 00 01 84 6C,多站巡检：站号 7 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确,否,9600\r\n"
            + "2026-12-31 10:49:26.473,UTC+00:00,事件,07 03 00 00 00 01 84 6C,多站巡检：无应答 · 请求发出后 50 ms 内没有应答,是,9600\r\n"
            + "2026-12-31 10:49:26.623,UTC+00:00,发送,01 03 00 00 00 02 C4 0B,站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确,否,\r\n"
            + "2026-12-31 10:49:26.923,UTC+00:00,事件,01 03 00 00 00 02 C4 0B,无应答 · 请求发出后 300 ms 内没有应答,是,\r\n";
        QCOMPARE(trafficCsvDocument(log.rows()), csv);
        const std::string header = "# ZPV-4120 通信记录\n";
        // The same rows as text, with tabs between the fields and the rate moved up to second
        // place. There is no byte order mark, offset or fault column here, and nothing is quoted
        // or given an apostrophe: the event with a line break simply runs on to a second line.
        const std::string text = header
            + "2026-12-31 10:49:24.123\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:24.168\t9600\t接收\t01 03 04 09 E6 17 70 16 4C\t站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 45.2 ms\n"
            + "2026-12-31 10:49:24.223\t9600\t发送\t01 06 0A 03 03 E8 7A AC\t站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确\n"
            + "2026-12-31 10:49:24.254\t9600\t接收\t01 06 0A 03 03 E8 7A AC\t站号 1 · 06 写寄存器 · 寄存器 0A03 · 值 1000 · CRC 正确 · 应答 31.0 ms\n"
            + "2026-12-31 10:49:24.323\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:24.333\t9600\t发送\t01 03 00 02 00 02 65 CB\t站号 1 · 03 读寄存器 · 起始 2 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:24.383\t9600\t接收\t01 03 04 09 E6 17 70 16 4C\t站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 60.4 ms · 迟到或不确定：之后另有 1 个请求未应答\n"
            + "2026-12-31 10:49:24.633\t9600\t事件\t01 03 00 02 00 02 65 CB\t无应答 · 请求发出后 300 ms 内没有应答\n"
            + "2026-12-31 10:49:24.823\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:25.123\t9600\t事件\t01 03 00 00 00 02 C4 0B\t无应答 · 请求发出后 300 ms 内没有应答\n"
            + "2026-12-31 10:49:25.223\t9600\t接收\t01 03 04 09 E6 17 70 16 4C\t站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 890.0 ms · 迟到或不确定：应答超时后才到\n"
            + "2026-12-31 10:49:25.323\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:25.353\t9600\t接收\t01 83 02 C0 F1\t站号 1 · 异常应答 83 · 代码 02 非法数据地址 · CRC 正确 · 应答 530.0 ms · 迟到或不确定：应答超时后才到\n"
            + "2026-12-31 10:49:25.423\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:25.463\t9600\t接收\t55 AA 01 03 04 09 E6 17 70 16 4C\t噪声 2 字节 · 偏移 2 处是完整正确的应答：站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 应答 140.0 ms · 迟到或不确定：之后另有 1 个请求未应答\n"
            + "2026-12-31 10:49:25.523\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:25.563\t9600\t接收\t02 03 04 09 E6 17 70 25 4C\t站号 2 · 03 读寄存器 · 2 个寄存器 · CRC 正确 · 站号不符 · 应答 140.0 ms · 迟到或不确定：之后另有 1 个请求未应答\n"
            + "2026-12-31 10:49:25.623\t9600\t发送\t01 03 00 00 00 0D 84 0F\t站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 正确\n"
            + "2026-12-31 10:49:25.643\t9600\t接收\t01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58\t站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 错误 · 长度 19 字节, 应为 31 · 应答 120.0 ms · 迟到或不确定：之后另有 1 个请求未应答\n"
            + "2026-12-31 10:49:25.723\t9600\t发送\t01 03\t帧过短\n"
            + "2026-12-31 10:49:25.773\t9600\t接收\t01 03 02 00 05 79 87 01 03 02 00 06 39 86\t站号 1 · 03 读寄存器 · 1 个寄存器 · CRC 错误 · 长度 14 字节, 应为 7 · 应答 150.0 ms · 迟到或不确定：之后另有 1 个请求未应答\n"
            + "2026-12-31 10:49:25.823\t9600\t接收\t" + flood + "\t共 1500 字节，只保留前 1024 字节\n"
            + "2026-12-31 10:49:25.923\t9600\t事件\t\t线路设置改为 19200, N, 8, 1\n"
            + "2026-12-31 10:49:25.933\t9600\t事件\t\t=HYPERLINK(\"x\")\n"
            + "2026-12-31 10:49:25.943\t9600\t事件\t\t-12.5\n"
            + "2026-12-31 10:49:25.953\t9600\t事件\t\ttwo\n"
            + "lines\n"
            + "2026-12-31 10:49:25.963\t9600\t事件\t\t@cmd\n"
            + "2026-12-31 10:49:26.023\t9600\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:26.073\t9600\t事件\t01 03 00 00 00 02 C4 0B\t未判定：查找设备接管线路时仍在等待应答\n"
            + "2026-12-31 10:49:26.123\t9600\t发送\tFA 03 00 00 00 01 91 81\t查找设备：站号 250 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确\n"
            + "2026-12-31 10:49:26.153\t9600\t接收\t05 03 02 00 05 89 87\t查找设备：站号 5 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 30.0 ms\n"
            + "2026-12-31 10:49:26.223\t9600\t发送\tFA 03 00 00 00 01 91 81\t查找设备：站号 250 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确\n"
            + "2026-12-31 10:49:26.273\t9600\t事件\tFA 03 00 00 00 01 91 81\t查找设备：无应答 · 请求发出后 50 ms 内没有应答\n"
            + "2026-12-31 10:49:26.333\t9600\t发送\t07 03 00 00 00 01 84 6C\t多站巡检：站号 7 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确\n"
            + "2026-12-31 10:49:26.363\t9600\t接收\t07 03 02 00 05 F0 47\t多站巡检：站号 7 · 03 读寄存器 · 1 个寄存器 · CRC 正确 · 应答 140.0 ms · 迟到或不确定：应答超时后才到\n"
            + "2026-12-31 10:49:26.423\t9600\t事件\t07 03 00 00 00 01 84 6C\t多站巡检：无应答 · 请求发出后 90 ms 内没有应答\n"
            + "2026-12-31 10:49:26.423\t9600\t发送\t07 03 00 00 00 01 84 6C\t多站巡检：站号 7 · 03 读寄存器 · 起始 0 · 数量 1 · CRC 正确\n"
            + "2026-12-31 10:49:26.473\t9600\t事件\t07 03 00 00 00 01 84 6C\t多站巡检：无应答 · 请求发出后 50 ms 内没有应答\n"
            + "2026-12-31 10:49:26.623\t\t发送\t01 03 00 00 00 02 C4 0B\t站号 1 · 03 读寄存器 · 起始 0 · 数量 2 · CRC 正确\n"
            + "2026-12-31 10:49:26.923\t\t事件\t01 03 00 00 00 02 C4 0B\t无应答 · 请求发出后 300 ms 内没有应答\n";
        QCOMPARE(trafficTextDocument(log.rows(), header), text);
        for (const TrafficEntry &e : log.rows()) {
            // An event without bytes has an empty first part, so its line is looked up from the
            // tab on.
            std::string shown = e.hexText() + '\t' + e.note() + '\n';
            QVERIFY(text.find(shown) != std::string::npos);
        }
    }

    // A real spreadsheet program reads the time column as a date and time
    // (a number of days), and the offset and status as the texts they are.
    void spreadsheetReadsDates()
    {
        const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
        // On Windows a missing tool skips the test, elsewhere it fails it, so the check cannot
        // drop out unnoticed where it is meant to run.
        if (ssconvert.isEmpty()) {
#ifdef _WIN32
            QSKIP("no ssconvert (gnumeric) on Windows: the spreadsheet check runs on Linux");
#else
            QFAIL("ssconvert (gnumeric) is not installed; scripts/common.sh lists it for the tests");
#endif
        }
        ReadingsRecord record;
        const TimeUs t0 = 1'798'714'164'123'000;
        addRead(record, t0, 2534, Verdict::Good);
        // A second later and with the register that reads −372.65, so the workbook is also checked
        // for a negative number and for a status other than 正常.
        addRead(record, t0 + 1'000'000, 28270, Verdict::CrcWrong);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("数据.csv"));
        QVERIFY(writeWholeFile(csv.toStdString(), readingsCsvDocument(record.table()), nullptr));
        const QString xlsx = dir.filePath(QStringLiteral("book.xlsx"));
        const QString back = dir.filePath(QStringLiteral("back.txt"));
        const auto run = [&](const QStringList &args) {
            QProcess p;
            // Error output joins normal output, so the message of a failed run shows what the tool
            // said.
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(ssconvert, args);
            QVERIFY2(p.waitForFinished(120000), "ssconvert did not finish");
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
        };
        // The reading of the CSV, with its guesses about dates and numbers, happens in this step.
        // The second run only writes out what the workbook holds.
        run({csv, xlsx});
        QVERIFY(QFileInfo(xlsx).size() > 0);
        // Read the workbook back with values unformatted: a date is a number.
        run({QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
             QStringLiteral("format=raw separator=; quoting-mode=never eol=unix"), xlsx, back});
        QFile f(back);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("时间 (本地);UTC 偏移;站号;串口;通信波特率 (bit/s);温度值 (℃)")), qPrintable(lines[0]));
        for (int i = 0; i < 2; ++i) {
            const QStringList cells = lines[i + 1].split(QLatin1Char(';'));
            // The export quotes nothing, so splitting at the semicolon works only while no cell
            // holds one itself.
            QCOMPARE(cells.size(), 19);
            QCOMPARE(cells[2], QStringLiteral("1"));
            QCOMPARE(cells[3], QStringLiteral("COM1"));
            QCOMPARE(cells[5], i == 0 ? QStringLiteral("25.34") : QStringLiteral("-372.65"));
            bool isNumber = false;
            const double days = cells[0].toDouble(&isNumber);
            QVERIFY2(isNumber, qPrintable(cells[0]));
            // Days since 1899-12-30 in local time, to the millisecond.
            const TimeUs t = t0 + i * 1'000'000;
            // 25569 is the number of days from 1899-12-30 to 1970-01-01. In UTC the first row is
            // 1798714164.123 s / 86400 = 20818.45097 days after 1970, so the cell should hold
            // about 46387.45097. The local offset is added because the sheet shows local time.
            const double want = (double(t) / 1e6 + localOffsetMinutes(t) * 60.0) / 86400.0 + 25569.0;
            // The difference in days is turned into seconds, so the limit is one millisecond.
            QVERIFY2(std::abs(days - want) * 86400.0 < 0.001, qPrintable(cells[0]));
            QCOMPARE(cells[1], qs(offsetText(localOffsetMinutes(t))));
            QCOMPARE(cells[18], i == 0 ? QStringLiteral("正常") : QStringLiteral("CRC 错误"));
        }
    }

    // A save under a name in Chinese or another script: the file has that
    // name and the whole content, new or over an older file, and nothing
    // else is left in the folder.
    void saveUnderAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("older");
        QTest::newRow("Chinese, new") << QStringLiteral("数据.csv") << false;
        QTest::newRow("Chinese, over an older file") << QStringLiteral("数据.csv") << true;
        QTest::newRow("Greek and an accent, over an older file") << QStringLiteral("μετρήσεις-é.csv") << true;
    }

    void saveUnderAnyName()
    {
        QFETCH(QString, name);
        QFETCH(bool, older);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (older) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Longer than the new document, so anything left of the old content would show behind
            // the new end when the file is read back.
            QVERIFY(f.write("older file, longer than the new one\n" + QByteArray(4096, 'x')) > 0);
        }
        ReadingsRecord record;
        addRead(record, 1'798'714'164'123'000);
        const std::string doc = readingsCsvDocument(record.table());
        std::string error;
        // Takes a path object where the other tests pass a string, because a narrow string on
        // Windows may not be able to hold these names.
        QVERIFY2(writeWholeFile(fsPathOf(path), doc, &error), error.c_str());
        // Hidden and system files are listed too, so a temporary file left behind by the save
        // would be found under any name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
        QCOMPARE(readFile(path), doc);
    }

    // Box texts a read did not write may be anything an operator typed or
    // pasted: a spreadsheet opening the file takes each as the text it is,
    // never as a formula, and numbers (negative ones too) as numbers.
    void spreadsheetTakesBoxTextsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // Written behind an apostrophe, as spreadsheets other than Gnumeric
        // need too (some take a formula after a leading tab or line break).
        QTest::addColumn<bool>("guarded");
        // The number and guarded columns are never both true: an apostrophe would turn a number
        // into text. Plain text such as 温度 needs neither.
        QTest::newRow("sum") << QStringLiteral("=1+1") << false << true;
        QTest::newRow("at-function") << QStringLiteral("@SUM(1+1)") << false << true;
        QTest::newRow("command") << QStringLiteral("+cmd|'/C calc'!A0") << false << true;
        QTest::newRow("hyperlink") << QStringLiteral("=HYPERLINK(\"http://x.invalid\",\"点击\")") << false << true;
        // Begins like a negative number but is a formula as a whole. The sign alone does not
        // decide; the guard is left off only when the entire text is a number, as with −12.5
        // below.
        QTest::newRow("minus formula") << QStringLiteral("-1-2") << false << true;
        QTest::newRow("minus, a comma") << QStringLiteral("-1,2") << false << true;
        QTest::newRow("tab first") << QStringLiteral("\t=1+1") << false << true;
        QTest::newRow("carriage return first") << QStringLiteral("\r=1+1") << false << true;
        QTest::newRow("negative number") << QStringLiteral("-12.5") << true << false;
        QTest::newRow("signed number") << QStringLiteral("+7") << true << false;
        QTest::newRow("negative with exponent") << QStringLiteral("-1.5e3") << true << false;
        QTest::newRow("plain number") << QStringLiteral("25.34") << true << false;
        QTest::newRow("plain text") << QStringLiteral("温度") << false << false;
    }

    void spreadsheetTakesBoxTextsAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(bool, guarded);
        const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
        if (ssconvert.isEmpty()) {
#ifdef _WIN32
            QSKIP("no ssconvert (gnumeric) on Windows: the spreadsheet check runs on Linux");
#else
            QFAIL("ssconvert (gnumeric) is not installed; scripts/common.sh lists it for the tests");
#endif
        }
        ReadingsRecord record;
        TypedTexts texts;
        texts[5] = text.toStdString(); // 温度回差: a box the read left alone
        // Clears bit 5 alone, so the read writes the other twelve rows and leaves the typed text
        // in row 5.
        record.add(1'798'714'164'123'000, 0x1FFF & ~(1u << 5), kSteady, Verdict::LengthWrong, 1, LineUsed{1, 9600}, &texts);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("数据.csv"));
        QVERIFY(writeWholeFile(csv.toStdString(), readingsCsvDocument(record.table()), nullptr));
        const Table written = readCsvFile(csv);
        QCOMPARE(written.size(), std::size_t(2));
        // Row 5 is column 5 + 5 = 10. This looks at the file itself, where the apostrophe is part
        // of the field; the cell read from the book further down must hold the text without it.
        QCOMPARE(QString::fromStdString(written[1][10]), guarded ? QLatin1Char('\'') + text : text);
        // Gnumeric's own file, uncompressed: each cell with the kind of value it took.
        const QString book = dir.filePath(QStringLiteral("book.gnumeric"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ssconvert, {QStringLiteral("-T"), QStringLiteral("Gnumeric_XmlIO:sax:0"), csv, book});
        QVERIFY2(p.waitForFinished(120000), "ssconvert did not finish");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        bool found = false;
        while (!xml.atEnd()) {
            xml.readNext();
            // Rows and columns count from 0 in this format: row 0 is the header, so row 1 is the
            // only reading, and column 10 is 温度回差 as in the CSV.
            if (xml.isStartElement() && xml.name() == QLatin1String("Cell")
                && xml.attributes().value(QLatin1String("Row")) == QLatin1String("1")
                && xml.attributes().value(QLatin1String("Col")) == QLatin1String("10")) {
                found = true;
                // 40 a number, 60 a text; a formula has no value type.
                const QString kind = xml.attributes().value(QLatin1String("ValueType")).toString();
                // This moves the reader to the end of the cell, where its attributes are gone, so
                // the value type has to be fetched first.
                const QString value = xml.readElementText();
                QCOMPARE(kind, number ? QStringLiteral("40") : QStringLiteral("60"));
                // Numbers are compared by value, since the program may write them in another form,
                // such as 7 for "+7".
                if (number)
                    QCOMPARE(value.toDouble(), text.toDouble());
                else // a line break in a cell reads back as a line feed
                    QCOMPARE(value, QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
                break;
            }
        }
        // The loop also ends when the XML is broken, so this comes first: otherwise a damaged file
        // would only be reported as a cell not found.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(found, "the cell is in the book");
    }

    // Every row is on disk once append returns, while the file is still open.
    void streamFlushesEachRow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.csv"));
        CsvStream stream;
        QVERIFY(stream.open(path.toStdString(), readingsCsvHeader()));
        // Opening alone already puts the header on disk, before any row is added. The file is read
        // by its name while the stream still has it open.
        QCOMPARE(readCsvFile(path).size(), std::size_t(1));
        ReadingsRecord record;
        for (int i = 1; i <= 3; ++i) {
            addRead(record, TimeUs(i) * 1'000'000, std::uint16_t(i * 100));
            // The row just added is the last of the record, at size − 1.
            QVERIFY(stream.append(readingsCsvLine(record.table(), record.size() - 1, 0)));
            const Table t = readCsvFile(path);
            QCOMPARE(t.size(), std::size_t(i + 1));
            QCOMPARE(t.back()[5], std::to_string(i) + ".00");
        }
        // Counts the appended rows only, not the header line.
        QCOMPARE(stream.rowsWritten(), std::uint64_t(3));
    }

    void streamErrors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full") << QStringLiteral("full") << int(FileError::Write);
        QTest::newRow("no such folder") << QStringLiteral("folder") << int(FileError::Open);
        QTest::newRow("a folder, not a file") << QStringLiteral("dir") << int(FileError::Open);
#ifndef _WIN32
        // Only where the stream checks for it: Windows refuses to remove an open file.
        QTest::newRow("file removed") << QStringLiteral("removed") << int(FileError::Removed);
#endif
    }

    void streamErrors()
    {
        QFETCH(QString, what);
        QFETCH(int, error);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("r.csv"));
        if (what == QLatin1String("full")) {
            // This Linux device opens normally but refuses each write as if the disk were full.
            // Systems without it skip the case.
            if (!QFileInfo::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full here");
            path = QStringLiteral("/dev/full");
        } else if (what == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("missing/r.csv"));
        } else if (what == QLatin1String("dir")) {
            path = dir.path();
        }
        CsvStream stream;
        bool ok = stream.open(path.toStdString(), readingsCsvHeader());
        ReadingsRecord record;
        addRead(record, 1);
        const std::string line = readingsCsvLine(record.table(), 0, 0);
        // The file must be open and written to once before it is removed. On Unix a write to a
        // removed file still succeeds, so the stream has to notice the loss by itself.
        if (ok && what == QLatin1String("removed")) {
            QVERIFY(stream.append(line));
            QVERIFY(QFile::remove(path));
        }
        // A case may fail at opening or only at the first row written, so both results go into the
        // same flag and the checks below hold for either.
        if (ok)
            ok = stream.append(line);
        QVERIFY(!ok);
        QCOMPARE(int(stream.error()), error);
        QVERIFY(!stream.isOpen());
        // For a removed file no system call has failed, so a message text is not asked for there.
        if (error != int(FileError::Removed))
            QVERIFY(!stream.errorText().empty());
        // After an error the stream is closed, and a further append must be refused and not open
        // the file again.
        QVERIFY(!stream.append(line)); // stays stopped
    }
};

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestCsvFiles)
#include "test_csv_files.moc"
