// The search window on a line of its own, against the simulated controller:
// quick find and full scan at every rate and at odd stations, several
// controllers on one line, nothing on it, a late reply, bad boxes, and what
// it asks of its link. What it does to the main window is the main window's
// suite's.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/pty_pair.h"
#include "support/test_ports.h"
#include "support/fake_find_link.h"
#include "support/sim_on_com1.h"
#include "support/find_window_helpers.h"
#include "support/waits.h"
#include "find_texts.h"
#include "frm_find.h"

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

// A simulated controller line as COM1, with the search window on it.
struct Rig {
    // Members are built in the order they are declared, so the simulator holds COM1 before the
    // link opens it, and the window gets a link that already exists. Destruction runs the other
    // way: the window goes first, then the link, then the simulator.
    explicit Rig(const QStringList &simArgs) : sim(simArgs), f(link) { f.show(); }
    SimOnCom1 sim;
    FakeFindLink link; // opens COM1 once the simulator is on it
    frmFind f;
};

} // namespace

// Each test sets up its own line and presses the window's own buttons. Found controllers are
// compared through rowsOf as station@rate text joined by commas, such as 3@19200,7@19200, and
// message boxes through what the catcher collected.
class TestFindWindow : public QObject {
    Q_OBJECT
private slots:

    // A row that passes no --address expects station 1. The rates cover the five the window
    // offers, and the odd stations are paired with rates other than 9600, so that a find cannot
    // succeed merely by the first rate tried.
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
        // 250 is also the station number the address query goes out to, so here the controller's
        // own address and the query's are the same.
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
        frmFind *f = &rig.f;
        f->cmdFindQuick->click();
        // The click returns with the search still running, so its mid-search state is checked
        // here, before waitIdle lets it run to its end.
        QVERIFY(f->searching());
        QVERIFY(!f->cmdFindQuick->isEnabled());
        QVERIFY(f->cmdFindStop->isEnabled());
        QCOMPARE(f->lblFindNote->text(), findtext::kPollingStopped);
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), rows);
        QCOMPARE(f->tblFind->item(0, frmFind::ColTemperature)->text(), QStringLiteral("25.34"));
        QCOMPARE(f->tblFind->item(0, frmFind::ColHumidity)->text(), QStringLiteral("60.00"));
        // The reply time differs from run to run, so it has only a lower bound, while the readings
        // are compared as exact text.
        QVERIFY(f->tblFind->item(0, frmFind::ColReplyMs)->text().toInt() >= 0);
        QCOMPARE(f->tblFind->item(0, frmFind::ColNote)->text(), QString());
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(f->lblFindNote->text().startsWith(QStringLiteral("查找结束")));
        QCOMPARE(f->barFind->value(), f->barFind->maximum());
        // The line was taken for the search and given back once it ended.
        QCOMPARE(rig.link.taken, 1);
        QCOMPARE(rig.link.givenBack, 1);
        // The link hears of a station only when 使用 is pressed; finding one must not hand it over.
        QVERIFY(rig.link.found.isEmpty());
    }

    void fullScan_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("rates"); // indexes of the rate boxes ticked
        QTest::addColumn<QString>("rows");
        // Station 3 is on the line too but outside 245 to 249, so it must not appear although it
        // is at the same rate.
        QTest::newRow("247 at 19200 among all rates")
            << QStringList{"--steady", "--match-speed", "--stations", "3,247", "--baud", "19200"} << "245" << "249"
            << QList<int>{0, 1, 2, 3, 4} << "247@19200";
        // 250 is the highest station the boxes accept. Box index 2 is 9600, as the expected row
        // shows.
        QTest::newRow("station 250") << QStringList{"--steady", "--match-speed", "--address", "250"} << "248" << "250"
                                     << QList<int>{2} << "250@9600";
        // The controller talks at 4800 but only boxes 2 and 3 are ticked, so the scan must end
        // empty. An empty rows text also makes the test expect the nothing-found message.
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
        frmFind *f = &rig.f;
        f->txtFindFrom->setText(from);
        f->txtFindTo->setText(to);
        // Every box is set one way or the other, so the result does not hang on which are ticked
        // when the window opens.
        for (int i = 0; i < 5; ++i)
            f->chkFindRate[std::size_t(i)]->setChecked(rates.contains(i));
        f->cmdFindScan->click();
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), rows);
        QCOMPARE(messages.texts(), rows.isEmpty() ? QStringList{findtext::kNothingFound} : QStringList());
    }

    // Several controllers answer the address query at once, so quick find cannot name one and
    // offers a scan. OfferAnswer(true) accepts it, and the scan must then list all three.
    void threeControllersCollideThenScan()
    {
        Rig rig({"--steady", "--match-speed", "--stations", "1,7,42"});
        QVERIFY(rig.sim.ok());
        OfferAnswer offer(true);
        frmFind *f = &rig.f;
        // The range has to reach 42, the highest station on the line; 45 with no retries keeps the
        // scan short.
        f->txtFindTo->setText(QStringLiteral("45"));
        f->txtFindRetries->setText(QStringLiteral("0"));
        f->cmdFindQuick->click();
        QVERIFY(QTest::qWaitFor([&] { return !offer.texts.isEmpty(); }, kHangMs));
        QCOMPARE(offer.texts, QStringList{findtext::collisionText({9600})});
        // Between quick find's end and the accepted scan's start the window is idle. Without this
        // wait waitIdle could return in that gap, before the scan has found anything.
        QVERIFY(QTest::qWaitFor([&] { return f->searching(); }, kHangMs));
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("1@9600,7@9600,42@9600"));
    }

    // The counts follow from five rates and two sends for each try, the first and one retry: quick
    // find sends 5 x 2 = 10, and stations 1 to 3 take 5 x 3 x 2 = 30. Quick find starts with 9600,
    // the scan goes upwards.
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
        // The port must be mapped before the link is made, since the link looks for COM1.
        nobody.mapPort(1);
        FakeFindLink link;
        frmFind find(link);
        find.show();
        MessageCatcher messages;
        frmFind *f = &find;
        f->txtFindTo->setText(QStringLiteral("3"));
        (quick ? f->cmdFindQuick : f->cmdFindScan)->click();
        QVERIFY(waitIdle(f));
        // The box may come up after the search is already idle, and messages[0] may be read only
        // once there is one.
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
        FakeFindLink link;
        frmFind find(link);
        find.show();
        MessageCatcher messages;
        frmFind *f = &find;
        // One rate fewer shortens the wait, as every remaining try runs into its time-out.
        f->chkFindRate[0]->setChecked(false);
        f->txtFindFrom->setText(QStringLiteral("9"));
        f->txtFindTo->setText(QStringLiteral("9"));
        f->cmdFindScan->click();
        QVERIFY(f->searching());
        QTest::qWait(5);
        // A whole, well-formed reply: station 9, function 3, two data bytes 09 E6 (2534) and a
        // correct CRC, low byte first. Station 9 is the very one being scanned, so the frame
        // cannot be dismissed as damaged or as another station's; still it must not become a row.
        QVERIFY(line.write(QByteArray::fromHex("09 03 02 09 E6 DE 5F")));
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QString());
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, kHangMs));
        QCOMPARE(messages.texts(), QStringList{findtext::kNothingFound});
    }

    // Stations run from 1 to 250, so 0 and 251 lie just outside. 250 alone is valid and is refused
    // only because it exceeds the To box's initial value. "5ms" shows that a leading number is not
    // enough.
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
        // No line is needed: the boxes are judged first, so the one message is about the box and
        // no search begins.
        qputenv("ZPV4120_COM1", "/nonexistent");
        FakeFindLink link;
        frmFind find(link);
        MessageCatcher messages;
        frmFind *f = &find;
        // The box is looked up by object name, so the names in the data table must match the
        // window's line edits exactly; a wrong one gives a null pointer here.
        f->findChild<QLineEdit *>(box)->setText(text);
        f->cmdFindScan->click();
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(!f->searching());
    }

    // "使用" hands the chosen row's station and rate to the link.
    void useHandsTheChosenRowToTheLink()
    {
        Rig rig({"--steady", "--match-speed", "--stations", "3,7", "--baud", "19200"});
        QVERIFY(rig.sim.ok());
        OfferAnswer offer(true);
        frmFind *f = &rig.f;
        f->txtFindTo->setText(QStringLiteral("8"));
        f->cmdFindQuick->click();
        QVERIFY(QTest::qWaitFor([&] { return !offer.texts.isEmpty(); }, kHangMs));
        // As in the collision test, the accepted scan must be seen running before its end is
        // awaited.
        QVERIFY(QTest::qWaitFor([&] { return f->searching(); }, kHangMs));
        QVERIFY(waitIdle(f));
        QCOMPARE(rowsOf(f), QStringLiteral("3@19200,7@19200"));
        // Rows count from 0, so this picks the second, 7@19200. Choosing the first would not show
        // whether the selection is used at all.
        f->tblFind->selectRow(1);
        f->cmdFindUse->click();
        // Exactly one pair, station first and then rate.
        QCOMPARE(rig.link.found, (QList<QPair<int, int>>{{7, 19200}}));
    }
};

QTEST_MAIN(TestFindWindow)
#include "test_find_window.moc"
