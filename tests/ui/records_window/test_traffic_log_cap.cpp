// The traffic log's table at the log's cap: between two syncs the log drops
// its oldest rows while the view goes on painting and copying the rows it
// was told about. Each row carries its own number in its bytes, so a row
// shown from the wrong place (or from freed memory) shows the wrong number.
#include "records/traffic_log.h"
#include "traffic_log_model.h"
#include "table_follower.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace zpv::rec;

namespace {

constexpr int kCap = 50;

void addNumbered(TrafficLog &log, int n)
{
    const std::uint8_t bytes[2] = {std::uint8_t(n >> 8), std::uint8_t(n & 0xFF)};
    log.addSent(TimeUs(n) * 1000, bytes, 2);
}

QString hexOf(int n) { return QString::asprintf("%02X %02X", n >> 8, n & 0xFF); }

} // namespace

class TestTrafficLogCap : public QObject {
    Q_OBJECT
private slots:
    void rowsDroppedBetweenSyncs_data()
    {
        QTest::addColumn<int>("dropped");
        QTest::newRow("one row") << 1;
        QTest::newRow("twenty rows (one sync at 50 ms)") << 20;
        QTest::newRow("every row shown") << kCap;
        QTest::newRow("more than the cap") << kCap + 30;
    }

    void rowsDroppedBetweenSyncs()
    {
        QFETCH(int, dropped);
        TrafficLog log(kCap);
        TrafficLogModel model(log);
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(4);
        view.resize(600, kCap * 4 + 60); // every row in sight, so each is painted
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        int added = 0;
        for (; added < kCap; ++added)
            addNumbered(log, added);
        model.sync();
        QCOMPARE(model.rowCount(), kCap);
        view.selectAll();

        for (int i = 0; i < dropped; ++i)
            addNumbered(log, added++);
        QCOMPARE(log.dropped(), std::uint64_t(dropped));
        // The view still has kCap rows: paint them and read every cell.
        QVERIFY(!view.grab().isNull());
        for (int r = 0; r < model.rowCount(); ++r) {
            const QVariant hex = model.index(r, TrafficLogModel::Hex).data();
            if (r < dropped) {
                QVERIFY2(!hex.isValid(), qPrintable(QStringLiteral("row %1 is gone but shows %2").arg(r).arg(hex.toString())));
                QVERIFY(model.find(r) == nullptr);
                QVERIFY(!model.index(r, TrafficLogModel::Time).data(Qt::ToolTipRole).isValid());
            } else {
                QCOMPARE(hex.toString(), hexOf(r));
            }
        }
        // Copying the whole selection takes only the rows still held.
        const QStringList lines = QString::fromStdString(model.rowsText(view.selectionModel()->selectedRows()))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), std::max(0, kCap - dropped));
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].contains(QLatin1Char('\t') + hexOf(dropped + i) + QLatin1Char('\t')), qPrintable(lines[i]));

        // The next sync shows what the log holds now, in order.
        model.sync();
        QCOMPARE(model.rowCount(), kCap);
        QVERIFY(!view.grab().isNull());
        for (int r = 0; r < kCap; ++r)
            QCOMPARE(model.index(r, TrafficLogModel::Hex).data().toString(), hexOf(added - kCap + r));
    }

    // At the cap, a view scrolled away from the end stays on the rows it
    // shows while older rows are dropped, until those rows go themselves;
    // a view at the end goes on following.
    void viewStaysOnItsRowsAtTheCap_data()
    {
        QTest::addColumn<int>("topRow");   // the row scrolled to the top; -1: at the end
        QTest::addColumn<QList<int>>("batches"); // rows added between two syncs
        QTest::addColumn<int>("wantTop");  // the log row shown at the top after them; -1: the newest at the bottom
        constexpr int cap = 200;
        QTest::newRow("one row a sync") << 100 << QList<int>{1, 1, 1, 1} << 100;
        QTest::newRow("forty rows a sync") << 100 << QList<int>{40, 40} << 100;
        QTest::newRow("the top row goes") << 100 << QList<int>{40, 40, 40} << cap + 120 - cap;
        QTest::newRow("first row at the top") << 0 << QList<int>{5} << cap + 5 - cap;
        QTest::newRow("following") << -1 << QList<int>{40, 40} << -1;
    }

    void viewStaysOnItsRowsAtTheCap()
    {
        QFETCH(int, topRow);
        QFETCH(QList<int>, batches);
        QFETCH(int, wantTop);
        constexpr int cap = 200;
        TrafficLog log(cap);
        TrafficLogModel model(log);
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(600, 300);
        TableFollower follower(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int added = 0;
        for (; added < cap; ++added)
            addNumbered(log, added);
        model.sync();
        QApplication::processEvents();
        if (topRow >= 0) {
            view.scrollTo(model.index(topRow, 0), QAbstractItemView::PositionAtTop);
            QVERIFY(!follower.following());
        }
        const auto shownTop = [&] { return model.index(view.indexAt(QPoint(1, 1)).row(), TrafficLogModel::Hex).data().toString(); };
        if (topRow >= 0)
            QCOMPARE(shownTop(), hexOf(topRow));
        for (int batch : batches) {
            for (int i = 0; i < batch; ++i)
                addNumbered(log, added++);
            model.sync();
            follower.catchUp();
            QApplication::processEvents();
        }
        if (wantTop >= 0) {
            QCOMPARE(shownTop(), hexOf(wantTop));
            QVERIFY(!follower.following());
        } else {
            QVERIFY(follower.following());
            const int bottom = view.indexAt(QPoint(1, view.viewport()->height() - 2)).row();
            QCOMPARE(model.index(bottom, TrafficLogModel::Hex).data().toString(), hexOf(added - 1));
        }
    }
};

QTEST_MAIN(TestTrafficLogCap)
#include "test_traffic_log_cap.moc"
