// The search window on the main window's line, against the simulated
// controller: quick find and full scan at every rate and at odd stations,
// several controllers on one line, nothing on it, cancel, a lost device, a
// missing port, "使用" and the next single read, and the main window's state
// and records around a search.
#include "records/traffic_log.h"
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/port_holders.h"
#include "support/pty_pair.h"
#include "support/test_ports.h"
#include "support/sim_process.h"
#include "support/waits.h"
#include "find_texts.h"
#include "frm_find.h"
#include "search_runner.h"
#include "frm_main.h"
#include "records_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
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

bool waitIdle(frmFind *f, int ms = kHangMs)
{
    return QTest::qWaitFor([f] { return !f->searching(); }, ms);
}

// "station@rate" of every row of the results table.
QString rowsOf(const frmFind *f)
{
    QStringList out;
    for (int r = 0; r < f->tblFind->rowCount(); ++r)
        out << f->tblFind->item(r, frmFind::ColStation)->text() + QLatin1Char('@')
                   + f->tblFind->item(r, frmFind::ColRate)->text();
    return out.join(QLatin1Char(','));
}

// Answers the offer of a full scan: takes it or declines it.
class OfferAnswer : public QObject {
public:
    explicit OfferAnswer(bool take) : m_take(take)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(top);
                if (!box || !box->isVisible())
                    continue;
                auto *offer = box->findChild<QAbstractButton *>(QStringLiteral("cmdFindOffer"));
                if (!offer)
                    continue;
                texts << box->text();
                if (m_take)
                    offer->click();
                else
                    box->button(QMessageBox::Cancel)->click();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    bool m_take;
    QTimer m_timer;
};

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
        sim.mapPort(1);
        w = std::make_unique<frmMain>();
        w->show();
    }
    SimProcess sim;
    std::unique_ptr<frmMain> w;
};

} // namespace

class TestFindWindow : public QObject {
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

