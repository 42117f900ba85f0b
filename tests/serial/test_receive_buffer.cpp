// The receive bookkeeping of the serial control, driven chunk by chunk without
// a port: the cases where the order of chunks, takes and deliveries decides
// what the caller is told.
#include "serial/receive_buffer.h"

#include <QStringList>
#include <QTest>

// Replays short scripts of steps against a ReceiveBuffer and checks which event comes due after
// them. Each data row is one script, and the test slot parses it and runs its steps in order on a
// fresh buffer, so no state passes between rows. A failed check leaves the slot at once, so the
// later steps of that row do not run.
class TestReceiveBuffer : public QObject {
    Q_OBJECT
private slots:
    void notifications_data();
    void notifications();
};

void TestReceiveBuffer::notifications_data()
{
    // Steps, separated by ';': "threshold n", "append n" (n bytes arrive),
    // "take n" (Input with InputLen n), "clear", "close", "size n" (bytes
    // waiting), and "deliver none|overflow|receive" (what the next turn of the
    // event loop hands out).
    QTest::addColumn<QString>("steps");

    // The buffer holds 65536 bytes, so both chunks of 100 are lost whole. The first reports the
    // overflow; the second adds nothing until bytes are taken.
    QTest::newRow("flood against a full, undrained buffer is no new receive")
        << "threshold 1; append 65536; deliver receive; append 100; deliver overflow;"
           " append 100; deliver none; size 65536";
    // The 5 bytes still waiting meet the threshold of 3, yet only arriving bytes may raise a
    // receive.
    QTest::newRow("an empty chunk is no new receive")
        << "threshold 3; append 5; deliver receive; append 0; deliver none";
    QTest::newRow("a chunk that just fills the buffer is no overflow")
        << "append 65000; append 536; deliver none; size 65536";
    // After the take, 65535 bytes wait, so one byte of the chunk of 2 fits and the other is lost:
    // a new overflow.
    QTest::newRow("one overflow per flood, a new one once bytes are taken")
        << "append 65537; append 1; deliver overflow; append 7; deliver none;"
           " take 1; size 65535; append 2; deliver overflow; deliver none";
    QTest::newRow("discarding keeps an overflow not yet reported")
        << "append 70000; clear; deliver overflow; deliver none; size 0";
    QTest::newRow("overflow goes before the receive it came with")
        << "threshold 10; append 65537; deliver overflow; deliver receive; deliver none";
    // The last receive also shows that closing emptied the buffer: in a full one, the single byte
    // would overflow first.
    QTest::newRow("closing drops what was due, keeps the threshold")
        << "threshold 1; append 65537; close; deliver none; append 1; deliver receive";
    // No byte arrives between the two receives; the 3 waiting meet the threshold as it is set.
    QTest::newRow("setting the threshold again re-arms it")
        << "threshold 2; append 3; deliver receive; deliver none; threshold 2; deliver receive";
    // Taking 1 of 4 leaves 3, which withdraws the pending receive; the next byte brings it back.
    QTest::newRow("bytes taken below the threshold before delivery")
        << "threshold 4; append 4; take 1; deliver none; append 1; deliver receive";
}

void TestReceiveBuffer::notifications()
{
    QFETCH(QString, steps);
    ReceiveBuffer rx;
    const QStringList list = steps.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int s = 0; s < list.size(); ++s) {
        // Skipping empty parts drops the blank that follows each ';'.
        const QStringList words = list[s].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(words.size() == 2 || words.size() == 1, qPrintable(list[s]));
        const QString op = words[0];
        // value() gives an empty string for one-word steps such as "clear", where words[1] would
        // be out of range.
        const QString arg = words.value(1);
        const std::size_t n = arg.toULongLong();
        const QByteArray where = QStringLiteral("step %1: %2").arg(s + 1).arg(list[s].trimmed()).toUtf8();
        if (op == QLatin1String("threshold")) {
            rx.setThreshold(n);
        } else if (op == QLatin1String("append")) {
            const std::string chunk(n, 'x');
            rx.append(chunk.data(), chunk.size());
        } else if (op == QLatin1String("take")) {
            rx.take(n);
        } else if (op == QLatin1String("clear")) {
            rx.clear();
        } else if (op == QLatin1String("close")) {
            rx.reset();
        } else if (op == QLatin1String("size")) {
            QVERIFY2(rx.size() == n, where.constData());
        } else if (op == QLatin1String("deliver")) {
            const ReceiveBuffer::Event expected = arg == QLatin1String("overflow") ? ReceiveBuffer::Event::Overflow
                : arg == QLatin1String("receive")                                ? ReceiveBuffer::Event::Receive
                                                                                 : ReceiveBuffer::Event::None;
            // A misspelt event name maps to None above, and would otherwise pass as "none".
            QVERIFY2(arg == QLatin1String("none") || expected != ReceiveBuffer::Event::None, where.constData());
            // due() is asked first, because nextEvent() uses up the event it hands out.
            QVERIFY2(rx.due() == (expected != ReceiveBuffer::Event::None), where.constData());
            QVERIFY2(rx.nextEvent() == expected, where.constData());
        } else {
            QFAIL(where.constData());
        }
    }
}

QTEST_APPLESS_MAIN(TestReceiveBuffer)
#include "test_receive_buffer.moc"
