// What the records learn from the window's own polling controls: the line
// statistics start again with a polling run, whichever way it is started.
// The window is fed the line's traffic as its serial control reports it.
#include "support/message_catcher.h"
#include "support/test_ports.h"
#include "serial/comm_control.h"
#include "frm_main.h"
#include "records_recorder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace zpv::rec;

namespace {

TimeUs g_now = 0;
TimeUs testClock() { return g_now; }

const QByteArray kRequest = QByteArray::fromHex("01030000000D840F");
const QByteArray kReply = QByteArray::fromHex("01031A09E6177000000BB807D000640000"
                                              "1B580FA000C80000000125801831");

// One poll as the line reports it, `ms` after 1e15 us.
void poll(frmMain &w, double ms, const QByteArray &reply)
{
    g_now = TimeUs(1e15 + ms * 1000);
    emit w.MSComm1->bytesSent(kRequest);
    emit w.MSComm1->bytesArrived(reply);
    emit w.MSComm1->blockTaken(reply);
}

// A base, so COM1 is mapped away before the window, built next, opens it:
// the fixture must never take a real serial port of the machine.
struct NoCom1 {
    NoCom1() { mapPortNowhere(1); }
};

struct Fixture : NoCom1 {
    Fixture() { w.recorder->setClock(&testClock); }
    frmMain w{testPortLookup()};
};

} // namespace

class PollingRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // The statistics are of one polling run: they start again when polling
    // starts, by the button or by its handler called directly, and stay when
    // the period is refused.
    void statisticsStartWithPolling_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("reset");
        QTest::newRow("button") << false << QStringLiteral("1000") << true;
        QTest::newRow("handler called") << true << QStringLiteral("1000") << true;
        QTest::newRow("button, period refused") << false << QStringLiteral("10") << false;
        QTest::newRow("handler called, period refused") << true << QStringLiteral("10") << false;
    }

    void statisticsStartWithPolling()
    {
        QFETCH(bool, direct);
        QFETCH(QString, period);
        QFETCH(bool, reset);
        Fixture f;
        MessageCatcher catcher;
        for (int i = 0; i < 3; ++i)
            poll(f.w, i * 50.0, kReply);
        QCOMPARE(f.w.recorder->stats().summary().requests, std::uint64_t(3));
        const std::uint64_t generation = f.w.recorder->generation();
        f.w.txtTimerSet->setText(period);
        if (direct)
            f.w.cmdOneM_Click();
        else
            f.w.cmdOneM->click();
        QCOMPARE(f.w.Timer2->isActive(), reset);
        f.w.cmdStopOnce_Click(); // before a tick goes to the absent port
        const auto s = f.w.recorder->stats().summary();
        QCOMPARE(s.requests, std::uint64_t(reset ? 0 : 3));
        QCOMPARE(s.replies, std::uint64_t(reset ? 0 : 3));
        QCOMPARE(f.w.recorder->generation() != generation, reset); // the window redraws the counts
        QCOMPARE(catcher.messages.size(), reset ? 0 : 1);
    }

};

QTEST_MAIN(PollingRecordsTest)
#include "test_polling_records.moc"
