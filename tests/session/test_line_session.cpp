// The session on its own: what it tells its view, in order, through a read
// and its reply; the rows it hands the records, typed; the events of a
// polling run and of a read held back.
#include "codec/reply_decoder.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "session/line_session.h"
#include "support/pty_pair.h"
#include "support/waits.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every call the session makes on its view, as one line each.
class RecordingView : public SessionView {
public:
    QStringList calls;
    void bringToFront(Lamp lamp) override { calls << QStringLiteral("lamp %1").arg(int(lamp)); }
    void refuse(Refusal why) override { calls << QStringLiteral("refuse %1").arg(int(why)); }
    void showRequestCount(std::int64_t n) override { calls << QStringLiteral("requests %1").arg(n); }
    void showReceiveCount(std::int32_t n) override { calls << QStringLiteral("receives %1").arg(n); }
    void showRequest(const QString &hex) override { calls << QStringLiteral("request ") + hex; }
    void showReceived(const QString &hex) override { calls << QStringLiteral("received ") + hex; }
    void showRow(int row, const QString &text) override { calls << QStringLiteral("row %1 ").arg(row) + text; }
    void showAddress(const QString &a) override { calls << QStringLiteral("address ") + a; }
    void showCountEntry(const QString &t) override { calls << QStringLiteral("count entry ") + t; }
};

// The simulator's steady reply to a read of all 13 registers from 0, and its rows.
const QByteArray kSteadyReply = QByteArray::fromHex("01031A09E6177000000BB807D0006400001B58138800C8000000012580279A");
const QStringList kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                 "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

const ReadEntries kReadAll{1.0, 3.0, 13.0, 0.0};

// A session on COM1, the test's pty, opened and armed for any byte as the
// window's start-up leaves it; each notification goes to the reply handling.
struct Rig {
    Rig()
    {
        line.mapPort(1);
        comm.setDeviceResolver(PortMap::fallbackDevice);
        session.loadDefaults();
        session.prepareLine();
        comm.setPortOpen(true);
        comm.setRThreshold(1);
        session.finishStartUp();
        QObject::connect(&comm, &CommControl::OnComm, &session, [this] { session.takeNotification("0"); });
        view.calls.clear();
    }
    PtyPair line;
    CommControl comm;
    RecordingView view;
    LineSession session{comm, view};
};

} // namespace

Q_DECLARE_METATYPE(RowsShown)

class LineSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<RowsShown>(); }

    // A single read and its reply, every step shown when it is due.
    void readAndReplyInOrder()
    {
        Rig rig;
        QVERIFY(rig.line.ok());
        QVERIFY(rig.comm.PortOpen());
        rig.session.read(kReadAll);
        QCOMPARE(rig.line.readBytes(8), QByteArray::fromHex("01030000000D840F"));
        QCOMPARE(rig.view.calls, (QStringList{"received ", "requests 2", QStringLiteral("lamp %1").arg(int(Lamp::Yellow)),
                                              "request 01 03 00 00 00 0D 84 0F "}));
        QCOMPARE(rig.comm.RThreshold(), 31);
        rig.view.calls.clear();
        QVERIFY(rig.line.write(kSteadyReply));
        QVERIFY(QTest::qWaitFor([&] { return rig.view.calls.size() >= 16; }, kHangMs));
        QStringList expected{"receives 2", QStringLiteral("received ") + QString::fromLatin1(kSteadyReply.toHex(' ').toUpper()).prepend(' ')};
        for (int k = 0; k < 13; ++k)
            expected << QStringLiteral("row %1 ").arg(k) + kSteadyRows[k];
        expected << QStringLiteral("lamp %1").arg(int(Lamp::Connected));
        QCOMPARE(rig.view.calls, expected);
        QCOMPARE(rig.session.rowTexts()[0], QStringLiteral("25.34"));
    }

    // The records get the rows a read wrote, with their registers (the
    // register map's texts and numbers), the station that answered and the
    // line's rate; rows a read did not reach the records keep as they were.
    void rowsGoOutTyped()
    {
        Rig rig;
        QVERIFY(rig.line.ok());
        QSignalSpy rows(&rig.session, &LineFeed::rowsShown);
        rig.session.read(kReadAll);
        QCOMPARE(rig.line.readBytes(8).size(), 8);
        QVERIFY(rig.line.write(kSteadyReply));
        QVERIFY(QTest::qWaitFor([&] { return rows.size() == 1; }, kHangMs));
        auto shown = rows.takeFirst().at(0).value<RowsShown>();
        QCOMPARE(shown.mask, 0x1FFFu);
        QCOMPARE(zpv::rowText(0, shown.registers[0]), std::string("25.34"));
        QCOMPARE(zpv::rowValue(0, shown.registers[0]), 25.34);
        QCOMPARE(zpv::rowText(1, shown.registers[1]), std::string("60.00"));
        QCOMPARE(zpv::rowValue(12, shown.registers[12]), 9600.0);
        QCOMPARE(shown.station, 1);
        QCOMPARE(shown.baud, 9600);

        // One register: only row 0 is written; the others keep their texts
        // and carry no number.
        rig.session.read({1.0, 3.0, 1.0, 0.0});
        QCOMPARE(rig.line.readBytes(8).size(), 8);
        QVERIFY(rig.line.write(QByteArray::fromHex("01030209E63F9E")));
        QVERIFY(QTest::qWaitFor([&] { return rows.size() == 1; }, kHangMs));
        shown = rows.takeFirst().at(0).value<RowsShown>();
        QCOMPARE(shown.mask, 0x1u);
        QCOMPARE(zpv::rowValue(0, shown.registers[0]), 25.34);
        QCOMPARE(shown.station, 1);
    }

    // More receives than requests: the read is counted and held back, and the
    // records are told; nothing goes out.
    void readHeldBack()
    {
        Rig rig;
        QVERIFY(rig.line.ok());
        QSignalSpy held(&rig.session, &LineFeed::readHeldBack);
        rig.session.setCounts(3, 5);
        rig.session.read(kReadAll);
        QCOMPARE(held.size(), 1);
        QCOMPARE(rig.session.requestCount(), 4);
        QVERIFY(rig.line.readFor(50).isEmpty());
        rig.session.setCounts(4, 5);
        rig.session.read(kReadAll); // 5 requests, 5 receives: sent
        QCOMPARE(held.size(), 1);
        QCOMPARE(rig.line.readBytes(8).size(), 8);
    }

    // A polling run starts only with a period accepted, and ends only if it ran.
    void pollingRunEvents()
    {
        Rig rig;
        QVERIFY(rig.line.ok());
        QSignalSpy started(&rig.session, &LineFeed::pollingStarted);
        QSignalSpy stopped(&rig.session, &LineFeed::pollingStopped);
        rig.session.stopPolling();
        rig.session.startPolling(10.0);
        QCOMPARE(rig.view.calls.last(), QStringLiteral("refuse %1").arg(int(Refusal::PeriodRange)));
        QCOMPARE(started.size(), 0);
        QCOMPARE(rig.session.pollingPeriodMs(), 0);
        rig.session.startPolling(1000.4);
        QCOMPARE(started.size(), 1);
        QCOMPARE(rig.session.pollingPeriodMs(), 1000);
        rig.session.stopPolling();
        rig.session.stopPolling();
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(rig.session.pollingPeriodMs(), 0);
    }
};

QTEST_GUILESS_MAIN(LineSessionTest)
#include "test_line_session.moc"
