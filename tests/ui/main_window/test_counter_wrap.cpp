// The wrap of the request count during polling: the receive count comes
// down by as much, so that the single read's gate sees the same difference
// and polling neither falls silent nor sends reads it held back before.
#include "support/com1_fixture.h"
#include "support/message_catcher.h"
#include "frm_main.h"
#include "support/test_ports.h"
#include "support/window_helpers.h"

#include <QLabel>
#include <QtTest>

class CounterWrapTest : public Com1Fixture {
    Q_OBJECT
private slots:
    void wrapKeepsTheGap_data()
    {
        QTest::addColumn<int>("receive");      // the receive count when the request count passes 65535
        QTest::addColumn<QString>("lowered");  // its caption after the wrap
        QTest::addColumn<QString>("sends");    // per tick from the wrap on: 1 sent, 0 held back
        QTest::newRow("every request answered") << 65536 << "0" << "111";
        QTest::newRow("two answers ahead still hold back a read") << 65538 << "2" << "011";
        QTest::newRow("replies lost") << 507 << "-65029" << "111";
    }
    void wrapKeepsTheGap()
    {
        QFETCH(int, receive);
        QFETCH(QString, lowered);
        QFETCH(QString, sends);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.session->setCounts(65536, receive);

        for (int tick = 0; tick < sends.size(); ++tick) {
            w.Timer2_Timer();
            if (tick == 0) {
                QCOMPARE(w.lblErrCounter->text(), lowered);
                QCOMPARE(w.state.RecvCount, lowered.toInt());
            }
            QCOMPARE(w.lblCounter->text(), QString::number(tick + 1));
            if (sends[tick] == QLatin1Char('1'))
                QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
            else
                QVERIFY(com1->readFor(50).isEmpty());
        }
        QVERIFY(catcher.messages.isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    // Only the tick wraps; a read on its own leaves both counts where they are.
    void readAlonePassesTheTop()
    {
        frmMain w(testPortLookup());
        w.session->setCounts(65536, 65536);
        w.comDoOnce_Click();
        QCOMPARE(w.lblCounter->text(), QStringLiteral("65537"));
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("65536"));
        QCOMPARE(w.state.RecvCount, 65536);
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
    }
};

QTEST_MAIN(CounterWrapTest)
#include "test_counter_wrap.moc"
