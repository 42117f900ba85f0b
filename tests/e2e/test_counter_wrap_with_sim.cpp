// Polling the simulated controller across the wrap of the request count:
// the counts are driven close to the top, then real polls at 50 ms carry
// on past it, each answered by the controller and shown.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/sim_on_com1.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class CounterWrapWithSimTest : public QObject {
    Q_OBJECT
private slots:
    void pollingGoesOnPastTheWrap()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);

        // Ten polls short of the top, every request answered so far.
        const auto driveTo = [&w](int count) {
            w.session->setCounts(count, count);
        };
        QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text() == w.lblCounter->text(), kHangMs);
        driveTo(65526);
        QTRY_VERIFY_WITH_TIMEOUT(w.lblCounter->text().toInt() < 100, 2 * kHangMs);
        for (QLineEdit *v : w.txtValue)
            v->clear();
        w.txtState->clear();

        // Twenty more polls after the wrap, each sent, answered and shown.
        QTRY_VERIFY_WITH_TIMEOUT(w.lblCounter->text().toInt() >= 20 && w.state.RecvCount >= 20
                                     && w.state.RecvCount < 1000, 2 * kHangMs);
        // The received text is emptied by every request, so wait for a reply
        // phase rather than catch one.
        QTRY_VERIFY_WITH_TIMEOUT(rowTexts(w) == kSteadyRows
                                     && w.txtState->toPlainText().startsWith(QStringLiteral(" 01 03 1A")),
                                 kHangMs);
        QVERIFY(std::abs(w.state.RecvCount - w.lblCounter->text().toInt()) <= 1);
        w.cmdStopOnce->click();
        QVERIFY(catcher.messages.isEmpty());
    }
};

QTEST_MAIN(CounterWrapWithSimTest)
#include "test_counter_wrap_with_sim.moc"
