// The rack window on the main window's line, against simulated controllers:
// a run over a rack with one drifting and one dying controller, marked in
// the grid, the records, the recording and the report (read back with
// pdftotext and a spreadsheet); faults in the plan; a lost device; the
// settings kept; the search's stations handed over; the main window's state
// around a run.
#include "records/readings_record.h"
#include "records/traffic_log.h"
#include "serial/comm_control.h"
#include "support/csv_reader.h"
#include "support/message_catcher.h"
#include "support/sim_process.h"
#include "support/test_ports.h"
#include "support/waits.h"
#include "frm_find.h"
#include "frm_main.h"
#include "frm_rack.h"
#include "rack_runner.h"
#include "rack_texts.h"
#include "frm_records.h"
#include "records_recorder.h"
#include "search_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

using zpv::rack::State;

namespace {

// A clock for the rack's stamps that runs g_fakeStep a reading.
qint64 g_fakeNow = 0;
// Milliseconds the fake clock moves at each call. The step is added before the value is returned,
// so the first stamp is already one step past the start.
qint64 g_fakeStep = 0;

// The window is found by its object name below the main window, so it lives no longer than w and
// callers must not delete it. The result is null if no such child exists. Opening again after a
// close gives the same pointer, with its fields as they were left.
frmRack *openRack(frmMain &w)
{
    w.cmdRack->click();
    return w.findChild<frmRack *>(QStringLiteral("frmRack"));
}

// What a run must leave as it found it in the main window.
QStringList windowState(frmMain &w)
{
    // Two snapshots are compared item by item, so anything that may still change by itself, such
    // as a counter waiting for a reply, must have settled before the first is taken. The lamp is
    // recorded by the name of its image, and flags as 0 or 1.
    QStringList s;
    s << w.lblCounter->text() << w.lblErrCounter->text() << QString::number(w.state.RecvCount)
      << w.txtState->toPlainText() << w.txtCommand->toPlainText() << w.frontLamp()->objectName()
      << QString::number(w.MSComm1->PortOpen()) << w.MSComm1->Settings() << w.Combo2->currentText()
      << w.txtStationID->text() << w.txtSetID[0]->text() << QString::number(w.MSComm1->RThreshold())
      << QString::number(w.MSComm1->InputLen()) << QString::number(w.MSComm1->InputMode())
      << QString::number(w.state.CommReady) << QString::number(w.Combo1->isEnabled())
      << QString::number(w.Frame3->isEnabled()) << QString::number(w.Timer2->isActive());
    for (QLineEdit *e : w.txtValue)
        s << e->text();
    return s;
}

// The port must be mapped before the main window exists, because the window opens it while it is
// being set up: tests find PortOpen true right after building a Rig. Callers should check sim.ok()
// before they rely on the answers.
struct Rig {
    explicit Rig(const QStringList &simArgs) : sim(simArgs)
    {
        sim.mapPort(1);
        w = std::make_unique<frmMain>(testPortLookup());
        w->show();
    }
    // Members are destroyed in reverse order, so the window goes first, while the simulator behind
    // its port still runs. Swapping these two would pull the device away from a living window.
    SimProcess sim;
    std::unique_ptr<frmMain> w;
};

// The item is used without a null check, so the row must exist. Check rowCount() first where that
// is in doubt.
QString cell(const frmRack *r, int row, int column) { return r->tblRack->item(row, column)->text(); }

// Runs `rounds` rounds and stops.
bool runRounds(frmRack *r, int rounds)
{
    r->cmdRackStart->click();
    // hasRun() is asked first, so run() is not touched until there is a run. On a time-out the
    // function returns false and leaves the run going.
    if (!QTest::qWaitFor([&] { return r->runner().hasRun() && r->runner().run().roundsDone() >= rounds; }, 60000))
        return false;
    // Stopping is not immediate, and further rounds may end meanwhile. Callers therefore read
    // roundsDone() again afterwards instead of assuming the number they asked for.
    r->cmdRackStop->click();
    return QTest::qWaitFor([&] { return !r->running(); }, kHangMs);
}

// A failure comes back as text in angle brackets instead of the program's output. Comparisons in
// the callers then fail and print the reason, with no extra check. A program that is not installed
// ends up there too, since waitForFinished returns false when nothing was started.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Most tests here pair a simulator with a main window, open the rack window from it, fill in the
// plan and start a run. The run borrows the main window's serial line and reports through the
// runner, whose counts are then held against the grid, the records and the files. Stopping,
// closing the window and losing the device all end a run asynchronously, so tests wait for
// running() to turn false before they look at results.
class TestRackWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // The window's settings (QSettings' native format) in a folder of the
        // test's own, never the user's, and never shared with a run beside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }
    // Qt Test calls this before each test function and each data row. The rack window reads its
    // fields back from the settings, so without the clearing one test's stations and limits would
    // turn up in the next. It relies on initTestCase having moved the settings path first.
    void init() { QSettings(QStringLiteral("zpv4120"), QStringLiteral("rack")).clear(); }

