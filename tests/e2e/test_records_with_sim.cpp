// The records window against the simulated controller: the button, the chart,
// the traffic log with its fault marks, the readings files and the line
// statistics, with the simulator's line faults.
#include "support/waits.h"
#include "records/readings_record.h"
#include "serial/comm_control.h"
#include "support/csv_reader.h"
#include "support/message_catcher.h"
#include "support/sim_on_com1.h"
#include "support/window_helpers.h"
#include "background_save.h"
#include "frm_main.h"
#include "frm_records.h"
#include "records_recorder.h"
#include "traffic_log_model.h"
#include "trend_chart.h"
#include "support/test_ports.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace zpv::rec;
using zpvtest::readCsvFile;
using zpvtest::Table;

namespace {

// Polls at `periodMs` through the window's own button.
void startPolling(frmMain &w, int periodMs)
{
    w.txtTimerSet->setText(QString::number(periodMs));
    w.cmdOneM->click();
}

QStringList rowTextsOf(const ReadingsRecord &rec, std::size_t row)
{
    QStringList out;
    for (int k = 0; k < kRowCount; ++k)
        out << QString::fromStdString(std::string(rec.text(row, k)));
    return out;
}

} // namespace

class RecordsWithSimTest : public QObject {
    Q_OBJECT
private slots:
    void buttonOpensAndRaisesOneWindow()
    {
        qputenv("ZPV4120_COM1", "/nonexistent");
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(w.cmdRecords);
        QCOMPARE(w.cmdRecords->objectName(), QStringLiteral("cmdRecords"));
        QCOMPARE(w.cmdRecords->parentWidget(), static_cast<QWidget *>(w.Frame5));
        QCOMPARE(w.cmdRecords->text(), QStringLiteral("记录与曲线"));
        QCOMPARE(w.cmdRecords->geometry(), QRect(8, 440, 145, 25)); // 120, 6600, 2175 x 375 twips
        QVERIFY(!w.records);

        w.cmdRecords->click();
        QVERIFY(w.records);
        frmRecords *r = w.records;
        QCOMPARE(r->objectName(), QStringLiteral("frmRecords"));
        QVERIFY(r->isWindow());
        QTRY_VERIFY_WITH_TIMEOUT(r->isVisible(), kHangMs);
        QVERIFY(r->tmrRefresh->isActive());

        QVERIFY(r->close());
        QVERIFY(!r->isVisible());
        QVERIFY(!r->tmrRefresh->isActive()); // nothing of it runs while closed
        QVERIFY(w.isVisible());
        w.cmdRecords->click();
        QCOMPARE(w.records, r); // the same window, with what it held
        QTRY_VERIFY_WITH_TIMEOUT(r->isVisible(), kHangMs);
    }

