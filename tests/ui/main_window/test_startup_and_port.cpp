// The window as it opens, and the operator's hold on the port: port and baud
// choice, open, close and the lamps.
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "support/message_catcher.h"
#include "support/pty_pair.h"
#include "support/waits.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

// Drives a real frmMain over pseudo-terminals mapped to its port numbers, and checks how the port,
// the operator's choices and the lamps move together. The window tries COM1 while it is being
// built, so a test maps its PtyPair, and makes its MessageCatcher where it has one, before it
// constructs the window. Actions go in through button clicks, the combos' signals, a direct
// handler call or key presses. Results are read back from MSComm1, w.state, frontLamp(), the
// caught messages and the bytes at the far end of the pair. The device paths live in process-wide
// environment variables, which init() resets between tests.
class StartupAndPortTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, so a device path left behind by one test
    // does not reach the next. A test that needs a working port must therefore map it in its own
    // body.
    void init()
    {
        for (int n = 1; n <= 25; ++n)
            qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
        // Nothing real behind the default devices: every port maps to a missing one.
        for (int n = 1; n <= 25; ++n)
            qputenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData(), "/nonexistent/zpv-test-port");
    }

    void startupDefaultsWithPortPresent()
    {
        // Locals are destroyed in reverse order, so with the pair declared first the window goes
        // while the far end of its port still exists. Keep this order in the other tests too.
        PtyPair com1;
        QVERIFY(com1.ok());
        com1.mapPort(1);
        MessageCatcher catcher;
        frmMain w(testPortLookup());

        // No event loop has run since the constructor returned, so this holds only if the open is
        // done inside the constructor and not put off to a timer.
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.MSComm1->CommPort(), 1);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(w.MSComm1->RThreshold(), 1);
        QCOMPARE(w.MSComm1->InputMode(), 1);
        QCOMPARE(w.MSComm1->InputLen(), 0);
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM1"));
        // Entry index and port number differ by one: index 0 is COM1 and index 24 is COM25. The
        // tests below that choose by index rely on this.
        QCOMPARE(w.Combo1->count(), 25);
        QCOMPARE(w.Combo1->itemText(24), QStringLiteral("COM25"));
        QCOMPARE(w.Combo2->currentText(), QStringLiteral("9600"));
        QStringList rates;
        for (int i = 0; i < w.Combo2->count(); ++i)
            rates << w.Combo2->itemText(i);
        // The order counts as well as the content, because baudChoice() picks by position: 0 is
        // 2400, 2 is 9600 and 4 is 38400.
        QCOMPARE(rates, (QStringList{"2400", "4800", "9600", "19200", "38400"}));
        QCOMPARE(w.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(w.txtStationID->text(), QStringLiteral("1"));
        QCOMPARE(w.txtFunID->text(), QStringLiteral("3"));
        QCOMPARE(w.txtStartID->text(), QStringLiteral("0"));
        QCOMPARE(w.txtDataLength->text(), QStringLiteral("13"));
        QCOMPARE(w.txtTimerSet->text(), QStringLiteral("1000"));
        QCOMPARE(w.txtSetID[0]->text(), QStringLiteral("1"));
        QCOMPARE(w.txtSetID[1]->text(), QStringLiteral("1"));
        for (QLineEdit *v : w.txtValue)
            QCOMPARE(v->text(), QStringLiteral("0"));
        QVERIFY(w.txtCommand->toPlainText().isEmpty());
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);

        QCOMPARE(w.state.CommNum, 1);
        QCOMPARE(w.state.CommRate, 9600);
        QVERIFY(w.state.CommReady);
        QCOMPARE(w.state.RecvCount, 1);
        QCOMPARE(w.state.ReplyKind, 0);
        QCOMPARE(w.state.ReplyLen, 0);
        QVERIFY(w.state.CmdText.isEmpty());
        QVERIFY(!w.state.HiByte.isValid());
        QCOMPARE(w.state.LoByte, 0);
        QVERIFY(!w.Timer2->isActive());
        // The period box already reads 1000, yet the timer has interval 0: the text is not carried
        // into the timer at start-up.
        QCOMPARE(w.Timer2->interval(), 0);

        QVERIFY(com1.readFor(100).isEmpty()); // nothing is sent at start-up
        QVERIFY(catcher.messages.isEmpty());
    }

    void startupWithPortMissingIsSilent()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        // Runs the event loop for a moment, so that a box queued during construction, and not
        // shown at once, would also be caught.
        QTest::qWait(30);
        QVERIFY(!w.MSComm1->PortOpen());
        // CommReady does not mean that the port is open: it is true here with no device, just as
        // it is with COM1 open.
        QVERIFY(w.state.CommReady);
        QCOMPARE(w.state.CommNum, 1);
        QCOMPARE(w.frontLamp(), w.imgNotConnected); // no port open: no green lamp
        QVERIFY(catcher.messages.isEmpty());
    }

    void windowLayout()
    {
        frmMain w(testPortLookup());
        QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(w.windowTitle(), QStringLiteral("ZPV-4120温湿度控制器测试软件"));
        QCOMPARE(w.size(), QSize(652, 567));
        QCOMPARE(w.minimumSize(), w.maximumSize()); // fixed size
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));

        struct FrameRow {
            const char *name, *caption;
            QRect geometry;
        };
        const FrameRow frames[] = {
            {"Frame5", "串口设置", QRect(8, 8, 161, 529)},
            {"Frame10", "MODBUS设置", QRect(176, 8, 473, 49)},
            {"Frame12", "设备地址修改操作", QRect(176, 64, 473, 73)},
            {"Frame3", "数据及参数查询", QRect(176, 152, 473, 409)},
        };
        // QVERIFY2 leaves the test function when it fails, so a missing frame is reported by name
        // and the null pointer is never used below.
        for (const auto &f : frames) {
            auto *box = w.findChild<QGroupBox *>(QLatin1String(f.name));
            QVERIFY2(box, f.name);
            QCOMPARE(box->title(), QString::fromUtf8(f.caption));
            QCOMPARE(box->geometry(), f.geometry);
        }
        // Control arrays carry their index in the name.
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("txtValue_12")));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("cmdSet_9")));
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("txtSetID_1")));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblDanWei_16"))->text(), QStringLiteral("℃"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label2_3"))->text(),
                 QStringLiteral("值:2400,4800,9600,19200,38400"));
        // The window is never shown in this test, so isVisible() would be false for any control.
        // isHidden() is true only for a widget that is itself hidden, which is what tells this
        // label apart.
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("Label2_0"))->isHidden());
        // Rows are 24 pixels apart and start at 24, so 24 + 24 * 3 = 96: the first button stands
        // in the row of txtValue[3], whose top is checked next. The indexes of the two arrays are
        // thus three apart.
        QCOMPARE(w.cmdSet[0]->geometry(), QRect(152, 24 + 24 * 3, 57, 18));
        QCOMPARE(w.txtValue[3]->geometry().topLeft(), QPoint(80, 96));
        QCOMPARE(w.findChild<QTimer *>(QStringLiteral("Timer2")), w.Timer2);
        // The tooltip of a port entry is the device behind it, here the missing path that init()
        // put in the variable for COM1.
        QCOMPARE(w.Combo1->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/nonexistent/zpv-test-port"));
        // Design stacking: green over yellow over red, all in one place.
        QCOMPARE(w.Picture2->children().size(), 3);
        // With equal geometry the lamps cover one another, so the stacking order alone decides
        // which one is seen. That is why the tests ask for frontLamp() and not for visibility.
        QCOMPARE(w.imgConnected->geometry(), w.ImgYellow->geometry());
        QCOMPARE(w.imgConnected->pixmap().size(), QSize(16, 16));
    }

    void openCloseAndLamps()
    {
        PtyPair com1;
        QVERIFY(com1.ok());
        com1.mapPort(1);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());

        w.Command1->click(); // close while open
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        w.Command1->click(); // close while closed
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgNotConnected);

        w.cmdCom->click(); // open while closed and free
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);

        // 31 differs from the start-up value of 1, so a reopen that set the threshold afresh would
        // show in the check below.
        w.MSComm1->setRThreshold(31); // left by a request: the reopen keeps it
        w.cmdCom->click();              // open while open: closed and reopened
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QCOMPARE(w.MSComm1->RThreshold(), 31);
        QVERIFY(catcher.messages.isEmpty());

        // The reopened port still carries bytes both ways.
        QVERIFY(w.MSComm1->Output(hexBytes("0103")));
        QCOMPARE(com1.readBytes(2), hexBytes("0103"));
    }

    void failedOpenWarns()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup()); // COM1 missing
        w.cmdCom->click();
        // Keeps the event loop running until the message is recorded or kHangMs is over, so the
        // box may also come after click() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("串口已打开或被占用！"));
        QCOMPARE(catcher.messages[0].title, QStringLiteral("出错提示"));
        QCOMPARE(catcher.messages[0].icon, QMessageBox::Warning);
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
    }

    void openOfPortHeldElsewhereWarns()
    {
        PtyPair com1;
        QVERIFY(com1.ok());
        com1.mapPort(1);
        // The second control has to take the port before the window is built, since the window
        // would otherwise open COM1 itself. It stays in scope to the end, so the port is still
        // held when cmdCom is clicked.
        CommControl other;
        // Both sides must resolve port 1 to the same device, or they would not compete for it.
        other.setDeviceResolver(PortMap::fallbackDevice);
        other.setCommPort(1);
        QVERIFY(other.setPortOpen(true));
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY(catcher.messages.isEmpty()); // the start-up's open fails silently
        w.cmdCom->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("串口已打开或被占用！"));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
    }

    void portChange()
    {
        PtyPair com1, com3;
        QVERIFY(com1.ok() && com3.ok());
        com1.mapPort(1);
        com3.mapPort(3);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.Command1->click();
        w.cmdCom->click();
        QCOMPARE(w.frontLamp(), w.imgConnected);
        // Set false by hand, so that the check after the port change proves that the handler sets
        // it back to true.
        w.state.CommReady = false;

        // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by the
        // user. The test therefore sets the entry first and then emits the signal itself; index 2
        // gives COM3.
        w.Combo1->setCurrentIndex(2);
        emit w.Combo1->activated(2); // the operator chooses "COM3"
        QCOMPARE(w.state.CommNum, 3);
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.state.CommReady);
        QCOMPARE(w.MSComm1->RThreshold(), 1);
        QCOMPARE(w.frontLamp(), w.imgConnected); // the lamp does not change
        QVERIFY(w.MSComm1->Output(hexBytes("AA55")));
        QCOMPARE(com3.readBytes(2), hexBytes("AA55"));
        // COM1 is still mapped to a live pair, so bytes sent to the old port would turn up here.
        QVERIFY(com1.readFor(50).isEmpty());

        // A port that cannot be opened: closed, silent, the red lamp in front.
        w.Combo1->setCurrentIndex(4);
        // Index 4 is COM5, which still has the missing path from init(). CommNum moves to 5
        // although the open fails, so it tells the port chosen and not a port that is open.
        emit w.Combo1->activated(4);
        QCOMPARE(w.state.CommNum, 5);
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY(w.state.CommReady);
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QTest::qWait(30);
        QVERIFY(catcher.messages.isEmpty());
    }

    void portSelectionWithNoEntryChosen()
    {
        PtyPair com1;
        QVERIFY(com1.ok());
        com1.mapPort(1);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        w.Combo1->setCurrentIndex(-1);
        // Called directly, as there is no entry whose choice could emit the signal. The message is
        // checked straight afterwards, so the box must be shown and closed before the handler
        // returns.
        w.Combo1_Click();
        QCOMPARE(catcher.texts(), QStringList{QStringLiteral("请选择端口")});
        QVERIFY(!w.MSComm1->PortOpen()); // the close comes first
        // The failed choice leaves the number of the last port in place, although that port is now
        // closed.
        QCOMPARE(w.state.CommNum, 1);
    }

    void baudChoice()
    {
        PtyPair com1;
        QVERIFY(com1.ok());
        com1.mapPort(1);
        MessageCatcher catcher;
        frmMain w(testPortLookup());

        w.Combo2->setCurrentIndex(4);
        // The rate change has to close and reopen the port by itself; no button is clicked before
        // PortOpen() is checked.
        emit w.Combo2->activated(4); // 38400 while open: reopened at once
        QCOMPARE(w.state.CommRate, 38400);
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("38400,N,8,1"));

        w.Command1->click();
        w.Combo2->setCurrentIndex(0);
        emit w.Combo2->activated(0); // 2400 while closed: settings only
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("2400,N,8,1"));
        w.cmdCom->click();
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("2400,N,8,1"));
        QVERIFY(catcher.messages.isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);

        // The device is gone by the time the rate changes: closed, red, no crash.
        qputenv("ZPV4120_COM1", "/nonexistent/zpv-test-port");
        // The window was built while COM1 led to the pair, so the failure below shows that the
        // device is looked up again at each reopen. The new rate reaches Settings() even though
        // the port stays closed: index 2 gives 9600.
        w.Combo2->setCurrentIndex(2);
        emit w.Combo2->activated(2);
        QVERIFY(!w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("9600,N,8,1"));
    }

    void typingInCombosRunsNothing()
    {
        PtyPair com1, com3;
        QVERIFY(com1.ok() && com3.ok());
        com1.mapPort(1);
        com3.mapPort(3);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.show();
        // Focus and key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        for (QComboBox *c : {w.Combo1, w.Combo2, w.Combo3, w.Combo4, w.Combo5}) {
            const int entries = c->count();
            c->setFocus();
            c->lineEdit()->selectAll();
            // For Combo1 and Combo2 the typed text names another port or rate than the one in use.
            // COM3 is mapped too, so a handler run by mistake would succeed quietly and show up
            // only in the checks after the loop.
            QTest::keyClicks(c->lineEdit(), c == w.Combo2 ? QStringLiteral("38400") : QStringLiteral("COM3"));
            QTest::keyClick(c->lineEdit(), Qt::Key_Return);
            QTest::keyClicks(c->lineEdit(), QStringLiteral("x"));
            QTest::keyClick(c->lineEdit(), Qt::Key_Enter);
            // By default an editable QComboBox adds unknown text to its list on Return, so a text
            // such as "COM3x" could make the list grow.
            QCOMPARE(c->count(), entries);
        }
        QCOMPARE(w.state.CommNum, 1);
        QCOMPARE(w.state.CommRate, 9600);
        QCOMPARE(w.MSComm1->Settings(), QStringLiteral("9600,N,8,1"));
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.MSComm1->Output(hexBytes("01")));
        QCOMPARE(com1.readBytes(1), hexBytes("01")); // still on COM1
        QVERIFY(catcher.messages.isEmpty());
    }

    void choosingFromTheListRunsTheHandler()
    {
        PtyPair com1, com3;
        QVERIFY(com1.ok() && com3.ok());
        com1.mapPort(1);
        com3.mapPort(3);
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Keyboard choice from the list: the popup's own selection.
        w.Combo1->setFocus();
        w.Combo1->showPopup();
        QAbstractItemView *view = w.Combo1->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kHangMs);
        // This only moves the highlight in the popup; it is the Return key that makes the choice.
        // The signal then comes from the combo itself, unlike in portChange(), so this test also
        // covers the connection to the handler.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Return);
        // Row 2 is COM3. The wait allows for a choice that is delivered after the key event has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(w.state.CommNum, 3, kHangMs);
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(StartupAndPortTest)
#include "test_startup_and_port.moc"