    void buttonsOpenOneWindow()
    {
        mapPortNowhere(1);
        frmMain w(testPortLookup());
        w.show();
        // Positions are converted at 15 twips a pixel: 120 / 15 = 8, 7095 / 15 = 473, 1050 / 15 =
        // 70 and 375 / 15 = 25.
        QCOMPARE(w.cmdFind->geometry(), QRect(8, 473, 70, 25));  // 120, 7095, 1050 x 375 twips
        QCOMPARE(w.cmdRack->geometry(), QRect(83, 473, 70, 25)); // 1245, 7095, 1050 x 375 twips
        QCOMPARE(w.cmdRack->parentWidget(), static_cast<QWidget *>(w.Frame5));
        QCOMPARE(w.cmdRack->objectName(), QStringLiteral("cmdRack"));
        QCOMPARE(w.cmdRack->text(), QStringLiteral("多站巡检"));
        frmRack *r = openRack(w);
        QVERIFY(r);
        QVERIFY(r->isWindow());
        QVERIFY(r->isVisible());
        QCOMPARE(r->windowTitle(), QStringLiteral("多站巡检"));
        for (const char *name : {"txtRackStations", "txtRackPeriod", "txtRackTimeout", "txtRackRetries", "cmdRackStart",
                                 "cmdRackStop", "tblRack", "cmdRackReport", "tblRackLimits", "cboRackLimit_12"})
            QVERIFY2(r->findChild<QWidget *>(QLatin1String(name)), name);
        QCOMPARE(r->cmdRackStart->text(), QStringLiteral("开始"));
        QCOMPARE(r->cmdRackStop->text(), QStringLiteral("停止"));
        QCOMPARE(r->cmdRackReport->text(), QStringLiteral("保存报告…"));
        QVERIFY(!r->cmdRackStop->isEnabled());
        QVERIFY(!r->cmdRackReport->isEnabled()); // no run yet
        // Left empty, the time-out is the line's, as the search computes it.
        QCOMPARE(r->txtRackTimeout->placeholderText(), QStringLiteral("自动（66）"));
        r->close();
        QVERIFY(!r->isVisible());
        w.Combo2->setCurrentIndex(w.Combo2->findText(QStringLiteral("38400")));
        // Setting the index from code does not emit the combo box's activated signal, so the
        // handler is called by hand. The faster rate shortens the automatic time-out from 66 to
        // 36, and the hint has to follow when the window is shown again.
        w.Combo2_Click();
        // Closing only hides the window. The same object must come back, or its fields and its
        // last run would be lost.
        QCOMPARE(openRack(w), r);
        QVERIFY(r->isVisible());
        QCOMPARE(r->txtRackTimeout->placeholderText(), QStringLiteral("自动（36）"));
    }

    // Nothing starts, nothing goes on the line: the message says what is wrong.
    void planFaults_data()
    {
        QTest::addColumn<QString>("stations");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("retries");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("message");
        // Each row spoils one field and leaves the others valid, so the message can only be about
        // that field. Here 5 already lies within 1-8. An empty low bound means that the test sets
        // no limit at all.
        QTest::newRow("given twice") << "1-8, 5" << "1000" << "1" << "" << "站号 5 重复";
        QTest::newRow("out of range") << "1, 248" << "1000" << "1" << "" << "站号应为 1 到 247 的整数：248";
        QTest::newRow("zero") << "0" << "1000" << "1" << "" << "站号应为 1 到 247 的整数：0";
        QTest::newRow("empty") << " " << "1000" << "1" << "" << "请输入要巡检的站号，例如 1-8, 12, 42";
        QTest::newRow("word") << "1,a" << "1000" << "1" << "" << "无法识别的站号：a（应写成 1-8, 12, 42 这样）";
        QTest::newRow("period") << "1" << "5" << "1" << "" << "巡检周期应为 10 到 3600000 的整数（毫秒）";
        QTest::newRow("retries") << "1" << "1000" << "6" << "" << "无应答重试次数应为 0 到 5 的整数";
        // The test enters 26 as the high bound, so 30 lies above it.
        QTest::newRow("limit low above high") << "1" << "1000" << "1" << "30" << "温度值的限值有误：下限和上限应为数字，下限不大于上限";
        QTest::newRow("limit not a number") << "1" << "1000" << "1" << "x" << "温度值的限值有误：下限和上限应为数字，下限不大于上限";
    }
    void planFaults()
    {
        QFETCH(QString, stations);
        QFETCH(QString, period);
        QFETCH(QString, retries);
        QFETCH(QString, low);
        QFETCH(QString, message);
        Rig rig({"--steady"});
        QVERIFY(rig.sim.ok());
        QVERIFY(rig.w->MSComm1->PortOpen());
        // Taken before the rack window opens, so the later comparison covers opening it as well as
        // the refused start.
        const QStringList before = windowState(*rig.w);
        const std::size_t logBefore = rig.w->recorder->log().size();
        frmRack *r = openRack(*rig.w);
        r->txtRackStations->setText(stations);
        r->txtRackPeriod->setText(period);
        r->txtRackRetries->setText(retries);
        if (!low.isEmpty()) {
            r->cboRackLimit[0]->setCurrentIndex(1);
            r->tblRackLimits->item(0, frmRack::LimLow)->setText(low);
            r->tblRackLimits->item(0, frmRack::LimHigh)->setText(QStringLiteral("26"));
        }
        MessageCatcher messages;
        r->cmdRackStart->click();
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(!r->running());
        QCOMPARE(windowState(*rig.w), before);
        // A request sent in spite of the message would reach the log only through the event loop,
        // so the loop gets time to run before the sizes are compared.
        QTest::qWait(100);
        QCOMPARE(rig.w->recorder->log().size(), logBefore);
    }

