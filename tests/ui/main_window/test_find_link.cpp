// The search window as the main window opens it, on the main window's line,
// against the simulated controller: the button, a declined collision offer,
// cancel, a reply in pieces in the records, a lost device, a port that does
// not open, "使用" and the next single read, and the main window's state and
// records around a search.
#include "records/traffic_log.h"
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/port_holders.h"
#include "support/pty_pair.h"
#include "support/test_ports.h"
#include "support/sim_on_com1.h"
#include "support/find_window_helpers.h"
#include "support/waits.h"
#include "find_texts.h"
#include "frm_find.h"
#include "search_runner.h"
#include "frm_main.h"
#include "frm_records.h"
#include "records_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

frmFind *openFind(frmMain &w)
{
    w.cmdFind->click();
    return w.findChild<frmFind *>(QStringLiteral("frmFind"));
}

// What a search must leave as it found it in the main window.
QStringList windowState(frmMain &w)
{
    QStringList s;
    s << w.lblCounter->text() << w.lblErrCounter->text() << QString::number(w.state.RecvCount)
      << w.txtState->toPlainText() << w.txtCommand->toPlainText() << w.frontLamp()->objectName()
      << QString::number(w.MSComm1->PortOpen()) << w.MSComm1->Settings() << w.Combo2->currentText()
      << w.txtStationID->text() << w.txtSetID[0]->text() << QString::number(w.MSComm1->RThreshold())
      << QString::number(w.state.CommReady) << QString::number(w.Combo1->isEnabled())
      << QString::number(w.Frame3->isEnabled());
    for (QLineEdit *e : w.txtValue)
        s << e->text();
    return s;
}

// A simulated controller line as COM1, with the main window on it.
struct Rig {
    explicit Rig(const QStringList &simArgs) : sim(simArgs)
    {
        w = std::make_unique<frmMain>();
        w->show();
    }
    SimOnCom1 sim;
    std::unique_ptr<frmMain> w;
};

} // namespace

class TestFindLink : public QObject {
    Q_OBJECT
private slots:
    void buttonOpensAndRaisesOneWindow()
    {
        qputenv("ZPV4120_COM1", "/nonexistent");
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(w.cmdFind);
        QCOMPARE(w.cmdFind->parentWidget(), static_cast<QWidget *>(w.Frame5));
        QCOMPARE(w.cmdFind->text(), QStringLiteral("查找设备"));
        QCOMPARE(w.cmdFind->geometry(), QRect(8, 473, 70, 25)); // 120, 7095, 1050 x 375 twips
        frmFind *f = openFind(w);
        QVERIFY(f);
        QVERIFY(f->isVisible());
        const QList<QPair<QPushButton *, QString>> buttons = {{f->cmdFindQuick, QStringLiteral("快速查找")},
                                                               {f->cmdFindScan, QStringLiteral("全部扫描")},
                                                               {f->cmdFindStop, QStringLiteral("停止")},
                                                               {f->cmdFindUse, QStringLiteral("使用")}};
        for (const auto &[button, text] : buttons) {
            QCOMPARE(button->text(), text);
            QCOMPARE(f->findChild<QPushButton *>(QStringLiteral("cmdFind") + button->objectName().mid(7)), button);
        }
        QVERIFY(f->cmdFindQuick->isDefault());
        QVERIFY(!f->cmdFindStop->isEnabled());
        f->close();
        QVERIFY(!f->isVisible());
        QCOMPARE(openFind(w), f); // the same window again
        QVERIFY(f->isVisible());
        QCOMPARE(w.findChildren<frmFind *>().size(), 1);
    }

    void collisionOfferDeclined()
    {
        Rig rig({"--steady", "--match-speed", "--stations", "2,5"});
        QVERIFY(rig.sim.ok());
        OfferAnswer offer(false);
        frmFind *f = openFind(*rig.w);
        const QStringList before = windowState(*rig.w);
        f->cmdFindQuick->click();
        QVERIFY(QTest::qWaitFor([&] { return !offer.texts.isEmpty(); }, kHangMs));
        QTest::qWait(50);
        QVERIFY(!f->searching());
        QCOMPARE(rowsOf(f), QString());
        QCOMPARE(windowState(*rig.w), before);
    }

