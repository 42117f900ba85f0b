// A try on a line the test plays: what is taken as the try's reply, and
// when; what is left out; a lost line.
#include "codec/request_frame.h"
#include "exchange/saved_line.h"
#include "exchange/try_entries.h"
#include "exchange/try_exchange.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "support/pty_pair.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const zpv::Frame kRead5 = zpv::readRegistersFrame(5, 3, 0, 1);
// Long enough never to end on its own in a test: a reply taken before it is
// taken for being whole.
constexpr int kNeverMs = 60000;

QByteArray bytesOf(const zpv::Frame &f) { return QByteArray(reinterpret_cast<const char *>(f.data()), int(f.size())); }

// COM1 on the test's pty, opened as the main window leaves it.
struct Rig {
    Rig()
    {
        pty.mapPort(1);
        line.setDeviceResolver(PortMap::fallbackDevice);
        line.setPortOpen(true);
        exchange.open();
    }
    PtyPair pty;
    CommControl line;
    TryExchange exchange{line};
    QSignalSpy replied{&exchange, &TryExchange::replied};
    QSignalSpy lost{&exchange, &TryExchange::lineLost};
};

} // namespace

class TryExchangeTest : public QObject {
    Q_OBJECT
private slots:
    // A whole read or exception reply is taken as soon as it is whole, in
    // one block however it came; anything else only once the wait is over,
    // as it stands then.
    void replyTakenWhenWholeOrAtTheWait_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("whole");
        QTest::newRow("read reply") << hexBytes("05030200058987") << QByteArray() << true;
        QTest::newRow("read reply in two pieces") << hexBytes("050302") << hexBytes("00058987") << true;
        QTest::newRow("exception reply") << hexBytes("0183") << hexBytes("02C0F1") << true;
        QTest::newRow("read reply cut short") << hexBytes("050302") << hexBytes("00") << false;
        QTest::newRow("another function's frame") << hexBytes("0106000A") << hexBytes("0005E9CB") << false;
        QTest::newRow("noise") << hexBytes("5555") << hexBytes("555555555555") << false;
    }
    void replyTakenWhenWholeOrAtTheWait()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, rest);
        QFETCH(bool, whole);
        Rig rig;
        QVERIFY(rig.pty.ok() && rig.line.PortOpen());
        const int waitMs = whole ? kNeverMs : 1500;
        rig.exchange.sendAfter(kRead5, 0, waitMs);
        QCOMPARE(rig.pty.readBytes(8), bytesOf(kRead5));
        QVERIFY(rig.pty.write(first));
        QTest::qWait(30);
        QVERIFY(rig.pty.write(rest));
        QTRY_COMPARE_WITH_TIMEOUT(rig.replied.count(), 1, 10000);
        QCOMPARE(rig.replied.at(0).at(0).toByteArray(), first + rest);
        const double replyMs = rig.replied.at(0).at(1).toDouble();
        // Timed by its last byte: after the pause when there was a second
        // piece, within the wait.
        QVERIFY2(replyMs > 0 && replyMs >= (rest.isEmpty() ? 0 : 25) && replyMs < waitMs,
                 qPrintable(QString::number(replyMs)));
        QTest::qWait(50);
        QCOMPARE(rig.replied.count(), 1);
        QCOMPARE(rig.lost.count(), 0);
    }

    // Nothing at all: the try's reply is empty, and its time the wait.
    void silenceTakesTheWait()
    {
        Rig rig;
        QVERIFY(rig.pty.ok() && rig.line.PortOpen());
        rig.exchange.sendAfter(kRead5, 0, 120);
        QCOMPARE(rig.pty.readBytes(8), bytesOf(kRead5));
        QTRY_COMPARE_WITH_TIMEOUT(rig.replied.count(), 1, 10000);
        QCOMPARE(rig.replied.at(0).at(0).toByteArray(), QByteArray());
        QCOMPARE(rig.replied.at(0).at(1).toDouble(), 120.0);
    }

    // What came before the request went, late for an earlier one or during
    // the quiet kept before it, is no part of its reply.
    void bytesBeforeTheSendAreLeftOut()
    {
        Rig rig;
        QVERIFY(rig.pty.ok() && rig.line.PortOpen());
        QVERIFY(rig.pty.write(hexBytes("0103")));
        QTest::qWait(50);
        rig.exchange.sendAfter(kRead5, 1000, kNeverMs);
        QTest::qWait(30);
        QVERIFY(rig.pty.write(hexBytes("1A09E6")));
        QCOMPARE(rig.pty.readBytes(8), bytesOf(kRead5));
        QVERIFY(rig.pty.write(hexBytes("05030200058987")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.replied.count(), 1, 10000);
        QCOMPARE(rig.replied.at(0).at(0).toByteArray(), hexBytes("05030200058987"));
    }

    // Closed, it sends nothing more and takes nothing.
    void closedTakesNothing()
    {
        Rig rig;
        QVERIFY(rig.pty.ok() && rig.line.PortOpen());
        rig.exchange.sendAfter(kRead5, 0, 200);
        QCOMPARE(rig.pty.readBytes(8), bytesOf(kRead5));
        rig.exchange.close();
        QVERIFY(rig.pty.write(hexBytes("05030200058987")));
        rig.exchange.sendAfter(kRead5, 50, 200);
        QCOMPARE(rig.pty.readFor(400), QByteArray());
        QCOMPARE(rig.replied.count(), 0);
    }

    // The device going in the middle of a try: the line is lost, no reply.
    void deviceGoneIsTheLineLost()
    {
        Rig rig;
        QVERIFY(rig.pty.ok() && rig.line.PortOpen());
        rig.exchange.sendAfter(kRead5, 0, 300);
        QCOMPARE(rig.pty.readBytes(8), bytesOf(kRead5));
        rig.pty.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(rig.lost.count(), 1, 10000);
        QTest::qWait(400);
        QCOMPARE(rig.replied.count(), 0);
        QVERIFY(!rig.exchange.isOpen());
    }

    // The line put back as it was: a port the run opened closed again, the
    // rate and the way of reading restored; an open one left open.
    void savedLinePutBack_data()
    {
        QTest::addColumn<bool>("wasOpen");
        QTest::newRow("was closed") << false;
        QTest::newRow("was open") << true;
    }
    void savedLinePutBack()
    {
        QFETCH(bool, wasOpen);
        PtyPair pty;
        pty.mapPort(1);
        CommControl line;
        line.setDeviceResolver(PortMap::fallbackDevice);
        line.setSettings(QStringLiteral("4800,n,8,1"));
        line.setRThreshold(31);
        line.setInputLen(5);
        line.setInputMode(0);
        if (wasOpen)
            QVERIFY(line.setPortOpen(true));
        const SavedLine saved = SavedLine::of(line);
        if (!wasOpen)
            QVERIFY(line.setPortOpen(true));
        line.setSettings(QStringLiteral("38400,n,8,1"));
        TryExchange(line).open();
        QVERIFY(pty.write(hexBytes("5555")));
        QTRY_VERIFY(line.InBufferCount() > 0);
        saved.putBack(line);
        QCOMPARE(line.PortOpen(), wasOpen);
        QCOMPARE(line.Settings(), QStringLiteral("4800,n,8,1"));
        QCOMPARE(line.RThreshold(), 31);
        QCOMPARE(line.InputLen(), 5);
        QCOMPARE(line.InputMode(), 0);
        if (wasOpen)
            QCOMPARE(line.InBufferCount(), 0);
    }

    // A try's time-out and retries as the boxes give them.
    void tryEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("timeout"); // -1: refused
        QTest::addColumn<int>("retries");
        QTest::newRow("blank") << QStringLiteral(" ") << 0 << -1;
        QTest::newRow("0") << QStringLiteral("0") << -1 << 0;
        QTest::newRow("1") << QStringLiteral("1") << 1 << 1;
        QTest::newRow("5 with blanks") << QStringLiteral(" 5\t") << 5 << 5;
        QTest::newRow("6") << QStringLiteral("6") << 6 << -1;
        QTest::newRow("10000") << QStringLiteral("10000") << 10000 << -1;
        QTest::newRow("10001") << QStringLiteral("10001") << -1 << -1;
        QTest::newRow("-1") << QStringLiteral("-1") << -1 << -1;
        QTest::newRow("letters") << QStringLiteral("5ms") << -1 << -1;
    }
    void tryEntries()
    {
        QFETCH(QString, text);
        QFETCH(int, timeout);
        QFETCH(int, retries);
        QCOMPARE(tryentry::timeoutMs(text).value_or(-1), timeout);
        QCOMPARE(tryentry::retries(text).value_or(-1), retries);
    }
};

QTEST_GUILESS_MAIN(TryExchangeTest)
#include "test_try_exchange.moc"