    // The whole run: 7 drifts 0.15 ℃ a read past the bound 26.00 at its
    // sixth read, 42 answers three reads and then nothing.
    void driftingAndDyingAreMarked()
    {
        // Temperatures start at 25.34 and the drift of 15 hundredths is added from the second read
        // on. Station 7 is thus at 25.34 + 5 x 0.15 = 26.09 at its sixth read, the first one above
        // 26.00. At the fifth it is still at 25.94.
        Rig rig({"--steady", "--stations", "1,7,42", "--drift", "7:15", "--die", "42:3"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        // A read of the main window's own first (of 1: 7's reads are counted for its drift).
        w.comDoOnce->click();
        QVERIFY(QTest::qWaitFor([&] { return w.recorder->readings().size() == 1; }, kHangMs));
        // The reading is recorded before all that follows from it need be finished. Without this
        // pause the snapshot could hold a state that was about to change, and the comparison after
        // the run would fail.
        QTest::qWait(100);
        const QStringList before = windowState(w);
        const std::size_t readingsBefore = w.recorder->readings().size();

        QTemporaryDir dir;
        frmRack *r = openRack(w);
        r->txtRackStations->setText(QStringLiteral("1,7,42"));
        r->txtRackPeriod->setText(QStringLiteral("50"));
        // Ample for a reply on a busy machine: only 42's silence is to fail.
        r->txtRackTimeout->setText(QStringLiteral("300"));
        r->txtRackRetries->setText(QStringLiteral("1"));
        r->txtRackTitle->setText(QStringLiteral("老化架 A"));
        r->txtRackRecord->setText(dir.filePath(QStringLiteral("架A")));
        // Index 1 starts a new file each hour. The file names are checked against that form below.
        r->cboRackSplit->setCurrentIndex(1);
        r->cboRackLimit[0]->setCurrentIndex(1);
        r->tblRackLimits->item(0, frmRack::LimLow)->setText(QStringLiteral("24"));
        r->tblRackLimits->item(0, frmRack::LimHigh)->setText(QStringLiteral("26"));
        MessageCatcher messages;
        r->cmdRackStart->click();
        // What the main window's read left in the log is in by now.
        const std::size_t logBefore = w.recorder->log().size();
        QVERIFY(r->running());
        QCOMPARE(r->lblRackNote->text(), racktext::kPollingStopped);
        QVERIFY(!w.Frame3->isEnabled()); // the line is the rack's
        QVERIFY(!w.Combo1->isEnabled());
        // Nine rounds leave station 7 at least four reads above its limit and station 42 at least
        // six without an answer, so both conditions have repeated and do not hang on a single
        // read.
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 9; }, 60000));
        r->cmdRackStop->click();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList());
        // Read only after the run has ended, since rounds may still finish between the click on
        // stop and the end.
        const int rounds = r->runner().run().roundsDone();
        const auto &stations = r->runner().run().stations();

        // The grid: state, good and failed reads per station.
        QCOMPARE(r->tblRack->rowCount(), 3);
        const QStringList wantState = {"正常", "超限", "无应答"};
        // Good means answered, not within limits: station 7 counts a good read in each round
        // although it ends up out of its limit.
        const QList<int> wantGood = {rounds, rounds, 3};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cell(r, row, frmRack::ColState), wantState[row]);
            QVERIFY2(cell(r, row, frmRack::ColGood).toInt() >= wantGood[row]
                         && cell(r, row, frmRack::ColGood).toInt() <= wantGood[row] + 1,
                     qPrintable(cell(r, row, frmRack::ColGood)));
        }
        // Stopped within a round, a station may have one read more than the rounds.
        const int reads7 = stations[1].reads;
        QCOMPARE(cell(r, 1, frmRack::ColFailed), QStringLiteral("0"));
        // Of a round that was cut short, the last read adds to reads but not to the out-of-limit
        // count, hence the smaller of the two numbers. With 9 rounds and 10 reads, 9 - 5 = 4 are
        // expected. Missing replies are counted at once, so the check for station 42 uses all its
        // reads.
        QCOMPARE(stations[1].byState[int(State::OutOfLimit)].count, std::min(reads7, rounds) - 5);
        QCOMPARE(cell(r, 2, frmRack::ColFailed), QString::number(stations[2].reads - 3));
        QCOMPARE(stations[2].byState[int(State::NoReply)].count, stations[2].reads - 3);
        QCOMPARE(cell(r, 0, frmRack::ColFirstFault), QString());
        QVERIFY(!cell(r, 1, frmRack::ColFirstFault).isEmpty());
        // The value shown is that of the latest read, even one from an unfinished round. After 10
        // reads it is 25.34 + 9 x 0.15 = 26.69.
        QCOMPARE(cell(r, 1, frmRack::ColTemperature), QString::number(25.34 + 0.15 * (reads7 - 1), 'f', 2));
        QCOMPARE(r->tblRack->item(1, 0)->background().color(), racktext::stateColour(State::OutOfLimit));
        // Counts stations that have failed at some time in the run, here 7 and 42.
        QVERIFY(r->lblRackCounts->text().contains(QStringLiteral("曾有故障 2 台")));
        QVERIFY(r->lblRackRound->text().startsWith(QStringLiteral("第 ")));

        // The records: every good read, 7's temperatures rising read by read.
        const zpv::rec::ReadingsRecord &rec = w.recorder->readings();
        int good = 0;
        for (const auto &st : stations)
            good += st.good;
        // The main window's own reading came earlier and is left out. Out-of-limit reads belong in
        // the records, reads without an answer do not.
        QCOMPARE(rec.size() - readingsBefore, std::size_t(good));
        QStringList warmer;
        std::map<int, int> readingsOf;
        for (std::size_t i = readingsBefore; i < rec.size(); ++i) {
            ++readingsOf[rec.table().station(i)];
            // 25.34 is the value without drift, so any other text must come from station 7. Its
            // first read is still undrifted, which is why one reading fewer than its reads is
            // collected.
            if (rec.text(i, 0) != "25.34") {
                QCOMPARE(rec.table().station(i), 7); // each reading with its station
                warmer << QString::fromStdString(std::string(rec.text(i, 0)));
            }
        }
        QCOMPARE(readingsOf, (std::map<int, int>{{1, stations[0].good}, {7, stations[1].good}, {42, 3}}));
        QCOMPARE(warmer.size(), reads7 - 1);
        for (int i = 0; i < warmer.size(); ++i)
            QCOMPARE(warmer[i], QString::number(25.34 + 0.15 * (i + 1), 'f', 2));

        // The log: every request and reply of the run is the rack's, on a
        // line lent as to the search (out of the polling statistics).
        const auto &log = w.recorder->log();
        int requests = 0;
        for (std::size_t i = logBefore; i < log.size(); ++i) {
            QVERIFY(log.at(i).rack);
            QVERIFY(log.at(i).search);
            QVERIFY2(log.at(i).note().rfind("多站巡检：", 0) == 0, log.at(i).note().c_str());
            requests += log.at(i).direction == zpv::rec::Direction::Sent;
        }
        int tries = 0;
        // A read that was answered took one request. With one retry, a silent one took two: nine
        // reads of station 42 with six of them silent make 9 + 6 = 15 requests.
        for (const auto &st : stations)
            tries += st.reads + st.byState[int(State::NoReply)].count; // a silent read took two tries
        // A read under way at the stop may have sent its request and the retry without being
        // counted, so up to two more are allowed.
        QVERIFY2(requests >= tries && requests <= tries + 2, qPrintable(QStringLiteral("%1 %2").arg(requests).arg(tries)));

        // The main window as it was.
        QCOMPARE(windowState(w), before);

        // The recording: a row per station per round, in the hour's file;
        // 7 out of its limit from its sixth read on, 42 silent from its fourth.
        int recorded = 0;
        // The run may cross a full hour and leave two files. entryList sorts by name, and the
        // names carry date and hour, so the rows of each station are still collected in order of
        // time.
        std::map<std::string, QStringList> states;
        std::map<std::string, std::vector<std::string>> times;
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("架A_*.csv")})) {
            QVERIFY2(QRegularExpression(QStringLiteral("^架A_\\d{8}_\\d{2}\\.csv$")).match(name).hasMatch(), qPrintable(name));
            const zpvtest::Table t = zpvtest::readCsvFile(dir.filePath(name));
            QCOMPARE(t[0][1], std::string("站号"));
            for (std::size_t i = 1; i < t.size(); ++i) {
                ++recorded;
                states[t[i][1]] << QString::fromStdString(t[i][2]);
                times[t[i][1]].push_back(t[i][0]);
                if (t[i][1] == "42" && t[i][2] == "无应答")
                    QCOMPARE(t[i][3], std::string()); // no values for a failed read
            }
        }
        // Just the finished rounds are written, so the extra read that a stop may leave in the
        // grid must not appear here.
        QCOMPARE(recorded, 3 * rounds);
        // Builds the states expected for one station over all rounds: the first `good` of them
        // normal, the rest as given. For station 1 the second state is never used, because good
        // equals the number of rounds.
        const auto sequence = [&](int good, const QString &then) {
            QStringList s;
            for (int i = 0; i < rounds; ++i)
                s << (i < good ? QStringLiteral("正常") : then);
            return s;
        };
        QCOMPARE(states["1"], sequence(rounds, QString()));
        QCOMPARE(states["7"], sequence(5, QStringLiteral("超限")));
        QCOMPARE(states["42"], sequence(3, QStringLiteral("无应答")));

        // The report, PDF and CSV.
        QVERIFY(r->cmdRackReport->isEnabled());
        const QString pdf = dir.filePath(QStringLiteral("报告.pdf"));
        // One call writes two files: the PDF under the given name and a CSV beside it with the
        // same base name, which is read further down without another save.
        QVERIFY(r->saveReport(pdf));
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("老化架 A")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("温度值 24.00 ~ 26.00")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("合格： *1 ?/ ?3"))), qPrintable(text));
        QMap<QString, QString> verdicts;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            // Lines of the station table are told apart by their many fields and by the verdict at
            // the end. Other lines that mention a verdict, such as the count of passes, are too
            // short for this.
            if (f.size() >= 14 && (f.last() == QStringLiteral("合格") || f.last() == QStringLiteral("不合格")))
                verdicts[f[0]] = f.last();
        }
        QCOMPARE(verdicts, (QMap<QString, QString>{{"1", "合格"}, {"7", "不合格"}, {"42", "不合格"}}));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("42 +无应答 +%1 ").arg(stations[2].reads - 3))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("7 +超限 +%1 ").arg(stations[1].byState[int(State::OutOfLimit)].count))),
                 qPrintable(text));

        const QString csv = dir.filePath(QStringLiteral("报告.csv"));
        const zpvtest::Table t = zpvtest::readCsvFile(csv);
        std::map<std::string, std::string> verdictOf;
        // The CSV also holds short rows, such as the title. Only the station table is wider than
        // 20 cells, and its verdict is in the last one.
        for (const auto &row : t)
            if (row.size() > 20 && row[0] != "站号")
                verdictOf[row[0]] = row.back();
        QCOMPARE(verdictOf, (std::map<std::string, std::string>{{"1", "合格"}, {"42", "不合格"}, {"7", "不合格"}}));
        // Their first failures at the reads the recording marks: 7's sixth, 42's fourth.
        std::map<std::string, std::vector<std::string>> rowOf;
        for (const auto &row : t)
            if (!row.empty())
                rowOf[row[0]] = row;
        // The header is checked first because the columns below are taken by number. Each count
        // stands just before the time of its first occurrence: 3 and 4 for no reply, 12 and 13 for
        // out of limit.
        QCOMPARE(rowOf["站号"][13], std::string("超限首次"));
        QCOMPARE(rowOf["站号"][4], std::string("无应答首次"));
        // Indexes start at 0, so 5 is the sixth row and 3 the fourth. The comparison is of exact
        // text, so the report and the recording have to use the same stamp for a read, not two
        // readings of the clock.
        QCOMPARE(rowOf["7"][13], times["7"][5]);
        QCOMPARE(rowOf["7"][12], std::to_string(std::min(reads7, rounds) - 5));
        QCOMPARE(rowOf["42"][4], times["42"][3]);
        QCOMPARE(rowOf["1"][3], std::string("0"));
        QCOMPARE(rowOf["1"][12], std::string("0"));
        // A spreadsheet opens it with the same cells.
        const QString back = dir.filePath(QStringLiteral("back.txt"));
        // A successful conversion prints nothing, so the empty string stands for success, and the
        // text that run() gives on failure would show up as the difference.
        QCOMPARE(run(QStringLiteral("ssconvert"), {QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"),
                                                    QStringLiteral("-O"),
                                                    QStringLiteral("separator=; quoting-mode=never eol=unix"), csv, back}),
                 QString());
        QFile f(back);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(f.readAll());
        // The row starts with station, reads and good reads. The leading line break keeps 42 from
        // matching inside another cell.
        QVERIFY2(sheet.contains(QStringLiteral("\n42;%1;3;").arg(stations[2].reads)), qPrintable(sheet));
        QVERIFY2(sheet.contains(QStringLiteral("标题;老化架 A;")), qPrintable(sheet));

        // Pictures for looking at, kept only when the variable names a folder. Results of the
        // saving are not checked, and QFile::copy does not replace a report.pdf that is already
        // there.
        if (!qEnvironmentVariableIsEmpty("ZPV_RACK_SHOT")) {
            r->grab().save(qEnvironmentVariable("ZPV_RACK_SHOT") + QStringLiteral("/rack.png"));
            QFile::copy(pdf, qEnvironmentVariable("ZPV_RACK_SHOT") + QStringLiteral("/report.pdf"));
        }
    }

    // Polling goes on after a run, and the line is the main window's again.
    void pollingResumes()
    {
        Rig rig({"--steady", "--stations", "1,2"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.txtTimerSet->setText(QStringLiteral("200"));
        w.cmdOneM->click();
        QVERIFY(w.Timer2->isActive());
        frmRack *r = openRack(w);
        r->txtRackStations->setText(QStringLiteral("1-2"));
        r->txtRackPeriod->setText(QStringLiteral("20"));
        r->cmdRackStart->click();
        // Checked right after the click: polling must be off before the rack's first request, or
        // both would talk on the same line.
        QVERIFY(!w.Timer2->isActive());
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 3; }, kHangMs));
        r->close(); // closing stops it
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QVERIFY(w.Timer2->isActive());
        QVERIFY(w.Frame3->isEnabled());
        QVERIFY(w.cmdCom->isEnabled());
        // Read after the run has ended, so only a poll sent since then can raise it.
        const int count = w.lblCounter->text().toInt();
        QVERIFY(QTest::qWaitFor([&] { return w.lblCounter->text().toInt() > count; }, kHangMs));
    }

    // While a run holds the line the records' statistics of the polling
    // run say so, and name the rack run, not the search.
    void statisticsNameTheRack()
    {
        Rig rig({"--steady", "--stations", "1,2"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.txtTimerSet->setText(QStringLiteral("200"));
        w.cmdOneM->click();
        // The polling statistics need at least one request of their own before the run begins, as
        // the text checked below speaks of the figures from before the pause.
        QVERIFY(QTest::qWaitFor([&] { return w.recorder->stats().summary().requests >= 1; }, kHangMs));
        w.cmdRecords->click();
        frmRack *r = openRack(w);
        r->txtRackStations->setText(QStringLiteral("1-2"));
        r->txtRackPeriod->setText(QStringLiteral("20"));
        r->cmdRackStart->click();
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 1; }, kHangMs));
        QVERIFY(w.recorder->stats().summary().pausedAt);
        // The label is refreshed at each attempt, since it need not follow by itself. The extra
        // parentheses keep the comma between refresh and check from splitting the macro's
        // arguments.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (w.records->refresh(), w.records->lblStats->text().contains(QStringLiteral("起因多站巡检暂停，以下为暂停前的统计"))),
            qPrintable(w.records->lblStats->text()), kHangMs);
        r->close();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QVERIFY(QTest::qWaitFor([&] { return !w.recorder->stats().summary().pausedAt; }, kHangMs));
        // Once the pause is over, the text must go back to a polling run in progress, without
        // naming the rack.
        QTRY_VERIFY2_WITH_TIMEOUT((w.records->refresh(), w.records->lblStats->text().startsWith(QStringLiteral("循环进行中"))),
                                  qPrintable(w.records->lblStats->text()), kHangMs);
    }

    // The main window's last request may still be answered when a run
    // starts: its late reply (another station's) is let go by before the
    // first request, never taken for the first station's.
    void lateReplyBeforeTheFirstRequest()
    {
        // The simulator answers 150 ms late. The single read asks station 2 and the run for
        // station 1 starts straight after, so the answer of station 2 arrives when the line
        // already belongs to the rack. The time-out of 1000 ms leaves ample room for that delay.
        Rig rig({"--steady", "--stations", "1,2", "--delay", "150"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.txtStationID->setText(QStringLiteral("2"));
        frmRack *r = openRack(w);
        r->txtRackStations->setText(QStringLiteral("1"));
        r->txtRackTimeout->setText(QStringLiteral("1000"));
        // Without retries a wrongly matched reply cannot be made good by a second try. It would
        // remain in the counts checked at the end.
        r->txtRackRetries->setText(QStringLiteral("0"));
        w.comDoOnce->click();
        QVERIFY(runRounds(r, 1));
        const zpv::rack::Station &st = r->runner().run().stations()[0];
        QCOMPARE(st.byState[int(State::BadReply)].count, 0);
        QCOMPARE(st.good, st.reads);
    }

    // Lost between two rounds of a long period, the device stops the run
    // at once, not when the next round would send.
    void deviceLostBetweenRounds()
    {
        Rig rig({"--steady", "--stations", "1"});
        QVERIFY(rig.sim.ok());
        frmRack *r = openRack(*rig.w);
        r->txtRackStations->setText(QStringLiteral("1"));
        // Ten minutes to the next round, so within the waiting time only the loss itself can end
        // the run.
        r->txtRackPeriod->setText(QStringLiteral("600000"));
        MessageCatcher messages;
        r->cmdRackStart->click();
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 1; }, kHangMs));
        rig.sim.stop();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QVERIFY(r->runner().deviceLost());
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{racktext::kDeviceLost});
        // The finished round still counts, and the loss neither adds a round nor takes one away.
        QCOMPARE(r->runner().run().roundsDone(), 1);
    }

    // Stopped from the handler of a read that ends the round, the run ends
    // there: that round is not reported done and no next one is planned.
    void stoppedFromAReadEndsThere()
    {
        Rig rig({"--steady", "--stations", "1"});
        QVERIFY(rig.sim.ok());
        frmRack *r = openRack(*rig.w);
        r->txtRackStations->setText(QStringLiteral("1"));
        r->txtRackPeriod->setText(QStringLiteral("10"));
        RackRunner &runner = *r->findChild<RackRunner *>();
        // There is one station, so its read is also the last of the round. The stop comes while
        // readDone is still being emitted, and the runner must notice it on return, before it
        // would report the round or plan the next one.
        QObject::connect(&runner, &RackRunner::readDone, &runner, [&runner] { runner.stop(); });
        QSignalSpy rounds(&runner, &RackRunner::roundDone);
        r->cmdRackStart->click();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QCOMPARE(runner.run().stations()[0].reads, 1);
        QCOMPARE(rounds.count(), 0);
    }

    // A run on a closed port opens it for the run and closes it after,
    // the main window as it was.
    void closedPortStaysClosed()
    {
        Rig rig({"--steady", "--stations", "1,2"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.Command1->click();
        QVERIFY(!w.MSComm1->PortOpen());
        // Taken with the port already closed, so the comparison at the end requires it to be
        // closed again and the lamp to be unchanged.
        const QStringList before = windowState(w);
        frmRack *r = openRack(w);
        r->txtRackStations->setText(QStringLiteral("1,2"));
        r->txtRackPeriod->setText(QStringLiteral("20"));
        r->txtRackTimeout->setText(QStringLiteral("300"));
        r->cmdRackStart->click();
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 2; }, kHangMs));
        // The last station is used because its read completes the round. Station 1 may already
        // have been read again for the next round, which would put its count one ahead.
        QCOMPARE(r->runner().run().stations()[1].good, r->runner().run().roundsDone());
        r->cmdRackStop->click();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(windowState(w), before);
    }

    void deviceLostStopsAndReportCovers()
    {
        Rig rig({"--steady", "--stations", "3,4"});
        QVERIFY(rig.sim.ok());
        frmRack *r = openRack(*rig.w);
        r->txtRackStations->setText(QStringLiteral("3,4"));
        r->txtRackPeriod->setText(QStringLiteral("20"));
        r->txtRackTimeout->setText(QStringLiteral("300"));
        MessageCatcher messages;
        r->cmdRackStart->click();
        QVERIFY(QTest::qWaitFor([&] { return r->runner().run().roundsDone() >= 2; }, kHangMs));
        rig.sim.stop();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        // The message may appear after running() has turned false, so it gets a wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{racktext::kDeviceLost});
        QCOMPARE(messages.messages[0].informativeText, racktext::kDeviceLostDetail);
        QVERIFY(r->runner().deviceLost());
        QVERIFY(rig.w->Frame3->isEnabled());
        QVERIFY(r->cmdRackStart->isEnabled());
        QTemporaryDir dir;
        // The report is built from the run's data and not from the line, so it must still be
        // possible with the device gone.
        QVERIFY(r->saveReport(dir.filePath(QStringLiteral("r.pdf"))));
        const QString text = run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("r.pdf")), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("设备已断开")), qPrintable(text));
        const zpvtest::Table t = zpvtest::readCsvFile(dir.filePath(QStringLiteral("r.csv")));
        bool covered = false;
        // Cell 2 holds the good reads. The station is compared first, so stoi is not given the
        // words of a header row, on which it would throw.
        for (const auto &row : t)
            covered |= row.size() > 2 && row[0] == "3" && std::stoi(row[2]) >= 2;
        QVERIFY(covered);

        // A report that cannot be put in its place says so and leaves
        // neither a piece of itself nor its temporary file behind.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("busy.pdf")));
        messages.clear();
        QVERIFY(!r->saveReport(dir.filePath(QStringLiteral("busy.pdf"))));
        QCOMPARE(messages.texts(), QStringList{racktext::kReportFailed});
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("busy.pdf"))).isDir());
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // noticed. A busy.csv without its PDF would also fail this.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("r.csv"), QStringLiteral("r.pdf")}));
        messages.clear();
        QVERIFY(!r->saveReport(dir.filePath(QStringLiteral("no/such/folder/r.pdf"))));
        QCOMPARE(messages.texts(), QStringList{racktext::kReportFailed});
    }

    // A long run's recording starts a new file each hour or day, by the
    // time its rounds end (a clock that runs minutes a reading).
    void recordingSplits_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("stepMinutes");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("stampFrom"); // the part of a row's time the name carries
        QTest::addColumn<int>("stampLength");
        // The first 13 characters of a stamp such as 2026-01-01 07 reach to the hour, the first 10
        // to the day.
        QTest::newRow("hourly") << 1 << 5 << "^架B_(\\d{8})_(\\d{2})\\.csv$" << 0 << 13;
        QTest::newRow("daily") << 2 << 180 << "^架B_(\\d{8})\\.csv$" << 0 << 10;
    }
    void recordingSplits()
    {
        QFETCH(int, split);
        QFETCH(int, stepMinutes);
        QFETCH(QString, pattern);
        QFETCH(int, stampFrom);
        QFETCH(int, stampLength);
        Rig rig({"--steady", "--stations", "1,2"});
        QVERIFY(rig.sim.ok());
        QTemporaryDir dir;
        frmRack *r = openRack(*rig.w);
        auto *runner = r->findChild<RackRunner *>();
        QVERIFY(runner);
        g_fakeNow = 1767225000000; // 2026-12-31 23:50 UTC
        g_fakeStep = qint64(stepMinutes) * 60000;
        // The clock keeps its time in file variables, which must be set anew for each data row
        // because they keep their values between rows. Many hours pass this way in a short run,
        // and the number of clock calls decides how far it gets.
        runner->setClock([]() -> zpv::rack::TimeMs { return g_fakeNow += g_fakeStep; });
        r->txtRackStations->setText(QStringLiteral("1,2"));
        r->txtRackPeriod->setText(QStringLiteral("20"));
        r->txtRackRecord->setText(dir.filePath(QStringLiteral("架B")));
        r->cboRackSplit->setCurrentIndex(split);
        QVERIFY(runRounds(r, 8));
        const int rounds = r->runner().run().roundsDone();
        const QStringList names = QDir(dir.path()).entryList({QStringLiteral("架B*.csv")}, QDir::Files, QDir::Name);
        QVERIFY2(names.size() >= 3, qPrintable(names.join(QLatin1Char(' '))));
        int rows = 0;
        for (const QString &name : names) {
            const auto m = QRegularExpression(pattern).match(name);
            QVERIFY2(m.hasMatch(), qPrintable(name));
            const zpvtest::Table t = zpvtest::readCsvFile(dir.filePath(name));
            QCOMPARE(t[0][1], std::string("站号")); // a header in each file, once
            // A header and one round of two stations. A round must not be divided between two
            // files.
            QVERIFY(t.size() >= 3);
            for (std::size_t i = 1; i < t.size(); ++i)
                QVERIFY(t[i][1] != "站号");
            rows += int(t.size()) - 1;
            // The round's last reading is in the file its time names.
            QString stamp = QString::fromStdString(t.back()[0]).mid(stampFrom, stampLength);
            // Brings the stamp into the form of the file name: 2026-01-01 07 becomes 20260101_07,
            // and a day alone becomes 20260101. The last row is used because the end of a round
            // decides its file.
            stamp.remove(QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
            QCOMPARE(stamp, m.captured(1) + (m.lastCapturedIndex() > 1 ? QLatin1Char('_') + m.captured(2) : QString()));
        }
        // Added up over all files and without their headers, so a row lost or written twice at a
        // change of file would show.
        QCOMPARE(rows, 2 * rounds);
    }

    void settingsKept()
    {
        mapPortNowhere(1);
        {
            // The inner block ends the first window and its simulator before the second window is
            // made. What the second one shows must then come from the stored settings.
            Rig rig({"--steady", "--stations", "5"});
            QVERIFY(rig.sim.ok());
            frmRack *r = openRack(*rig.w);
            r->txtRackStations->setText(QStringLiteral("5"));
            r->txtRackPeriod->setText(QStringLiteral("30"));
            r->txtRackTimeout->setText(QStringLiteral("90"));
            r->txtRackRetries->setText(QStringLiteral("2"));
            r->txtRackTitle->setText(QStringLiteral("夜班"));
            r->cboRackLimit[1]->setCurrentIndex(2);
            r->tblRackLimits->item(1, frmRack::LimLow)->setText(QStringLiteral("-1.5"));
            r->tblRackLimits->item(1, frmRack::LimHigh)->setText(QStringLiteral("1.5"));
            QVERIFY(runRounds(r, 1));
            // Index 2 in the list is a limit around the median. The plan is checked as well as the
            // fields, so the run is known to have used these values.
            QCOMPARE(r->runner().run().plan().limits[1].kind, zpv::rack::Limit::Median);
            QCOMPARE(r->runner().run().plan().timeoutMs, 90);
            QCOMPARE(r->runner().run().plan().retries, 2);
        }
        frmMain w(testPortLookup());
        frmRack *r = openRack(w);
        QCOMPARE(r->txtRackStations->text(), QStringLiteral("5"));
        QCOMPARE(r->txtRackPeriod->text(), QStringLiteral("30"));
        QCOMPARE(r->txtRackTimeout->text(), QStringLiteral("90"));
        QCOMPARE(r->txtRackRetries->text(), QStringLiteral("2"));
        QCOMPARE(r->txtRackTitle->text(), QStringLiteral("夜班"));
        QCOMPARE(r->cboRackLimit[1]->currentIndex(), 2);
        QCOMPARE(r->tblRackLimits->item(1, frmRack::LimLow)->text(), QStringLiteral("-1.5"));
        // The limit that was never set must come back unset.
        QCOMPARE(r->cboRackLimit[0]->currentIndex(), 0);
    }

    // The search's results go to the rack window: the selected, or all.
    void searchHandsStationsOver()
    {
        Rig rig({"--steady", "--stations", "1,7,42"});
        QVERIFY(rig.sim.ok());
        rig.w->cmdFind->click();
        frmFind *f = rig.w->findChild<frmFind *>(QStringLiteral("frmFind"));
        QVERIFY(f);
        QCOMPARE(f->cmdFindRack->text(), QStringLiteral("巡检所选"));
        f->txtFindFrom->setText(QStringLiteral("1"));
        f->txtFindTo->setText(QStringLiteral("45"));
        // The loop also unticks the other rates. With one rate and no retries, each of the 45
        // addresses is asked only once.
        for (std::size_t i = 0; i < f->chkFindRate.size(); ++i)
            f->chkFindRate[i]->setChecked(f->chkFindRate[i]->text() == QStringLiteral("9600"));
        f->txtFindRetries->setText(QStringLiteral("0"));
        f->cmdFindScan->click();
        QVERIFY(QTest::qWaitFor([&] { return !f->searching(); }, 60000));
        QCOMPARE(f->tblFind->rowCount(), 3);
        // With nothing selected, all stations found are handed over. A selection left by the
        // search would narrow the list, so it is cleared first.
        f->tblFind->clearSelection();
        f->cmdFindRack->click();
        frmRack *r = rig.w->findChild<frmRack *>(QStringLiteral("frmRack"));
        QVERIFY(r);
        QVERIFY(r->isVisible());
        QCOMPARE(r->txtRackStations->text(), QStringLiteral("1, 7, 42"));
        f->tblFind->clearSelection();
        // Rows count from 0, so this is station 42. The new list replaces the one in the rack
        // window and is not added to it.
        f->tblFind->selectRow(2);
        f->cmdFindRack->click();
        QCOMPARE(r->txtRackStations->text(), QStringLiteral("42"));
    }

    // The search and the rack never hold the line both.
    void oneHoldAtATime()
    {
        Rig rig({"--steady", "--stations", "1,2"});
        QVERIFY(rig.sim.ok());
        frmRack *r = openRack(*rig.w);
        r->txtRackStations->setText(QStringLiteral("1,2"));
        r->cmdRackStart->click();
        // The line is taken within the click itself, so the search can be tried at once without
        // waiting for a first read.
        QVERIFY(r->running());
        rig.w->cmdFind->click();
        frmFind *f = rig.w->findChild<frmFind *>(QStringLiteral("frmFind"));
        MessageCatcher messages;
        f->cmdFindQuick->click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("多站巡检正在使用串口，请先停止巡检")});
        QVERIFY(!f->searching());
        r->cmdRackStop->click();
        QVERIFY(QTest::qWaitFor([&] { return !r->running(); }, kHangMs));
        f->txtFindRetries->setText(QStringLiteral("0"));
        f->cmdFindQuick->click();
        QVERIFY(f->searching());
        // Drops the earlier refusal, so the next comparison sees only the message of the rack.
        messages.clear();
        r->cmdRackStart->click();
        QCOMPARE(messages.texts(), QStringList{racktext::kLineHeld});
        QVERIFY(!r->running());
        // Lets the search finish and give the line back before the window and the simulator are
        // destroyed.
        QVERIFY(QTest::qWaitFor([&] { return !f->searching(); }, kHangMs));
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included after the class
// because a Q_OBJECT class defined in a source file has its meta-object code compiled there.
QTEST_MAIN(TestRackWindow)
#include "test_rack_window.moc"
