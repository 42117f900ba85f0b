// The port and baud boxes: only a choice of a list entry runs a handler;
// typing into the box's text and leaving it, however it is left, runs none.
#include "serial/comm_control.h"
#include "support/waits.h"
#include "support/message_catcher.h"
#include "support/pty_pair.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

// Each test opens the main window on COM1 at 9600 with three pseudo-terminals behind COM1 to COM3.
// A handler that ran shows in the window's state, in the port's settings and in which terminal
// receives the bytes.
class ComboChoiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PtyPair> com1, com2, com3;

    // The window shown and active, so that focus moves as an operator moves it.
    static void showActive(frmMain &w)
    {
        w.show();
        w.activateWindow();
        // A failed QVERIFY returns from this helper only; the calling test carries on, though it
        // is marked failed.
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    QComboBox *comboOf(frmMain &w, int number) { return number == 1 ? w.Combo1 : w.Combo2; }

    // The window's state alone could agree while the port had moved, so a byte is sent as well: it
    // must arrive at COM1, and COM3, the port typed in the tests, must have received nothing.
    void verifyStillCom1At9600(frmMain &w)
    {
        QCOMPARE(w.state.CommNum, 1);
        QCOMPARE(w.MSComm1->CommPort(), 1);
        QCOMPARE(w.state.CommRate, 9600);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("9600,N,8,1"));
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.MSComm1->Output(hexBytes("5A")));
        QCOMPARE(com1->readBytes(1), hexBytes("5A"));
        QVERIFY(com3->drain().isEmpty());
    }

private slots:
    // Runs before every data row, so bytes left over from one row cannot reach the next. The ports
    // are mapped here because the window is built later, inside the test.
    void init()
    {
        com1 = std::make_unique<PtyPair>();
        com2 = std::make_unique<PtyPair>();
        com3 = std::make_unique<PtyPair>();
        QVERIFY(com1->ok() && com2->ok() && com3->ok());
        com1->mapPort(1);
        com2->mapPort(2);
        com3->mapPort(3);
    }
    void cleanup() { com1.reset(), com2.reset(), com3.reset(); }

    void typingThenLeavingRunsNothing_data()
    {
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        // COM3 and 2400 are valid entries that differ from COM1 and 9600, so a handler run by
        // mistake would show.
        for (const char *leave : {"Tab", "Backtab", "click into another box", "focus set elsewhere"}) {
            QTest::addRow("Combo1 COM3, %s", leave) << 1 << "COM3" << leave;
            QTest::addRow("Combo2 2400, %s", leave) << 2 << "2400" << leave;
        }
        // The entry in force, typed again: nothing to run either.
        QTest::newRow("Combo1 COM1 again, Tab") << 1 << "COM1" << "Tab";
        // The trailing \r is no text to type; the test cuts it off and presses Return instead.
        // Even then 9600 must stay in force.
        QTest::newRow("Combo2 38400 after Enter, Tab") << 2 << "38400\r" << "Tab";
    }
    void typingThenLeavingRunsNothing()
    {
        QFETCH(int, combo);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        showActive(w);
        QComboBox *c = comboOf(w, combo);
        c->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(c->lineEdit()->hasFocus(), kHangMs);
        // Typing then replaces the old text; otherwise COM3 would be added to the COM1 already
        // there.
        c->lineEdit()->selectAll();
        const bool enter = typed.endsWith(QLatin1Char('\r'));
        QTest::keyClicks(c->lineEdit(), enter ? typed.chopped(1) : typed);
        if (enter)
            QTest::keyClick(c->lineEdit(), Qt::Key_Return);

        if (leave == QLatin1String("Tab"))
            QTest::keyClick(c->lineEdit(), Qt::Key_Tab);
        else if (leave == QLatin1String("Backtab"))
            QTest::keyClick(c->lineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        else if (leave == QLatin1String("click into another box"))
            QTest::mouseClick(w.txtStationID, Qt::LeftButton);
        else
            w.txtFunID->setFocus(Qt::OtherFocusReason);
        // Focus may move only once events are handled, so the loss is waited for rather than read
        // at once.
        QTRY_VERIFY_WITH_TIMEOUT(!c->lineEdit()->hasFocus(), kHangMs);
        // Gives anything queued by the focus change its chance to run, since the checks that
        // follow are for something not happening.
        QCoreApplication::processEvents();

        verifyStillCom1At9600(w);
        QVERIFY(catcher.messages.isEmpty());
    }

    // The closed box's own ways of changing its entry still choose.
    void arrowKeysAndWheelStillChoose()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        showActive(w);
        w.Combo1->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w.Combo1->lineEdit()->hasFocus(), kHangMs);
        // Down moves from COM1 to COM2. The byte sent next must come out at com2, which shows that
        // the port itself was switched.
        QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_Down);
        QCOMPARE(w.state.CommNum, 2);
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.MSComm1->Output(hexBytes("02")));
        QCOMPARE(com2->readBytes(1), hexBytes("02"));
        QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_Up);
        QCOMPARE(w.state.CommNum, 1);
        // Leaving after an arrow choice runs nothing more.
        QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_Tab);
        QCOMPARE(w.state.CommNum, 1);

        // One notch down the wheel over the closed baud box: the next rate.
        const QPointF at(w.Combo2->rect().center());
        // An angle delta of 120 is one notch, and negative is towards the user, so 9600 steps to
        // the next entry, 19200.
        QWheelEvent wheel(at, w.Combo2->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the results can be checked without waiting.
        QApplication::sendEvent(w.Combo2, &wheel);
        QCOMPARE(w.Combo2->currentText(), QStringLiteral("19200"));
        QCOMPARE(w.state.CommRate, 19200);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("19200,N,8,1"));
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(catcher.messages.isEmpty());
    }
};

QTEST_MAIN(ComboChoiceTest)
#include "test_combo_choice.moc"
