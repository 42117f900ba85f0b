// The order of each handler's effects: what the window shows at the moment a
// message box comes up, and at the moment a request leaves, against what it
// shows once the handler has run. The test plays the line on a
// pseudo-terminal as COM1.
#include "serial/comm_control.h"
#include "support/com1_fixture.h"
#include "support/message_catcher.h"
#include "support/test_ports.h"
#include "frm_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// What the window shows of one read cycle, as one line of text.
QString snapshot(frmMain &w)
{
    return QStringList{w.lblCounter->text(),
                       w.lblErrCounter->text(),
                       QStringLiteral("state=") + w.txtState->toPlainText(),
                       QStringLiteral("command=") + w.txtCommand->toPlainText(),
                       QStringLiteral("CmdText=") + w.state.CmdText,
                       w.frontLamp()->objectName(),
                       QStringLiteral("ready=") + (w.state.CommReady ? "true" : "false")}
        .join(QLatin1Char('|'));
}

// The window between cycles: counts 5 and 4, old texts in both boxes, the
// port open and its lamp green.
void prepare(frmMain &w)
{
    w.session->setCounts(5, 4);
    w.txtState->setPlainText(QStringLiteral("old"));
    w.txtCommand->setPlainText(QStringLiteral("old"));
    w.state.CmdText = QStringLiteral("old");
}

} // namespace

class EffectOrderTest : public Com1Fixture {
    Q_OBJECT
private slots:
    // Each refusal's box comes up at its moment in the handler: what has
    // changed by then, and what changes after it.
    void atTheBox_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("atBox");
        QTest::addColumn<QString>("after");
        // The entries are checked first: nothing but the request text is gone.
        QTest::newRow("单次, bad station") << "read station"
                                         << "5|4|state=old|command=old|CmdText=|imgConnected|ready=true"
                                         << "5|4|state=old|command=old|CmdText=|imgConnected|ready=true";
        // The port found closed: counted and emptied first, the lamp and the
        // ready flag after the box.
        QTest::newRow("单次, port closed") << "read closed"
                                         << "6|4|state=|command=old|CmdText=|imgConnected|ready=true"
                                         << "6|4|state=|command=old|CmdText=|imgNotConnected|ready=false";
        // The counts start again before the period is judged.
        QTest::newRow("循环, period refused") << "poll"
                                            << "1|1|state=old|command=old|CmdText=old|imgConnected|ready=true"
                                            << "1|1|state=old|command=old|CmdText=old|imgConnected|ready=true";
        QTest::newRow("设置, value refused") << "write"
                                           << "5|4|state=old|command=old|CmdText=old|imgConnected|ready=true"
                                           << "5|4|state=old|command=old|CmdText=old|imgConnected|ready=true";
        // An entry that is no number is refused before the request text goes;
        // a number out of range after.
        QTest::newRow("执行, old address not a number") << "address format"
                                                     << "5|4|state=old|command=old|CmdText=old|imgConnected|ready=true"
                                                     << "5|4|state=old|command=old|CmdText=old|imgConnected|ready=true";
        QTest::newRow("执行, new address 0") << "address zero"
                                          << "5|4|state=old|command=old|CmdText=|imgConnected|ready=true"
                                          << "5|4|state=old|command=old|CmdText=|imgConnected|ready=true";
    }
    void atTheBox()
    {
        QFETCH(QString, handler);
        QFETCH(QString, atBox);
        QFETCH(QString, after);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        prepare(w);
        QStringList seen;
        catcher.onBox = [&] { seen << snapshot(w); };
        if (handler == QLatin1String("read station")) {
            w.txtStationID->setText(QStringLiteral("x"));
            w.comDoOnce->click();
        } else if (handler == QLatin1String("read closed")) {
            w.MSComm1->setPortOpen(false); // behind the window's back: its lamp stays green
            w.comDoOnce->click();
        } else if (handler == QLatin1String("poll")) {
            w.txtTimerSet->setText(QStringLiteral("10"));
            w.cmdOneM->click();
        } else if (handler == QLatin1String("write")) {
            w.txtValue[3]->setText(QStringLiteral("x"));
            w.cmdSet[0]->click();
        } else if (handler == QLatin1String("address format")) {
            w.txtSetID[0]->setText(QStringLiteral("x"));
            w.cmdChangeID->click();
        } else if (handler == QLatin1String("address zero")) {
            w.txtSetID[1]->setText(QStringLiteral("0"));
            w.cmdChangeID->click();
        }
        QCOMPARE(catcher.messages.size(), 1);
        QCOMPARE(seen, QStringList{atBox});
        QCOMPARE(snapshot(w), after);
    }

    // As each request leaves: the lamp already shows the cycle; the single
    // read's hex text comes after the frame has gone, the write's and the
    // address commands' before it.
    void atTheSend_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("atSend");
        QTest::addColumn<QString>("after");
        QTest::newRow("单次") << "read"
                            << "6|4|state=|command=old|CmdText=|ImgYellow|ready=true"
                            << "6|4|state=|command=%1|CmdText=%1|ImgYellow|ready=true";
        QTest::newRow("设置") << "write"
                            << "5|4|state=|command=%1|CmdText=%1|imgConnected|ready=true"
                            << "5|4|state=|command=%1|CmdText=%1|imgConnected|ready=true";
        QTest::newRow("读地址") << "read address"
                             << "5|4|state=|command=%1|CmdText=%1|imgConnected|ready=true"
                             << "5|4|state=|command=%1|CmdText=%1|imgConnected|ready=true";
    }
    void atTheSend()
    {
        QFETCH(QString, handler);
        QFETCH(QString, atSend);
        QFETCH(QString, after);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        prepare(w);
        QStringList seen;
        QByteArray sent;
        connect(w.MSComm1, &CommControl::bytesSent, &w, [&](const QByteArray &bytes) {
            seen << snapshot(w);
            sent = bytes;
        });
        if (handler == QLatin1String("read")) {
            w.comDoOnce->click();
        } else if (handler == QLatin1String("write")) {
            w.txtValue[3]->setText(QStringLiteral("30.00"));
            w.cmdSet[0]->click();
        } else {
            w.cmdReadAdd->click();
        }
        QVERIFY(catcher.messages.isEmpty());
        QCOMPARE(seen.size(), 1);
        // The frame as it went, in the window's hex text.
        QString hex;
        for (char c : sent)
            hex += QStringLiteral("%1 ").arg(std::uint8_t(c), 2, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(seen[0], atSend.arg(hex));
        QCOMPARE(snapshot(w), after.arg(hex));
        QCOMPARE(com1->readBytes(8), sent);
    }
};

QTEST_MAIN(EffectOrderTest)
#include "test_effect_order.moc"