    void stopEndsTheScanWithinATry()
    {
        Rig rig({"--steady", "--match-speed", "--address", "200"});
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        frmFind *f = openFind(*rig.w);
        const QStringList before = windowState(*rig.w);
        f->cmdFindScan->click();
        QVERIFY(QTest::qWaitFor([&] { return f->runner().search().triesDone() >= 5; }, kHangMs));
        int sentAfterStop = 0;
        connect(rig.w->MSComm1, &CommControl::bytesSent, f, [&] { ++sentAfterStop; });
        const int tries = f->runner().search().triesDone();
        f->cmdFindStop->click();
        // The try in hand is dropped at once: it is not judged, nothing more goes out.
        QVERIFY(waitIdle(f));
        QTest::qWait(200);
        QCOMPARE(f->runner().search().triesDone(), tries);
        QCOMPARE(sentAfterStop, 0);
        QVERIFY(f->runner().stopped());
        QVERIFY(f->lblFindNote->text().startsWith(QStringLiteral("已停止")));
        // The bar and the text show how far it got of what was planned.
        QCOMPARE(f->barFind->value(), tries);
        QVERIFY(f->barFind->maximum() > tries);
        QCOMPARE(f->lblFindProgress->text(), QStringLiteral("已试 %1 / %2 次，找到 0 台，已停止").arg(tries).arg(f->barFind->maximum()));
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(windowState(*rig.w), before);
    }

