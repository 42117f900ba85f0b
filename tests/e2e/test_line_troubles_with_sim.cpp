// What the records tell when the line is in trouble, against the simulator's
// fault options: late replies timed right, corrupt readings marked and kept
// out of the chart, statistics that end with the run, noise that is no
// exception, the fault rows a technician filters for, a period warning from
// what was measured, and tables that follow their newest row.
#include "support/message_catcher.h"
#include "support/sim_on_com1.h"
#include "support/waits.h"
#include "frm_main.h"
#include "frm_records.h"
#include "trend_chart.h"
#include "readings_model.h"
#include "records_recorder.h"
#include "table_follower.h"
#include "traffic_log_model.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace zpv::rec;

namespace {

void startPolling(frmMain &w, int periodMs)
{
    w.txtTimerSet->setText(QString::number(periodMs));
    w.cmdOneM->click();
}

// The notes of the log's received rows.
QStringList receivedNotes(const TrafficLog &log)
{
    QStringList out;
    for (const TrafficEntry &e : log.rows())
        if (e.direction == Direction::Received)
            out << QString::fromStdString(e.note());
    return out;
}

} // namespace

class LineTroublesTest : public QObject {
    Q_OBJECT
private slots:
    // Polling at 1000 ms with replies 1500 ms late: each reply is timed from
    // the oldest request waiting, 1.5 s, and marked as not told apart.
    void lateRepliesAreTimedFromTheOldestRequest()
    {
        SimOnCom1 sim({"--steady", "--delay", "1500"});
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w;
        startPolling(w, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().replies >= 3, 20000);
        w.cmdStopOnce->click();
        const auto s = w.recorder->stats().summary();
        QVERIFY(s.replyMedianMs);
        // The simulator answers in turn, so later replies wait longer still.
        QVERIFY2(*s.replyMedianMs > 1450, qPrintable(QString::number(*s.replyMedianMs)));
        QVERIFY(s.uncertain >= 2);
        const QStringList notes = receivedNotes(w.recorder->log());
        QVERIFY(notes.size() >= 3);
        for (const QString &note : notes.mid(1)) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("应答 (\\d+\\.\\d) ms")).match(note);
            QVERIFY2(m.hasMatch(), qPrintable(note));
            QVERIFY2(m.captured(1).toDouble() > 1450, qPrintable(note));
            QVERIFY2(note.contains(QStringLiteral("迟到或不确定")), qPrintable(note));
        }
    }

    // Readings from a corrupt frame carry its verdict, in the table too, and
    // stay out of the chart's lines.
    void corruptReadingsAreMarked_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("verdict"); // empty: anything but 正常
        QTest::newRow("--bad-crc") << QStringList{"--steady", "--bad-crc"} << QStringLiteral("CRC 错误");
        QTest::newRow("--noise 5") << QStringList{"--steady", "--noise", "5"} << QString();
        QTest::newRow("clean") << QStringList{"--steady"} << QStringLiteral("正常");
    }
    void corruptReadingsAreMarked()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, verdict);
        SimOnCom1 sim(simArgs);
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w;
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->tabRecords->setCurrentIndex(2);
        startPolling(w, 60);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->readings().size() >= 4, kHangMs);
        w.cmdStopOnce->click();
        const ReadingsRecord &rec = w.recorder->readings();
        for (std::size_t i = 0; i < rec.size(); ++i) {
            const QString v = QString::fromUtf8(zpv::verdictText(rec.verdict(i)));
            if (verdict.isEmpty())
                QVERIFY2(v != QStringLiteral("正常"), qPrintable(v));
            else
                QCOMPARE(v, verdict);
        }
        const bool good = verdict == QStringLiteral("正常");
        // The chart draws the good readings only, and says when there are none.
        r->tabRecords->setCurrentIndex(0);
        r->plotTrend->refresh(rec);
        const QCPGraph *drawn = r->plotTrend->temperatureGraph();
        QCOMPARE(drawn ? std::size_t(drawn->dataCount()) : std::size_t(0), good ? rec.size() : std::size_t(0));
        QCOMPARE(r->plotTrend->showsEmpty(), !good);
        if (!good)
            QCOMPARE(r->plotTrend->emptyText(), QStringLiteral("只有故障读数：曲线不画故障帧的数值"));
        r->tabRecords->setCurrentIndex(2);
        // With noise the exception bit turns up in random bytes: never an exception reply.
        QCOMPARE(w.recorder->stats().summary().exceptions, std::uint64_t(0));
        QAbstractItemModel *m = r->tblReadings->model();
        QTRY_VERIFY_WITH_TIMEOUT(std::size_t(m->rowCount()) == rec.size(), kHangMs);
        const QModelIndex status = m->index(m->rowCount() - 1, ReadingsModel::kStatusColumn);
        QCOMPARE(status.data().toString(), QString::fromUtf8(zpv::verdictText(rec.verdict(rec.size() - 1))));
        QCOMPARE(status.data(Qt::ForegroundRole).isValid(), !good);
    }

    // After 停止 the run's figures stand: single reads add nothing to them,
    // and the figures say when the run ended.
    void statisticsEndWithTheRun()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w;
        w.cmdRecords->click();
        frmRecords *r = w.records;
        startPolling(w, 100);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().replies >= 5, kHangMs);
        w.cmdStopOnce->click();
        QTest::qWait(300);
        const auto before = w.recorder->stats().summary();
        QVERIFY(before.endedAt);
        for (int i = 0; i < 3; ++i) {
            const std::size_t rows = w.recorder->readings().size();
            w.comDoOnce->click();
            QTRY_VERIFY_WITH_TIMEOUT(w.recorder->readings().size() > rows, kHangMs);
        }
        const auto after = w.recorder->stats().summary();
        QCOMPARE(after.requests, before.requests);
        QCOMPARE(after.replies, before.replies);
        QCOMPARE(after.periodMaxMs, before.periodMaxMs);
        r->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(r->lblStats->text().startsWith(QStringLiteral("循环已于 ")), kHangMs);
    }

    // The rows a technician filters for: requests nobody answers, the port
    // lost, and a read the counters held back.
    void faultRowsInTheFilter()
    {
        SimOnCom1 sim(QStringList{"--steady", "--address", "7"});
        QVERIFY(sim.ok());
        MessageCatcher catcher(50);
        frmMain w;
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->tabRecords->setCurrentIndex(1);
        r->cboLogFilter->setCurrentIndex(TrafficLogModel::FaultsOnly);
        // The written rule: a receive count above the request count sends nothing.
        w.session->setCounts(w.session->requestCount(), 10);
        w.comDoOnce->click();
        w.session->setCounts(1, 1);
        startPolling(w, 1000); // station 1 asked, station 7 on the line: no reply
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().missing >= 1, kHangMs);
        QVERIFY(receivedNotes(w.recorder->log()).isEmpty());
        const auto noteRows = [&] {
            r->refresh();
            QStringList notes;
            for (int i = 0; i < r->logModel()->rowCount(); ++i)
                notes << r->logModel()->index(i, TrafficLogModel::Note).data().toString();
            return notes;
        };
        QTRY_VERIFY_WITH_TIMEOUT(noteRows().filter(QStringLiteral("无应答")).size() >= 1, 12000);
        QCOMPARE(noteRows().first(), QStringLiteral("读取未发送：接收计数大于请求计数"));
        sim.stop(); // the adapter is pulled
        QTRY_VERIFY_WITH_TIMEOUT(noteRows().filter(QRegularExpression(QStringLiteral("^串口已断开："))).size() == 1,
                                 kHangMs);
        w.cmdStopOnce->click();
        for (int i = 0; i < r->logModel()->rowCount(); ++i)
            QCOMPARE(r->logModel()->index(i, TrafficLogModel::Direction).data().toString(), QStringLiteral("事件"));
    }

    // A controller that takes its time makes 50 ms too short at 9600 baud,
    // though the bytes alone would fit (47.9 ms): the warning weighs what was
    // measured.
    void warningWeighsTheMeasuredReply()
    {
        SimOnCom1 sim({"--steady", "--pace", "--delay", "10"});
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w;
        w.cmdRecords->click();
        frmRecords *r = w.records;
        startPolling(w, 50);
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->stats().summary().replies >= 3, kHangMs);
        r->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(r->lblLineWarning->isVisible(), kHangMs);
        QVERIFY2(r->lblLineWarning->text().contains(QStringLiteral("实测应答时间")), qPrintable(r->lblLineWarning->text()));
        w.cmdStopOnce->click();
    }

    // Polling at 50 ms with the log open, then 4800 baud: the warning takes
    // room from the table, which still shows the newest row; scrolled away
    // it stays put, and scrolled back to the end it follows again.
    void logFollowsNewRows()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w;
        w.cmdRecords->click();
        frmRecords *r = w.records;
        r->resize(900, 600);
        r->tabRecords->setCurrentIndex(1);
        startPolling(w, 50);
        QScrollBar *bar = r->tblLog->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 20, kHangMs);
        const int i = w.Combo2->findText(QStringLiteral("4800"));
        w.Combo2->setCurrentIndex(i);
        emit w.Combo2->activated(i);
        QTRY_VERIFY_WITH_TIMEOUT(r->lblLineWarning->isVisible(), kHangMs);
        const auto atNewest = [&] {
            const QModelIndex last = r->logModel()->index(r->logModel()->rowCount() - 1, 0);
            return r->tblLog->viewport()->rect().intersects(r->tblLog->visualRect(last));
        };
        const std::uint64_t rows = w.recorder->log().added();
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->log().added() > rows + 20 && atNewest(), kHangMs);
        QVERIFY(r->logFollower()->following());

        bar->triggerAction(QAbstractSlider::SliderToMinimum); // the operator scrolls up
        QVERIFY(!r->logFollower()->following());
        const std::uint64_t held = w.recorder->log().added();
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->log().added() > held + 10, kHangMs);
        r->refresh();
        QCOMPARE(bar->value(), 0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum); // and back to the end
        QVERIFY(r->logFollower()->following());
        const std::uint64_t again = w.recorder->log().added();
        QTRY_VERIFY_WITH_TIMEOUT(w.recorder->log().added() > again + 10 && atNewest(), kHangMs);
        w.cmdStopOnce->click();

        // The readings tab opens at its newest row.
        r->tabRecords->setCurrentIndex(2);
        QScrollBar *readings = r->tblReadings->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(readings->maximum() > 0 && readings->value() == readings->maximum(), kHangMs);
    }
};

QTEST_MAIN(LineTroublesTest)
#include "test_line_troubles_with_sim.moc"