    // Records are kept with the window closed; opening it later shows them.
    void pollingFillsChartLogAndRecord()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        // Stopped as the fifth reply is shown, after the window's own
        // handling: no request is in flight, so the run's end is the log's
        // last row.
        QObject::connect(w.MSComm1, &CommControl::OnComm, &w, [&w] {
            if (w.recorder->readings().size() == 5 && w.Timer2->isActive())
                w.cmdStopOnce->click();
        });
        startPolling(w, 60);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Timer2->isActive(), kHangMs);
        QCOMPARE(w.recorder->readings().size(), std::size_t(5));
        QVERIFY(!w.records);

        w.cmdRecords->click();
        frmRecords *r = w.records;
        QTRY_VERIFY_WITH_TIMEOUT(r->isVisible(), kHangMs);
        // The reply in flight when polling stopped: the steady controller
        // answers every request.
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().replies == w.recorder->stats().summary().requests,
                                 kHangMs);

        // Every register read is a row with the texts the window shows.
        const ReadingsRecord &rec = w.recorder->readings();
        QCOMPARE(rowTextsOf(rec, rec.size() - 1), kSteadyRows);
        for (std::size_t i = 1; i < rec.size(); ++i)
            QVERIFY(rec.time(i) > rec.time(i - 1));

        // The log: the port opened, the run's start, then request, reply,
        // request, reply..., all of them right and at the line's rate, and
        // the run's end.
        const TrafficLog &log = w.recorder->log();
        QVERIFY(log.size() >= 10);
        QCOMPARE(QString::fromStdString(log.at(0).note()),
                 QStringLiteral("串口已打开：COM1 (%1) · 9600,N,8,1 · 站号 1").arg(w.MSComm1->device()));
        QCOMPARE(QString::fromStdString(log.at(1).note()), QStringLiteral("开始循环：周期 %1 ms").arg(w.txtTimerSet->text()));
        QCOMPARE(QString::fromStdString(log.rows().back().note()), QStringLiteral("停止循环"));
        std::vector<const TrafficEntry *> line;
        for (std::size_t i = 0; i < log.size(); ++i) {
            const TrafficEntry &e = log.at(i);
            QVERIFY2(!e.fault, e.note().c_str());
            QCOMPARE(e.baud, 9600);
            if (e.direction != Direction::Event)
                line.push_back(&e);
        }
        QCOMPARE(log.size() - line.size(), std::size_t(3));
        for (std::size_t i = 0; i < line.size(); ++i)
            QCOMPARE(line[i]->direction, i % 2 == 0 ? Direction::Sent : Direction::Received);
        QCOMPARE(QString::fromStdString(line[0]->hexText()), QStringLiteral("01 03 00 00 00 0D 84 0F"));
        QVERIFY(QString::fromStdString(line[1]->note())
                    .startsWith(QStringLiteral("站号 1 · 03 读寄存器 · 13 个寄存器 · CRC 正确 · 应答 ")));

        // The chart: one point per read and the limits of rows 3, 4, 7, 8.
        r->tabRecords->setCurrentIndex(0);
        // Redraws are paced, so a reading that came just after one waits for the next.
        QTRY_COMPARE_WITH_TIMEOUT((r->refresh(), std::size_t(r->plotTrend->temperatureGraph()->dataCount())),
                                  rec.size(), kHangMs);
        QCOMPARE(r->plotTrend->temperatureGraph()->data()->at(0)->value, 25.34);
        QCOMPARE(r->plotTrend->limitShown(0), std::optional<double>(30.0));
        QCOMPARE(r->plotTrend->limitShown(1), std::optional<double>(20.0));
        QCOMPARE(r->plotTrend->limitShown(2), std::optional<double>(70.0));
        QCOMPARE(r->plotTrend->limitShown(3), std::optional<double>(50.0));

        // The statistics of the run.
        const auto s = w.recorder->stats().summary();
        QCOMPARE(s.requests, std::uint64_t(line.size() / 2));
        QCOMPARE(s.replies, s.requests);
        QCOMPARE(s.missing + s.crcErrors + s.exceptions, std::uint64_t(0));
        QVERIFY(*s.periodMeanMs > 55 && *s.periodMeanMs < 70);
        QVERIFY(r->lblStats->text().contains(QStringLiteral("请求 %1　应答 %1　缺失应答 0　CRC 错误 0").arg(s.requests)));

        // The log table shows every row, and the window's boxes are untouched.
        r->tabRecords->setCurrentIndex(1);
        r->refresh();
        QCOMPARE(r->tblLog->model()->rowCount(), int(log.size()));
        QCOMPARE(rowTexts(w), kSteadyRows);
        QVERIFY(catcher.messages.isEmpty());
    }

    void faultsAreMarked_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("start");  // txtStartID
        QTest::addColumn<QString>("count");  // txtDataLength
        QTest::addColumn<QString>("noteHas");
        QTest::addColumn<QString>("stats");  // crc errors, exceptions, replies > 0, missing > 0
        QTest::newRow("--bad-crc") << QStringList{"--steady", "--bad-crc"} << "0" << "13"
                                   << QStringLiteral("CRC 错误") << QStringLiteral("all 0 yes no");
        // A 5-byte exception reply never reaches the window's threshold of 31:
        // only the log and the statistics see it.
        QTest::newRow("illegal address") << QStringList{"--steady"} << "200" << "13"
                                         << QStringLiteral("异常应答 83 · 代码 02 非法数据地址")
                                         << QStringLiteral("0 all yes no");
        QTest::newRow("another station") << QStringList{"--steady", "--address", "7"} << "0" << "13" << QString()
                                         << QStringLiteral("0 0 no yes");
    }

    void faultsAreMarked()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QString, noteHas);
        QFETCH(QString, stats);
        SimOnCom1 sim(simArgs);
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->tabRecords->setCurrentIndex(1);
        w.txtStartID->setText(start);
        w.txtDataLength->setText(count);
        startPolling(w, 60);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().requests >= 4, kHangMs);
        if (!noteHas.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(r->logModel()->rowCount() >= 4, kHangMs);
            // The faulty rows are marked in the table, and the filter finds them.
            r->cboLogFilter->setCurrentIndex(TrafficLogModel::FaultsOnly);
            QTRY_VERIFY_WITH_TIMEOUT(r->logModel()->rowCount() >= 2, kHangMs);
            for (int i = 0; i < r->logModel()->rowCount(); ++i) {
                const QModelIndex note = r->logModel()->index(i, TrafficLogModel::Note);
                QCOMPARE(r->logModel()->index(i, TrafficLogModel::Direction).data().toString(), QStringLiteral("接收"));
                QVERIFY2(note.data().toString().contains(noteHas), qPrintable(note.data().toString()));
                QCOMPARE(note.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xD6, 0xD6));
            }
            r->cboLogFilter->setCurrentIndex(TrafficLogModel::SentOnly);
            QVERIFY(r->logModel()->rowCount() >= 4);
            QVERIFY(!r->logModel()->index(0, 0).data(Qt::BackgroundRole).isValid());
        }
        w.cmdStopOnce->click();
        QTest::qWait(200);
        // Missing once the requests' time-out is past.
        if (stats.endsWith(QLatin1String("yes")))
            QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().missing > 0, kHangMs);
        const auto s = w.recorder->stats().summary();
        const QStringList want = stats.split(QLatin1Char(' '));
        const auto check = [&](const QString &w, std::uint64_t v, std::uint64_t all) {
            if (w == QLatin1String("all"))
                return v == all && v > 0;
            if (w == QLatin1String("yes"))
                return v > 0;
            if (w == QLatin1String("no"))
                return v == 0;
            return v == w.toULongLong();
        };
        QVERIFY2(check(want[0], s.crcErrors, s.replies), "CRC errors");
        QVERIFY2(check(want[1], s.exceptions, s.replies), "exceptions");
        QVERIFY2(check(want[2], s.replies, 0), "replies");
        QVERIFY2(check(want[3], s.missing, 0), "missing");
        QVERIFY(catcher.messages.isEmpty());
    }

    // Streamed rows are on disk as they come; an ended line loses none.
    void recordToFileAndSave()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        QTemporaryDir dir;
        MessageCatcher catcher(50); // the window's own message when the line goes
        frmMain w(testPortLookup());
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->tabRecords->setCurrentIndex(2);
        const QString streamed = dir.filePath(QStringLiteral("记录.csv"));
        QVERIFY(r->startRecordingTo(streamed));
        QCOMPARE(r->cmdRecordFile->text(), QStringLiteral("停止记录"));
        startPolling(w, 60);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->rowsRecorded() >= 4, kHangMs);

        sim.stop(); // the adapter is pulled mid-run
        QTRY_VERIFY_WITH_TIMEOUT(!w.MSComm1->PortOpen(), kHangMs);
        const Table t = readCsvFile(streamed);
        QCOMPARE(t.size(), std::size_t(w.recorder->rowsRecorded() + 1));
        QCOMPARE(t[0].size(), std::size_t(19));
        QCOMPARE(QString::fromStdString(t[0][5]), QStringLiteral("温度值 (℃)"));
        const ReadingsRecord &rec = w.recorder->readings();
        const std::size_t first = rec.size() - (t.size() - 1);
        for (std::size_t i = 1; i < t.size(); ++i) {
            QStringList texts;
            for (std::size_t k = 5; k < 18; ++k)
                texts << QString::fromStdString(t[i][k]);
            QCOMPARE(texts, rowTextsOf(rec, first + i - 1));
            QCOMPARE(t[i][2], std::string("1"));
            QCOMPARE(t[i][3], std::string("COM1"));
            QCOMPARE(t[i][4], std::string("9600"));
            QCOMPARE(QString::fromStdString(t[i][18]), QStringLiteral("正常"));
            // Local time, and its offset from UTC beside it.
            const QDateTime when = QDateTime::fromString(
                QString::fromStdString(t[i][0]).replace(QLatin1Char(' '), QLatin1Char('T'))
                    + QString::fromStdString(t[i][1]).mid(3),
                Qt::ISODateWithMs);
            QCOMPARE(when.toMSecsSinceEpoch(), rec.time(first + i - 1) / 1000);
        }
        r->stopRecording();
        QCOMPARE(r->cmdRecordFile->text(), QStringLiteral("记录到文件…"));

        // Saving what is held, on the worker, to the same columns.
        const QString saved = dir.filePath(QStringLiteral("数据.csv"));
        QSignalSpy done(r->saver(), &BackgroundSave::finished);
        r->saveDataTo(saved);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kHangMs);
        QVERIFY(done[0][1].toBool());
        const Table all = readCsvFile(saved);
        QCOMPARE(all.size(), rec.size() + 1);
        QCOMPARE(all[0], t[0]);
        QCOMPARE(all.back(), t.back());

        // The log as text and as CSV.
        const QString logTxt = dir.filePath(QStringLiteral("log.txt"));
        r->saveLogTo(logTxt);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, kHangMs);
        QFile txt(logTxt);
        QVERIFY(txt.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(txt.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header first: what, when, what the rows span, the line at saving.
        QCOMPARE(lines.mid(0, 4).filter(QRegularExpression(QStringLiteral("^# "))).size(), 4);
        QCOMPARE(lines[0], QStringLiteral("# ZPV-4120 通信记录"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("# 保存于 ") + QDate::currentDate().toString(Qt::ISODate)),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("# 所含：全部 %1 行，站号 1，9600 bit/s").arg(w.recorder->log().size()));
        QVERIFY2(lines[3].startsWith(QStringLiteral("# 保存时的线路：COM1 ("))
                     && lines[3].contains(QStringLiteral("9600,N,8,1 · 站号 1")),
                 qPrintable(lines[3]));
        lines = lines.mid(4);
        QCOMPARE(lines.size(), int(w.recorder->log().size()));
        // Each row's time carries its date.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t)")).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("\t9600\t事件\t\t串口已打开：COM1 (")), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("\t9600\t事件\t\t开始循环：周期 ")), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral("\t9600\t发送\t01 03 00 00 00 0D 84 0F\t站号 1")), qPrintable(lines[2]));
        const QString logCsv = dir.filePath(QStringLiteral("log.csv"));
        r->saveLogTo(logCsv);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, kHangMs);
        QCOMPARE(readCsvFile(logCsv).size(), w.recorder->log().size() + 1);
    }

    // Two controllers on one line, the window switched from one to the other:
    // each readings row names its station, the saved file reads back with it,
    // and the chart draws a pair of lines per station, named in the legend.
    void twoStationsAreToldApart()
    {
        SimProcess sim({QStringLiteral("--stations"), QStringLiteral("1,42")});
        QVERIFY(sim.ok());
        sim.mapPort(1);
        QTemporaryDir dir;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        w.cmdRecords->click();
        frmRecords *r = w.records;
        QTRY_VERIFY_WITH_TIMEOUT(r->isVisible(), kHangMs);
        startPolling(w, 60);
        const ReadingsRecord &rec = w.recorder->readings();
        QTRY_VERIFY_WITH_TIMEOUT(rec.size() >= 4, kHangMs);
        w.txtStationID->setText(QStringLiteral("42")); // the operator asks the other controller
        QTRY_VERIFY_WITH_TIMEOUT(rec.size() >= 4 && rec.table().station(rec.size() - 1) == 42
                                     && rec.table().station(rec.size() - 4) == 42,
                                 kHangMs);
        w.cmdStopOnce->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().replies == w.recorder->stats().summary().requests,
                                 kHangMs);
        QCOMPARE(rec.stations(), std::vector<int>({1, 42}));

        const QString saved = dir.filePath(QStringLiteral("两台.csv"));
        QSignalSpy done(r->saver(), &BackgroundSave::finished);
        r->saveDataTo(saved);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kHangMs);
        QVERIFY(done[0][1].toBool());
        const Table t = readCsvFile(saved);
        QCOMPARE(t.size(), rec.size() + 1);
        QCOMPARE(QString::fromStdString(t[0][2]), QStringLiteral("站号"));
        std::vector<std::string> stations;
        for (std::size_t i = 1; i < t.size(); ++i) {
            QCOMPARE(t[i][2], std::to_string(rec.table().station(i - 1)));
            QCOMPARE(t[i][3], std::string("COM1"));
            QCOMPARE(t[i][4], std::string("9600"));
            if (stations.empty() || stations.back() != t[i][2])
                stations.push_back(t[i][2]);
        }
        QCOMPARE(stations, (std::vector<std::string>{"1", "42"})); // first one, then the other, never mixed

        r->tabRecords->setCurrentIndex(0);
        r->refresh();
        r->plotTrend->refresh(rec);
        const auto graphs = r->plotTrend->temperatureGraphs();
        QCOMPARE(graphs.size(), std::size_t(2));
        QCOMPARE(graphs[0].first, 1);
        QCOMPARE(graphs[1].first, 42);
        std::size_t drawn = 0;
        for (const auto &g : graphs) {
            QVERIFY(g.second->dataCount() > 0);
            drawn += std::size_t(g.second->dataCount());
            QVERIFY2(g.second->name().startsWith(QStringLiteral("站号 %1 ").arg(g.first)), qPrintable(g.second->name()));
            QVERIFY(r->plotTrend->legend->hasItemWithPlottable(g.second));
        }
        QCOMPARE(drawn, rec.size());
        // The chooser lists both; choosing one draws its lines alone.
        QCOMPARE(r->cboStation->count(), 3);
        QCOMPARE(r->cboStation->itemText(2), QStringLiteral("站号 42"));
        r->cboStation->setCurrentIndex(2);
        QCOMPARE(r->plotTrend->temperatureGraphs().size(), std::size_t(1));
        QCOMPARE(r->plotTrend->temperatureGraphs()[0].first, 42);
    }

    void recordingStopsOnAFileError()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher(50);
        frmMain w(testPortLookup());
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->tabRecords->setCurrentIndex(2);
        // The mark and the header fit the C library's buffer; the first flush fails.
        QVERIFY(!r->startRecordingTo(QStringLiteral("/dev/full")));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("无法开始记录。"));
        QVERIFY(!w.recorder->recording());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        QVERIFY(r->startRecordingTo(path));
        startPolling(w, 60);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->rowsRecorded() >= 2, kHangMs);
        QVERIFY(QFile::remove(path)); // someone deletes the file
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 2, kHangMs);
        QCOMPARE(catcher.messages[1].text, QStringLiteral("记录已停止：文件已被删除，已写入的数据随文件一起删除。"));
        QVERIFY(!w.recorder->recording());
        QTRY_COMPARE_WITH_TIMEOUT(r->cmdRecordFile->text(), QStringLiteral("记录到文件…"), kHangMs);
        // Polling goes on, and the rows are still kept in memory.
        const std::size_t held = w.recorder->readings().size();
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->readings().size() > held, kHangMs);
        QCOMPARE(catcher.messages.size(), 2);
    }

    void lineTimeWarning_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("9600, 50 ms") << "9600" << 50 << QString();
        QTest::newRow("4800, 50 ms") << "4800" << 50
                                     << QStringLiteral("警告：循环周期 50 ms 短于线路所需的 95.8 ms（13 个寄存器，4800 波特），"
                                                       "请求与应答会在半双工 RS-485 线路上冲突。");
        QTest::newRow("4800, 100 ms") << "4800" << 100 << QString();
    }

    void lineTimeWarning()
    {
        QFETCH(QString, baud);
        QFETCH(int, period);
        QFETCH(QString, warning);
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        const int i = w.Combo2->findText(baud);
        QVERIFY(i >= 0);
        w.Combo2->setCurrentIndex(i);
        emit w.Combo2->activated(i);
        w.cmdRecords->click();
        frmRecords *r = w.records;
        startPolling(w, period);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().requests >= 2, kHangMs);
        r->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(r->lblLineWarning->isVisible(), !warning.isEmpty(), kHangMs);
        if (!warning.isEmpty())
            QCOMPARE(r->lblLineWarning->text(), warning);
        w.cmdStopOnce->click();
        QTRY_VERIFY_WITH_TIMEOUT(!r->lblLineWarning->isVisible(), kHangMs);
    }
};

QTEST_MAIN(RecordsWithSimTest)
#include "test_records_with_sim.moc"