    // A reply that reaches the tool in pieces, as from a USB adapter, is one
    // record, whole and paired with its request, not one faulty row per piece.
    void splitReplyIsOneRecord_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("replies");
        QTest::newRow("quick find: address read and confirming read at five rates") << true << 10;
        QTest::newRow("full scan of 4 to 6 at 9600") << false << 1;
    }
    void splitReplyIsOneRecord()
    {
        QFETCH(bool, quick);
        QFETCH(int, replies);
        Rig rig({"--steady", "--address", "5", "--split", "2", "--split-gap", "10"});
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        const std::size_t logBefore = rig.w->recorder->log().size();
        frmFind *f = openFind(*rig.w);
        f->txtFindFrom->setText(QStringLiteral("4"));
        f->txtFindTo->setText(QStringLiteral("6"));
        for (std::size_t i = 0; i < f->chkFindRate.size(); ++i)
            f->chkFindRate[i]->setChecked(i == 2);
        (quick ? f->cmdFindQuick : f->cmdFindScan)->click();
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f).split(QLatin1Char(',')).first(), QStringLiteral("5@9600"));
        QTest::qWait(300); // the last reply's row is written after a quiet spell
        QStringList received;
        const auto &log = rig.w->recorder->log();
        for (std::size_t i = logBefore; i < log.size(); ++i)
            if (log.at(i).direction == zpv::rec::Direction::Received)
                received << QString::fromStdString(log.at(i).hexText())
                                + (log.at(i).fault || !log.at(i).hasRequest ? QStringLiteral(" !") : QString());
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(received.size(), replies);
        QCOMPARE(received.filter(QStringLiteral(" !")), QStringList());
    }

    void deviceLostStopsAndSaysSo()
    {
        Rig rig({"--steady", "--address", "200"});
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        frmFind *f = openFind(*rig.w);
        f->cmdFindScan->click();
        QVERIFY(QTest::qWaitFor([&] { return f->runner().search().triesDone() >= 3; }, kHangMs));
        rig.sim.stop();
        QVERIFY(waitIdle(f));
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{findtext::kDeviceLost});
        QVERIFY(f->runner().deviceLost());
        QVERIFY(!rig.w->MSComm1->PortOpen());
        QCOMPARE(rig.w->frontLamp(), rig.w->imgNotConnected); // the main window shows the loss too
        QVERIFY(rig.w->Frame3->isEnabled()); // the main window is the operator's again
        QVERIFY(f->cmdFindQuick->isEnabled());
    }

    void portFaultGivesTheReason_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << false << "找不到设备";
        QTest::newRow("held by another program") << true << "正被其他程序占用";
    }
    void portFaultGivesTheReason()
    {
        QFETCH(bool, held);
        QFETCH(QString, reason);
        PtyPair line;
        QVERIFY(line.ok());
        QProcess holder;
        if (held) {
            line.mapPort(1);
            if (!startHolder(holder, line.path()))
                QSKIP("flock(1) or sleep(1) is not installed");
            QVERIFY(QTest::qWaitFor([&] { return holderReady(holder, line.path()); }, kHangMs));
        } else {
            qputenv("ZPV4120_COM1", "/nonexistent/ttyZPV");
        }
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(!w.MSComm1->PortOpen());
        MessageCatcher messages;
        frmFind *f = openFind(w);
        f->cmdFindQuick->click();
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{findtext::kOpenFailed});
        QVERIFY2(messages.messages[0].informativeText.contains(reason), qPrintable(messages.messages[0].informativeText));
        QVERIFY(!f->searching());
        QVERIFY(w.Frame3->isEnabled());
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("9600,N,8,1"));
        holder.kill();
        holder.waitForFinished();
    }

    void useMakesTheNextReadReachTheController()
    {
        Rig rig({"--steady", "--match-speed", "--address", "7", "--baud", "19200"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        frmFind *f = openFind(w);
        f->cmdFindQuick->click();
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("7@19200"));
        QCOMPARE(w.Combo2->currentText(), QStringLiteral("9600")); // the search left it
        f->tblFind->selectRow(0);
        QVERIFY(f->cmdFindUse->isEnabled());
        f->cmdFindUse->click();
        QCOMPARE(w.Combo2->currentText(), QStringLiteral("19200"));
        QCOMPARE(w.state.CommRate, 19200);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("19200,N,8,1"));
        QCOMPARE(w.txtStationID->text(), QStringLiteral("7"));
        QCOMPARE(w.txtSetID[0]->text(), QStringLiteral("7"));
        w.comDoOnce->click();
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("07 03 00 00 00 0D 84 69 "));
        QVERIFY(QTest::qWaitFor([&] { return w.txtValue[0]->text() == QStringLiteral("25.34"); }, kHangMs));
        QCOMPARE(w.txtValue[1]->text(), QStringLiteral("60.00"));
    }

    void mainWindowUnchanged_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("port open, rows read") << false << true;
        QTest::newRow("port closed") << true << false;
    }
    void mainWindowUnchanged()
    {
        QFETCH(bool, closeFirst);
        QFETCH(bool, readFirst);
        Rig rig({"--steady", "--match-speed", "--address", "9", "--baud", "4800"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.txtStationID->setText(QStringLiteral("9"));
        w.Combo2->setCurrentIndex(w.Combo2->findText(QStringLiteral("4800")));
        w.Combo2_Click();
        if (readFirst) {
            w.comDoOnce->click();
            QVERIFY(QTest::qWaitFor([&] { return w.txtValue[0]->text() == QStringLiteral("25.34"); }, kHangMs));
        }
        if (closeFirst)
            w.Command1->click();
        const QStringList before = windowState(w);
        const std::size_t logBefore = w.recorder->log().size();
        frmFind *f = openFind(w);
        f->txtFindFrom->setText(QStringLiteral("8"));
        f->txtFindTo->setText(QStringLiteral("10"));
        f->cmdFindScan->click();
        QVERIFY(f->searching());
        QCOMPARE(w.MSComm1->PortOpen(), true); // the search opened it if need be
        QVERIFY(!w.Combo2->isEnabled());
        QVERIFY(!w.comDoOnce->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return f->tblFind->rowCount() > 0; }, kHangMs));
        // Mid-scan, replies have come and gone: nothing of the window moved.
        QCOMPARE(w.lblErrCounter->text(), before[1]);
        QCOMPARE(w.txtState->toPlainText(), before[3]);
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("9@4800"));
        QCOMPARE(windowState(w), before);
        // The search's traffic is in the records, marked as its own.
        const auto &log = w.recorder->log();
        QVERIFY(log.size() > logBefore + 2);
        for (std::size_t i = logBefore; i < log.size(); ++i) {
            QVERIFY(log.at(i).search);
            QVERIFY(QString::fromStdString(log.at(i).note()).startsWith(QStringLiteral("查找设备：")));
        }
        for (std::size_t i = 0; i < logBefore; ++i)
            QVERIFY(!log.at(i).search);
    }

    void pollingPausesForTheSearch()
    {
        Rig rig({"--steady", "--match-speed"});
        QVERIFY(rig.sim.ok());
        frmMain &w = *rig.w;
        w.txtTimerSet->setText(QStringLiteral("100"));
        w.cmdOneM->click();
        QVERIFY(QTest::qWaitFor([&] { return w.txtValue[0]->text() == QStringLiteral("25.34"); }, kHangMs));
        w.cmdRecords->click();
        frmFind *f = openFind(w);
        QStringList atStart, atEnd;
        connect(&f->runner(), &SearchRunner::finished, f, [&] { atEnd = windowState(w); });
        f->txtFindTo->setText(QStringLiteral("3"));
        f->chkFindRate[0]->setChecked(false);
        f->cmdFindScan->click();
        QVERIFY(!w.Timer2->isActive());
        atStart = windowState(w);
        // While it searches the statistics say the run is paused.
        QVERIFY(QTest::qWaitFor([&] { return f->runner().search().triesDone() >= 4; }, kHangMs));
        QVERIFY(w.recorder->stats().summary().pausedAt);
        QTRY_VERIFY_WITH_TIMEOUT((w.records->refresh(), w.records->lblStats->text().contains(QStringLiteral("因查找设备暂停"))),
                                 kHangMs);
        QVERIFY(f->searching());
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("1@9600"));
        QCOMPARE(atEnd.mid(0, 5), atStart.mid(0, 5)); // counters and texts held still
        QVERIFY(w.Timer2->isActive());                // and polling goes on
        QCOMPARE(w.Timer2->interval(), 100);
        const QString count = w.lblCounter->text();
        QVERIFY(QTest::qWaitFor([&] { return w.lblCounter->text() != count; }, kHangMs));
        QVERIFY(QTest::qWaitFor([&] { return !w.recorder->stats().summary().pausedAt; }, kHangMs));
        w.cmdStopOnce->click();
        QTest::qWait(400);
        // The search's silent tries are its own 无应答, judged by its own
        // time-out; the polling lost nothing and took no pause for a period.
        const auto s = w.recorder->stats().summary();
        QCOMPARE(s.missing, std::uint64_t(0));
        QVERIFY2(*s.periodMaxMs < 1000, qPrintable(QString::number(*s.periodMaxMs)));
        int searchSilent = 0;
        int sentAt = 0;
        for (const zpv::rec::TrafficEntry &e : w.recorder->log().rows()) {
            if (e.direction == zpv::rec::Direction::Sent)
                sentAt = e.baud;
            if (!e.unanswered)
                continue;
            // Given up before the search moves to its next rate, and at its own rate.
            QCOMPARE(e.baud, sentAt);
            QVERIFY2(e.search, e.note().c_str());
            ++searchSilent;
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^查找设备：无应答 · 请求发出后 (\\d+) ms 内没有应答$"))
                    .match(QString::fromStdString(e.note()));
            QVERIFY2(m.hasMatch() && m.captured(1).toInt() < 300, e.note().c_str());
        }
        QVERIFY(searchSilent >= 4); // stations 2 and 3, tried twice each
    }

    // The ten address reads of a quick find are told apart by their rate:
    // each row carries it, and each rate the search moves to is a row.
    void quickFindRowsTellTheirRate()
    {
        Rig rig({"--steady", "--address", "5"});
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        const std::size_t logBefore = rig.w->recorder->log().size();
        frmFind *f = openFind(*rig.w);
        f->cmdFindQuick->click();
        QVERIFY(waitIdle(f));
        QStringList seen;
        const auto &log = rig.w->recorder->log();
        for (std::size_t i = logBefore; i < log.size(); ++i) {
            const zpv::rec::TrafficEntry &e = log.at(i);
            if (e.direction == zpv::rec::Direction::Sent && e.bytes.substr(0, 2) == "\xFA\x03")
                seen << QStringLiteral("FA@%1").arg(e.baud);
            else if (QString::fromStdString(e.note()).startsWith(QStringLiteral("查找设备：线路设置改为：")))
                seen << QString::fromStdString(e.note()).mid(12).section(QLatin1Char(','), 0, 0);
        }
        // The controller at 9600 answers at the other rates with bytes that
        // are no frame, so no rate is tried twice; then the line is put back.
        QCOMPARE(seen.join(QLatin1Char(' ')),
                 QStringLiteral("FA@9600 2400 FA@2400 4800 FA@4800 19200 FA@19200 38400 FA@38400 9600"));
    }

};

QTEST_MAIN(TestFindLink)
#include "test_find_link.moc"
