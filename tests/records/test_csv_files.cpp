// CSV files as a spreadsheet reads them: each file the records write is read
// back from disk with an RFC 4180 parser written here, not with our writer.
#include "records/csv_writer.h"

#include "support/csv_reader.h"
#include "wire_bytes.h"

#include <QtTest>
#include <QXmlStreamReader>


using namespace zpv::rec;
using zpv::Verdict;
using zpv::verdictText;
using zpvtest::bytesFromHex;
using zpvtest::qs;

using zpvtest::readCsvFile;
using zpvtest::readFile;
using zpvtest::Table;

namespace {

RowTextArray rowTexts(const std::string &first)
{
    RowTextArray t{first, "60.00", "1", "30.00", "20.00", "0.50", "0.00",
                                  "80.00", "40.00", "1.00", "0.00", "1", "9600"};
    return t;
}

const QRegularExpression kSheetTime(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));
const QRegularExpression kOffset(QStringLiteral(R"(^UTC[+-]\d\d:\d\d$)"));

// The instant a row's local time and offset columns name.
QDateTime rowInstant(const std::vector<std::string> &r)
{
    return QDateTime::fromString(qs(r[0]).replace(QLatin1Char(' '), QLatin1Char('T')) + qs(r[1]).mid(3), Qt::ISODateWithMs);
}

} // namespace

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
        const Verdict verdicts[] = {Verdict::Good, Verdict::CrcWrong, Verdict::StationWrong, Verdict::LengthWrong,
                                    Verdict::Good};
        const char *const verdictTexts[] = {"正常", "CRC 错误", "站号不符", "长度不符", "正常"};
        for (int i = 0; i < 5; ++i)
            record.add(t0 + i * 50'000, rowTexts(odd[i]), verdicts[i]);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readings.csv"));
        std::string error;
        QVERIFY(writeWholeFile(path.toStdString(), readingsCsvDocument(record.table()), &error));

        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(6));
        const std::vector<std::string> header{"时间 (本地)", "UTC 偏移", "温度值 (℃)", "湿度值 (%RH)", "继电状态",
                                              "温度上限 (℃)", "温度下限 (℃)", "温度回差 (℃)", "温度校正 (℃)",
                                              "湿度上限 (%RH)", "湿度下限 (%RH)", "湿度回差 (%RH)",
                                              "湿度校正 (%RH)", "控制模式", "波特率 (bit/s)", "状态"};
        QCOMPARE(t[0], header);
        for (int i = 0; i < 5; ++i) {
            const auto &r = t[std::size_t(i + 1)];
            QCOMPARE(r.size(), std::size_t(16));
            QVERIFY2(kSheetTime.match(qs(r[0])).hasMatch(), r[0].c_str());
            QVERIFY2(kOffset.match(qs(r[1])).hasMatch(), r[1].c_str());
            QCOMPARE(rowInstant(r).toMSecsSinceEpoch(), (t0 + i * 50'000) / 1000);
            QCOMPARE(r[2], odd[i]);
            QCOMPARE(r[14], std::string("9600"));
            QCOMPARE(r[15], std::string(verdictTexts[i]));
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
        record.add(1'798'714'164'123'000, rowTexts(text.toStdString()));
        record.add(1'798'714'164'173'000, rowTexts("after"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readings.csv"));
        QVERIFY(writeWholeFile(path.toStdString(), readingsCsvDocument(record.table()), nullptr));

        QVERIFY2(readFile(path).find("," + written.toStdString() + ",60.00,") != std::string::npos,
                 written.constData());
        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(3));
        QCOMPARE(t[1].size(), std::size_t(16));
        QCOMPARE(t[1][2], text.toStdString());
        QCOMPARE(t[2][2], std::string("after"));
    }

    // Each row gives back the texts it was given; texts are kept once; the
    // cap drops the oldest rows.
    void recordKeepsRowsAsShown()
    {
        ReadingsRecord record(3);
        const char *temps[] = {"25.34", "25.34", "25.35", "25.34", "25.35"};
        for (int i = 0; i < 5; ++i)
            record.add(i + 1, rowTexts(temps[i]));
        QCOMPARE(record.size(), std::size_t(3));
        QCOMPARE(record.dropped(), std::uint64_t(2));
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(record.time(i), TimeUs(i + 3));
            const RowTextArray want = rowTexts(temps[i + 2]);
            for (int k = 0; k < kRowCount; ++k)
                QCOMPARE(std::string(record.text(i, k)), want[std::size_t(k)]);
        }
        // Two temperatures and the twelve other texts ("0.00" twice, "1" twice).
        QCOMPARE(record.table().texts.size(), std::size_t(2 + 10));
        // A copy to save from stands on its own.
        const ReadingsTable copy = record.table();
        record.add(9, rowTexts("99.99"));
        QCOMPARE(copy.size(), std::size_t(3));
        QCOMPARE(std::string(copy.text(2, 0)), std::string("25.35"));
        QCOMPARE(std::string(record.text(2, 0)), std::string("99.99"));
    }

    void trafficDocument()
    {
        TrafficLog log;
        const auto req = bytesFromHex(QStringLiteral("01 03 00 00 00 02 C4 0B"));
        const auto bad = bytesFromHex(QStringLiteral("01 03 04 09 E6 17 70 16 4D"));
        log.addSent(1'798'714'164'000'000, req.data(), req.size());
        log.addReceived(1'798'714'164'045'000, bad.data(), bad.size());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QVERIFY(writeWholeFile(path.toStdString(), trafficCsvDocument(log.rows()), nullptr));
        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(3));
        QCOMPARE(t[0], (std::vector<std::string>{"时间 (本地)", "UTC 偏移", "方向", "数据 (十六进制)", "说明", "故障"}));
        QCOMPARE(rowInstant(t[1]).toMSecsSinceEpoch(), 1'798'714'164'000LL);
        QCOMPARE(t[1][2], std::string("发送"));
        QCOMPARE(t[1][3], std::string("01 03 00 00 00 02 C4 0B"));
        QCOMPARE(t[1][5], std::string("否"));
        QCOMPARE(t[2][2], std::string("接收"));
        QCOMPARE(t[2][4], std::string("站号 1 · 03 读寄存器 · 2 个寄存器 · CRC 错误 · 应答 45.0 ms"));
        QCOMPARE(t[2][5], std::string("是"));

        const std::string text = trafficTextDocument(log.rows());
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2L);
        QVERIFY(text.find("\t接收\t01 03 04 09 E6 17 70 16 4D\t站号 1") != std::string::npos);
    }

    // A real spreadsheet program reads the time column as a date and time
    // (a number of days), and the offset and status as the texts they are.
    void spreadsheetReadsDates()
    {
        const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
        if (ssconvert.isEmpty())
            QFAIL("ssconvert (gnumeric) is not installed; scripts/common.sh lists it for the tests");
        ReadingsRecord record;
        const TimeUs t0 = 1'798'714'164'123'000;
        record.add(t0, rowTexts("25.34"), Verdict::Good);
        record.add(t0 + 1'000'000, rowTexts("-372.65"), Verdict::CrcWrong);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("数据.csv"));
        QVERIFY(writeWholeFile(csv.toStdString(), readingsCsvDocument(record.table()), nullptr));
        const QString xlsx = dir.filePath(QStringLiteral("book.xlsx"));
        const QString back = dir.filePath(QStringLiteral("back.txt"));
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(ssconvert, args);
            QVERIFY2(p.waitForFinished(120000), "ssconvert did not finish");
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
        };
        run({csv, xlsx});
        QVERIFY(QFileInfo(xlsx).size() > 0);
        // Read the workbook back with values unformatted: a date is a number.
        run({QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
             QStringLiteral("format=raw separator=; quoting-mode=never eol=unix"), xlsx, back});
        QFile f(back);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("时间 (本地);UTC 偏移;温度值 (℃)")), qPrintable(lines[0]));
        for (int i = 0; i < 2; ++i) {
            const QStringList cells = lines[i + 1].split(QLatin1Char(';'));
            QCOMPARE(cells.size(), 16);
            bool isNumber = false;
            const double days = cells[0].toDouble(&isNumber);
            QVERIFY2(isNumber, qPrintable(cells[0]));
            // Days since 1899-12-30 in local time, to the millisecond.
            const TimeUs t = t0 + i * 1'000'000;
            const double want = (double(t) / 1e6 + localOffsetMinutes(t) * 60.0) / 86400.0 + 25569.0;
            QVERIFY2(std::abs(days - want) * 86400.0 < 0.001, qPrintable(cells[0]));
            QCOMPARE(cells[1], qs(offsetText(localOffsetMinutes(t))));
            QCOMPARE(cells[15], i == 0 ? QStringLiteral("正常") : QStringLiteral("CRC 错误"));
        }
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
        QTest::newRow("sum") << QStringLiteral("=1+1") << false << true;
        QTest::newRow("at-function") << QStringLiteral("@SUM(1+1)") << false << true;
        QTest::newRow("command") << QStringLiteral("+cmd|'/C calc'!A0") << false << true;
        QTest::newRow("hyperlink") << QStringLiteral("=HYPERLINK(\"http://x.invalid\",\"点击\")") << false << true;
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
        if (ssconvert.isEmpty())
            QFAIL("ssconvert (gnumeric) is not installed; scripts/common.sh lists it for the tests");
        ReadingsRecord record;
        RowTextArray texts = rowTexts("25.34");
        texts[5] = text.toStdString(); // 温度回差: a box the read left alone
        record.add(1'798'714'164'123'000, texts, Verdict::LengthWrong);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("数据.csv"));
        QVERIFY(writeWholeFile(csv.toStdString(), readingsCsvDocument(record.table()), nullptr));
        const Table written = readCsvFile(csv);
        QCOMPARE(written.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(written[1][7]), guarded ? QLatin1Char('\'') + text : text);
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
            if (xml.isStartElement() && xml.name() == QLatin1String("Cell")
                && xml.attributes().value(QLatin1String("Row")) == QLatin1String("1")
                && xml.attributes().value(QLatin1String("Col")) == QLatin1String("7")) {
                found = true;
                // 40 a number, 60 a text; a formula has no value type.
                const QString kind = xml.attributes().value(QLatin1String("ValueType")).toString();
                const QString value = xml.readElementText();
                QCOMPARE(kind, number ? QStringLiteral("40") : QStringLiteral("60"));
                if (number)
                    QCOMPARE(value.toDouble(), text.toDouble());
                else // a line break in a cell reads back as a line feed
                    QCOMPARE(value, QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
                break;
            }
        }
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
        QCOMPARE(readCsvFile(path).size(), std::size_t(1));
        ReadingsRecord record;
        for (int i = 1; i <= 3; ++i) {
            record.add(TimeUs(i) * 1'000'000, rowTexts(std::to_string(i)));
            QVERIFY(stream.append(readingsCsvLine(record.table(), record.size() - 1, 0)));
            const Table t = readCsvFile(path);
            QCOMPARE(t.size(), std::size_t(i + 1));
            QCOMPARE(t.back()[2], std::to_string(i));
        }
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
        record.add(1, rowTexts("25.34"));
        const std::string line = readingsCsvLine(record.table(), 0, 0);
        if (ok && what == QLatin1String("removed")) {
            QVERIFY(stream.append(line));
            QVERIFY(QFile::remove(path));
        }
        if (ok)
            ok = stream.append(line);
        QVERIFY(!ok);
        QCOMPARE(int(stream.error()), error);
        QVERIFY(!stream.isOpen());
        if (error != int(FileError::Removed))
            QVERIFY(!stream.errorText().empty());
        QVERIFY(!stream.append(line)); // stays stopped
    }
};

QTEST_GUILESS_MAIN(TestCsvFiles)
#include "test_csv_files.moc"