    void quickFind_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("rows");
        for (const char *rate : {"2400", "4800", "9600", "19200", "38400"})
            QTest::addRow("one at %s", rate) << QStringList{"--steady", "--match-speed", "--baud", rate}
                                             << QStringLiteral("1@%1").arg(QLatin1String(rate));
        QTest::newRow("station 7 at 19200") << QStringList{"--steady", "--match-speed", "--address", "7", "--baud", "19200"}
                                            << "7@19200";
        QTest::newRow("station 247 at 4800") << QStringList{"--steady", "--match-speed", "--address", "247", "--baud", "4800"}
                                             << "247@4800";
        QTest::newRow("station 250 at 38400")
            << QStringList{"--steady", "--match-speed", "--address", "250", "--baud", "38400"} << "250@38400";
    }
    void quickFind()
    {
        QFETCH(QStringList, sim);
        QFETCH(QString, rows);
        Rig rig(sim);
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        frmFind *f = openFind(*rig.w);
        f->cmdFindQuick->click();
        QVERIFY(f->searching());
        QVERIFY(!f->cmdFindQuick->isEnabled());
        QVERIFY(f->cmdFindStop->isEnabled());
        QCOMPARE(f->lblFindNote->text(), findtext::kPollingStopped);
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), rows);
        QCOMPARE(f->tblFind->item(0, frmFind::ColTemperature)->text(), QStringLiteral("25.34"));
        QCOMPARE(f->tblFind->item(0, frmFind::ColHumidity)->text(), QStringLiteral("60.00"));
        QVERIFY(f->tblFind->item(0, frmFind::ColReplyMs)->text().toInt() >= 0);
        QCOMPARE(f->tblFind->item(0, frmFind::ColNote)->text(), QString());
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(f->lblFindNote->text().startsWith(QStringLiteral("查找结束")));
        QCOMPARE(f->barFind->value(), f->barFind->maximum());
    }

    void fullScan_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("rates"); // indexes of the rate boxes ticked
        QTest::addColumn<QString>("rows");
        QTest::newRow("247 at 19200 among all rates")
            << QStringList{"--steady", "--match-speed", "--stations", "3,247", "--baud", "19200"} << "245" << "249"
            << QList<int>{0, 1, 2, 3, 4} << "247@19200";
        QTest::newRow("station 250") << QStringList{"--steady", "--match-speed", "--address", "250"} << "248" << "250"
                                     << QList<int>{2} << "250@9600";
        QTest::newRow("rate not ticked") << QStringList{"--steady", "--match-speed", "--baud", "4800"} << "1" << "3"
                                         << QList<int>{2, 3} << "";
    }
    void fullScan()
    {
        QFETCH(QStringList, sim);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, rates);
        QFETCH(QString, rows);
        Rig rig(sim);
        QVERIFY(rig.sim.ok());
        MessageCatcher messages;
        frmFind *f = openFind(*rig.w);
        f->txtFindFrom->setText(from);
        f->txtFindTo->setText(to);
        for (int i = 0; i < 5; ++i)
            f->chkFindRate[std::size_t(i)]->setChecked(rates.contains(i));
        f->cmdFindScan->click();
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), rows);
        QCOMPARE(messages.texts(), rows.isEmpty() ? QStringList{findtext::kNothingFound} : QStringList());
    }

    void threeControllersCollideThenScan()
    {
        Rig rig({"--steady", "--match-speed", "--stations", "1,7,42"});
        QVERIFY(rig.sim.ok());
        OfferAnswer offer(true);
        frmFind *f = openFind(*rig.w);
        f->txtFindTo->setText(QStringLiteral("45"));
        f->txtFindRetries->setText(QStringLiteral("0"));
        f->cmdFindQuick->click();
        QVERIFY(QTest::qWaitFor([&] { return !offer.texts.isEmpty(); }, kHangMs));
        QCOMPARE(offer.texts, QStringList{findtext::collisionText({9600})});
        QVERIFY(QTest::qWaitFor([&] { return f->searching(); }, kHangMs));
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("1@9600,7@9600,42@9600"));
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

    void nothingOnTheLine_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("tried");
        QTest::newRow("quick find") << true << "已在 9600、2400、4800、19200、38400 波特率下发送地址查询（站号 250），共 10 次";
        QTest::newRow("full scan") << false << "已在 2400、4800、9600、19200、38400 波特率下试过站号 1–3，共 30 次";
    }
    void nothingOnTheLine()
    {
        QFETCH(bool, quick);
        QFETCH(QString, tried);
        PtyPair nobody;
        QVERIFY(nobody.ok());
        nobody.mapPort(1);
        frmMain w(testPortLookup());
        w.show();
        MessageCatcher messages;
        frmFind *f = openFind(w);
        f->txtFindTo->setText(QStringLiteral("3"));
        (quick ? f->cmdFindQuick : f->cmdFindScan)->click();
        QVERIFY(waitIdle(f));
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{findtext::kNothingFound});
        const QString detail = messages.messages[0].informativeText;
        QVERIFY2(detail.startsWith(tried), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("用时")) && detail.contains(QStringLiteral("终端电阻")), qPrintable(detail));
        QCOMPARE(f->tblFind->rowCount(), 0);
    }

    void lateReplyToTheWindowIsNotAnAnswer()
    {
        // Nothing answers on this line but one reply to what the window sent
        // before the search, arriving just after the search began.
        PtyPair line;
        QVERIFY(line.ok());
        line.mapPort(1);
        frmMain w(testPortLookup());
        w.show();
        MessageCatcher messages;
        frmFind *f = openFind(w);
        f->chkFindRate[0]->setChecked(false);
        f->txtFindFrom->setText(QStringLiteral("9"));
        f->txtFindTo->setText(QStringLiteral("9"));
        f->cmdFindScan->click();
        QVERIFY(f->searching());
        QTest::qWait(5);
        QVERIFY(line.write(QByteArray::fromHex("09 03 02 09 E6 DE 5F")));
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QString());
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{findtext::kNothingFound});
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

    void badBoxesAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("from 0") << "txtFindFrom" << "0" << findtext::kBadRange;
        QTest::newRow("to 251") << "txtFindTo" << "251" << findtext::kBadRange;
        QTest::newRow("from above to") << "txtFindFrom" << "250" << findtext::kBadRange;
        QTest::newRow("letters") << "txtFindTo" << "abc" << findtext::kBadRange;
        QTest::newRow("time-out 0") << "txtFindTimeout" << "0" << findtext::kBadTimeout;
        QTest::newRow("time-out letters") << "txtFindTimeout" << "5ms" << findtext::kBadTimeout;
        QTest::newRow("retries 6") << "txtFindRetries" << "6" << findtext::kBadRetries;
    }
    void badBoxesAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        qputenv("ZPV4120_COM1", "/nonexistent");
        frmMain w(testPortLookup());
        MessageCatcher messages;
        frmFind *f = openFind(w);
        f->findChild<QLineEdit *>(box)->setText(text);
        f->cmdFindScan->click();
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(!f->searching());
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
        frmFind *f = openFind(w);
        QStringList atStart, atEnd;
        connect(&f->runner(), &SearchRunner::finished, f, [&] { atEnd = windowState(w); });
        f->txtFindTo->setText(QStringLiteral("3"));
        f->chkFindRate[0]->setChecked(false);
        f->cmdFindScan->click();
        QVERIFY(!w.Timer2->isActive());
        atStart = windowState(w);
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("1@9600"));
        QCOMPARE(atEnd.mid(0, 5), atStart.mid(0, 5)); // counters and texts held still
        QVERIFY(w.Timer2->isActive());                // and polling goes on
        QCOMPARE(w.Timer2->interval(), 100);
        const QString count = w.lblCounter->text();
        QVERIFY(QTest::qWaitFor([&] { return w.lblCounter->text() != count; }, kHangMs));
    }
};

QTEST_MAIN(TestFindWindow)
#include "test_find_window.moc"
