// The window on a simulated controller started as ./run starts it: the port
// may stay closed as long as the operator likes, or move to another port
// and back, and the controller is still there when the port is opened again.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/sim_on_com1.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Longer than the second after which a simulator without --stay gives up.
constexpr int kLongCloseMs = 2500;

void verifyReads(frmMain &w)
{
    for (QLineEdit *v : w.txtValue)
        v->clear();
    w.comDoOnce->click();
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
}

} // namespace

class PortReopenWithSimTest : public QObject {
    Q_OBJECT
private slots:
    void reopenAfterALongClose_data()
    {
        QTest::addColumn<bool>("viaOtherPort");
        QTest::newRow("关闭串口, wait, 打开串口") << false;
        QTest::newRow("COM1, COM3, wait, COM1") << true;
    }
    void reopenAfterALongClose()
    {
        QFETCH(bool, viaOtherPort);
        SimOnCom1 sim({"--steady", "--stay"});
        QVERIFY(sim.ok());
        sim.mapPort(3, "/nonexistent/zpv-test-port");
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        verifyReads(w);
        if (QTest::currentTestFailed())
            return;
        for (int round = 0; round < 2; ++round) {
            if (viaOtherPort)
                choosePort(w, 2);
            else
                w.Command1->click();
            QVERIFY(!w.MSComm1->PortOpen());
            QTest::qWait(kLongCloseMs);
            if (viaOtherPort)
                choosePort(w, 0);
            else
                w.cmdCom->click();
            QVERIFY(w.MSComm1->PortOpen());
            verifyReads(w);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(catcher.messages.isEmpty(), qPrintable(catcher.texts().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PortReopenWithSimTest)
#include "test_port_reopen_with_sim.moc"
