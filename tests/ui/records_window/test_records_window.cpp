// The records window's views over what the recorder holds: the log table as
// rows come and the cap drops them, copying rows, and the chart's spans,
// following and decimation. The recorder is fed through a feed of the
// test's, with a clock of the test's.
#include "support/csv_reader.h"
#include "support/row_registers.h"
#include "support/message_catcher.h"
#include "support/waits.h"
#include "codec/number_text.h"
#include "background_save.h"
#include "support/fake_feed.h"
#include "frm_records.h"
#include "records/reply_timeout.h"
#include "readings_model.h"
#include "records_recorder.h"
#include "traffic_log_model.h"
#include "trend_chart.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace zpv::rec;

namespace {

TimeUs g_now = 0;
TimeUs testClock() { return g_now; }

const QByteArray kRequest = QByteArray::fromHex("01030000000D840F");
const QByteArray kReply = QByteArray::fromHex("01031A09E6177000000BB807D000640000"
                                              "1B580FA000C80000000125801831");
const QByteArray kBadReply = QByteArray::fromHex("01031A09E6177000000BB807D000640000"
                                                 "1B580FA000C80000000125801830");

struct Fixture {
    Fixture()
    {
        texts.fill(QStringLiteral("0"));
        recorder.setClock(&testClock);
        r = new frmRecords(recorder);
    }
    ~Fixture() { delete r; }
    FakeFeed feed;
    RecordsRecorder recorder{feed};
    frmRecords *r = nullptr;
    // The thirteen rows as the window shows them.
    std::array<QString, 13> texts;
};

// One poll as the line and the reply handling report it, `ms` after 1e15 us:
// the read writes the rows' texts, `temperature` in row 0, from `station`.
void poll(Fixture &f, double ms, const QByteArray &reply, const QString &temperature = QStringLiteral("25.34"),
          int station = 1)
{
    g_now = TimeUs(1e15 + ms * 1000);
    emit f.feed.sent(kRequest);
    emit f.feed.arrived(reply);
    emit f.feed.blockTaken();
    f.texts[0] = temperature;
    RowsShown rows;
    rows.mask = 0x1FFF;
    for (std::size_t k = 0; k < rows.registers.size(); ++k)
        rows.registers[k] = registerFor(int(k), f.texts[k]);
    rows.station = station;
    rows.port = 1;
    rows.baud = 9600;
    emit f.feed.rowsShown(rows);
}

} // namespace

class RecordsWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
private slots:
    void initTestCase()
    {
        // The settings of this run, never the user's.
        QVERIFY(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    // The table follows the log row for row, through the cap, whatever the filter.
    void logTableFollowsTheLog_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("rowsPerPoll");
        QTest::newRow("all") << int(TrafficLogModel::All) << 2;
        QTest::newRow("faults only") << int(TrafficLogModel::FaultsOnly) << 1;
        QTest::newRow("sent only") << int(TrafficLogModel::SentOnly) << 1;
    }

    void logTableFollowsTheLog()
    {
        QFETCH(int, filter);
        QFETCH(int, rowsPerPoll);
        // A model over a log of its own, fed as the recorder feeds its log.
        TrafficLog feed(6);
        TrafficLogModel model(feed);
        model.setFilter(TrafficLogModel::Filter(filter));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        const auto add = [&](int i) {
            feed.addSent(i * 100, reinterpret_cast<const std::uint8_t *>(kRequest.constData()), 8);
            feed.addReceived(i * 100 + 40, reinterpret_cast<const std::uint8_t *>(kBadReply.constData()), 31);
        };
        for (int i = 0; i < 2; ++i)
            add(i);
        model.sync();
        QCOMPARE(model.rowCount(), 2 * rowsPerPoll);
        for (int i = 2; i < 7; ++i)
            add(i); // 14 rows into a log of 6
        model.sync();
        QCOMPARE(model.rowCount(), 3 * rowsPerPoll);
        QVERIFY(!removed.isEmpty());
        // The oldest row shown is the oldest the log still holds that matches.
        const TrafficEntry &first = *model.find(0);
        QCOMPARE(first.time, filter == TrafficLogModel::FaultsOnly ? TimeUs(440) : TimeUs(400));
        QCOMPARE(model.index(model.rowCount() - 1, TrafficLogModel::Time).data().isValid(), true);
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.find(i)->time >= 400, true);
    }

    // The readings table shows the record's rows and texts through its cap,
    // also when more rows were dropped between two looks than it showed.
    void readingsTableFollowsTheRecord()
    {
        ReadingsRecord record(3);
        ReadingsModel model(record);
        // Row 2 (继电状态) shows its register as a whole number.
        const int column = ReadingsModel::FirstRow + 2;
        const auto add = [&](int i) {
            RegisterArray registers{};
            registers[2] = std::uint16_t(i);
            record.add(TimeUs(i), 0x1FFF, registers, zpv::Verdict::Good, 40 + i, LineUsed{3, 19200});
        };
        QCOMPARE(model.rowCount(), 0);
        add(1);
        add(2);
        model.sync();
        QCOMPARE(model.rowCount(), 2);
        add(3);
        add(4);
        model.sync();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, column).data().toString(), QStringLiteral("2"));
        for (int i = 5; i <= 12; ++i)
            add(i);
        model.sync();
        QCOMPARE(model.rowCount(), 3);
        QStringList shown;
        for (int r = 0; r < 3; ++r)
            shown << model.index(r, column).data().toString();
        QCOMPARE(shown, QStringList({"10", "11", "12"}));
        // Each row names the station that answered, the port and the rate.
        QCOMPARE(model.index(2, ReadingsModel::Station).data().toInt(), 52);
        QCOMPARE(model.index(2, ReadingsModel::Port).data().toString(), QStringLiteral("COM3"));
        QCOMPARE(model.index(2, ReadingsModel::Rate).data().toString(), QStringLiteral("19200"));
        QCOMPARE(model.index(2, ReadingsModel::FirstRow).data().toString(), QStringLiteral("0.00"));
        QStringList headers;
        for (int c = 0; c <= ReadingsModel::FirstRow; ++c)
            headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, QStringList({"时间", "站号", "串口", "通信波特率", "温度值"}));
        QCOMPARE(model.columnCount(), 18);
        QCOMPARE(model.headerData(ReadingsModel::kStatusColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("状态"));
    }

    void copiesSelectedRows()
    {
        Fixture f;
        for (int i = 0; i < 3; ++i)
            poll(f, i * 50.0, i == 1 ? kBadReply : kReply);
        f.r->tabRecords->setCurrentIndex(1);
        f.r->refresh();
        QCOMPARE(f.r->tblLog->model()->rowCount(), 6);
        f.r->tblLog->selectionModel()->select(f.r->tblLog->model()->index(3, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.r->tblLog->selectionModel()->select(f.r->tblLog->model()->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.r->copySelectedRows();
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(QStringLiteral("\t发送\t01 03 00 00 00 0D 84 0F\t")), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("\t接收\t01 03 1A")), qPrintable(lines[1]));
        QVERIFY(lines[1].endsWith(QStringLiteral("CRC 错误 · 应答 0.0 ms")));
    }

    // Before any reading the chart shows no time axis; close limits keep
    // their names apart; the legend stays off the data; a bad reading draws
    // nothing and moves no scale; a saved picture carries its caption.
    void chartLooks()
    {
        Fixture f;
        f.r->resize(900, 600);
        f.r->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.r));
        TrendChart *plot = f.r->plotTrend;
        plot->refresh(f.recorder.readings());
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(plot->showsEmpty());
        QCOMPARE(plot->emptyText(), QStringLiteral("尚无读数"));
        // Before any reading the legend names the lines that will come, and
        // the plot keeps its width.
        QStringList legend;
        for (int i = 0; i < plot->legend->itemCount(); ++i)
            legend << static_cast<QCPPlottableLegendItem *>(plot->legend->item(i))->plottable()->name();
        QCOMPARE(legend, QStringList({"继电状态", "温度值", "湿度值"}));
        QVERIFY(plot->axisRect()->width() > plot->width() / 2);

        f.texts[3] = QStringLiteral("30.00");
        f.texts[4] = QStringLiteral("29.90");
        for (int i = 0; i < 3; ++i)
            poll(f, i * 500.0, kReply);
        plot->refresh(f.recorder.readings());
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(!plot->showsEmpty());
        const auto rectOf = [](const QCPItemText *t) {
            return QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).normalized();
        };
        QVERIFY(plot->limitLabel(0)->visible() && plot->limitLabel(1)->visible());
        QVERIFY2(!rectOf(plot->limitLabel(0)).intersects(rectOf(plot->limitLabel(1))), "limit names overprint");
        QVERIFY(!QRectF(plot->legend->outerRect()).intersects(QRectF(plot->axisRect()->rect())));

        const QCPRange before = plot->yAxis->range();
        poll(f, 1500.0, kBadReply, QStringLiteral("-372.65"));
        plot->refresh(f.recorder.readings());
        QCOMPARE(plot->temperatureGraph()->dataCount(), 3);
        QCOMPARE(plot->yAxis->range(), before);
        QCOMPARE(f.recorder.readings().size(), std::size_t(4));
        QCOMPARE(QString::fromUtf8(zpv::verdictText(f.recorder.readings().verdict(3))), QStringLiteral("CRC 错误"));

        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain.png"));
        const QString captioned = dir.filePath(QStringLiteral("曲线.png"));
        const int rows = plot->plotLayout()->rowCount();
        QVERIFY(plot->toPixmap().save(plain, "PNG"));
        QVERIFY(plot->pictureWithCaption(QStringLiteral("ZPV-4120 曲线 COM1 站号 1")).save(captioned, "PNG"));
        QCOMPARE(plot->plotLayout()->rowCount(), rows); // the caption was for the picture only
        const QImage a(plain), b(captioned);
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(a.size(), b.size());
        // The caption takes the top rows, above the legend: the first row of
        // ink lies as high, and the legend's comes lower.
        const auto firstInkRow = [](const QImage &img) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        return y;
            return -1;
        };
        QVERIFY(firstInkRow(b) >= 0 && firstInkRow(b) <= firstInkRow(a));
        QVERIFY(a.copy(0, 0, a.width(), 40) != b.copy(0, 0, b.width(), 40));
    }

    // The controller search takes the line while a poll's reply is on its
    // way and holds it for seconds: the run's counts neither miss that reply
    // nor take the search's time for a polling period.
    void searchLeavesThePollingCountsAlone()
    {
        Fixture f;
        poll(f, 0, kReply);
        poll(f, 50, kReply);
        g_now = TimeUs(1e15 + 100'000);
        emit f.feed.sent(kRequest);
        f.recorder.setSearchMarked(true);
        emit f.feed.arrived(kReply);
        emit f.feed.blockTaken();
        const QByteArray probe = QByteArray::fromHex("FA0300000001" "9181");
        for (int i = 0; i < 3; ++i) {
            g_now = TimeUs(1e15 + 200'000 + i * 1'000'000);
            emit f.feed.sent(probe);
        }
        f.recorder.setSearchMarked(false);
        poll(f, 8000, kReply);
        poll(f, 8050, kReply);
        const LineStats::Summary s = f.recorder.stats().summary();
        QCOMPARE(s.requests, std::uint64_t(5));
        QCOMPARE(s.replies, std::uint64_t(4));
        QCOMPARE(s.missing, std::uint64_t(0));
        QCOMPARE(s.periodMaxMs.value_or(-1), 50.0);
        // No later reply is paired with the request the search cut off.
        QCOMPARE(s.replyMaxMs.value_or(-1), 0.0);
    }

    // A change of the line settings is a row when it is made, at the new
    // rate, after what arrived before it.
    void lineChangeIsARowWhenMade()
    {
        Fixture f;
        poll(f, 0, kReply);
        g_now = TimeUs(1e15 + 500'000);
        f.feed.settings = QStringLiteral("19200,N,8,1");
        emit f.feed.lineChanged();
        const TrafficEntry &row = f.recorder.log().rows().back();
        QCOMPARE(QString::fromStdString(row.note()), QStringLiteral("线路设置改为：19200,N,8,1"));
        QCOMPARE(row.baud, 19200);
        QCOMPARE(row.time, g_now);
        QCOMPARE(f.recorder.log().at(f.recorder.log().size() - 2).baud, 9600);
        const std::size_t rows = f.recorder.log().size();
        emit f.feed.lineChanged(); // nothing new: no row
        QCOMPARE(f.recorder.log().size(), rows);
    }

    // Steady polling leaves the recorder's timers at rest: each reply is
    // taken before its quiet time and paired before its time-out. A request
    // left unanswered wakes it once at its time-out, in whole milliseconds
    // up, and again for what is left when woken early.
    void timersRestWhilePolling()
    {
        Fixture f;
        auto *quiet = f.recorder.findChild<QTimer *>(QStringLiteral("tmrQuiet"));
        auto *timeouts = f.recorder.findChild<QTimer *>(QStringLiteral("tmrReplyTimeout"));
        QVERIFY(quiet && timeouts);
        for (int k = 0; k < 4; ++k) {
            poll(f, 50.0 * k, kReply);
            QVERIFY(!quiet->isActive());
            QVERIFY(!timeouts->isActive());
        }
        g_now = TimeUs(1e15 + 200'000);
        emit f.feed.sent(kRequest);
        QVERIFY(timeouts->isActive());
        QCOMPARE(timeouts->interval(), kMinReplyTimeoutMs);
        // A reply coming in: its flush decides.
        emit f.feed.arrived(kReply.left(5));
        QVERIFY(quiet->isActive());
        QVERIFY(!timeouts->isActive());
        g_now += 500;
        emit f.feed.sent(kRequest);
        QVERIFY(!quiet->isActive());
        QVERIFY(timeouts->isActive());
        QCOMPARE(f.recorder.log().waiting(), std::size_t(1));
        const std::uint64_t rows = f.recorder.log().added();
        // Half a millisecond short of the deadline when it fires: one more.
        g_now = TimeUs(1e15 + 200'500) + std::int64_t(kMinReplyTimeoutMs) * 1000 - 500;
        QTRY_COMPARE_WITH_TIMEOUT(timeouts->interval(), 1, kHangMs);
        QCOMPARE(f.recorder.log().added(), rows);
        g_now += 500;
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.log().added(), rows + 1, kHangMs);
        QVERIFY(f.recorder.log().rows().back().unanswered);
        QVERIFY(!timeouts->isActive());
        // A reply taken while a second request waits leaves that one timed.
        emit f.feed.sent(kRequest);
        emit f.feed.sent(kRequest);
        emit f.feed.arrived(kReply);
        QVERIFY(!timeouts->isActive());
        emit f.feed.blockTaken();
        QCOMPARE(f.recorder.log().waiting(), std::size_t(1));
        QVERIFY(timeouts->isActive());
        g_now += std::int64_t(kMinReplyTimeoutMs) * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder.log().rows().back().unanswered, kHangMs);
        // The search taking the line lets the waiting request go: nothing left to time.
        emit f.feed.sent(kRequest);
        QVERIFY(timeouts->isActive());
        f.recorder.setSearchMarked(true);
        QCOMPARE(f.recorder.log().waiting(), std::size_t(0));
        QVERIFY(!timeouts->isActive());
    }

    // The reply time-out: from the line until set, a new window keeps what
    // was set, text that is no time-out is refused with a box and undone.
    void replyTimeoutIsSetAndKept()
    {
        const auto *request = reinterpret_cast<const std::uint8_t *>(kRequest.constData());
        const auto timeoutOf = [&](const Fixture &f) { return f.recorder.log().replyTimeoutUs(request, 8); };
        {
            Fixture f;
            MessageCatcher catcher;
            poll(f, 0, kReply);
            QVERIFY(f.r->txtReplyTimeout->text().isEmpty());
            // 13 registers at 9600: 47.9 ms of line time and the turnaround, under the floor.
            QCOMPARE(timeoutOf(f), std::int64_t(kMinReplyTimeoutMs) * 1000);
            f.r->txtReplyTimeout->setText(QStringLiteral("1500"));
            emit f.r->txtReplyTimeout->editingFinished();
            QCOMPARE(timeoutOf(f), std::int64_t(1'500'000));
            // Sent now, it is missing only once that time has passed.
            g_now = TimeUs(1e15 + 100'000);
            emit f.feed.sent(kRequest);
            const std::uint64_t rows = f.recorder.log().added();
            g_now += 1'400'000;
            QTest::qWait(200);
            QCOMPARE(f.recorder.log().added(), rows);
            g_now += 200'000;
            QTRY_COMPARE_WITH_TIMEOUT(f.recorder.log().added(), rows + 1, kHangMs);
            QVERIFY(f.recorder.log().rows().back().unanswered);
            for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("60001")}) {
                f.r->txtReplyTimeout->setText(bad);
                emit f.r->txtReplyTimeout->editingFinished();
                QCOMPARE(f.r->txtReplyTimeout->text(), QStringLiteral("1500"));
            }
            QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 3, kHangMs);
            QCOMPARE(catcher.texts().at(0), QStringLiteral("应答超时须为 1 到 60000 之间的整数毫秒，留空则按线路自动。"));
            QCOMPARE(timeoutOf(f), std::int64_t(1'500'000));
        }
        {
            Fixture f;
            QCOMPARE(f.r->txtReplyTimeout->text(), QStringLiteral("1500"));
            QCOMPARE(timeoutOf(f), std::int64_t(1'500'000));
            f.r->txtReplyTimeout->setText(QStringLiteral(" "));
            emit f.r->txtReplyTimeout->editingFinished();
            poll(f, 0, kReply);
            QCOMPARE(timeoutOf(f), std::int64_t(kMinReplyTimeoutMs) * 1000);
        }
        Fixture f;
        QVERIFY(f.r->txtReplyTimeout->text().isEmpty());
    }

    // A save over the file being recorded is refused with a box, and the
    // recording goes on into the file as it was; any other name saves.
    void savesRefuseTheRecordedFile_data()
    {
        QTest::addColumn<QString>("save"); // "data", "log" or "picture"
        QTest::addColumn<QString>("name"); // as the save is given it
        QTest::addColumn<bool>("refused");
        QTest::newRow("data, same name") << "data" << "r.csv" << true;
        QTest::newRow("data, same file spelled otherwise") << "data" << "./sub/../r.csv" << true;
        QTest::newRow("log, same name") << "log" << "r.csv" << true;
        QTest::newRow("data, another name") << "data" << "other.csv" << false;
        QTest::newRow("picture, same name") << "picture" << "r.csv" << true;
        QTest::newRow("picture, another name") << "picture" << "曲线.png" << false;
    }

    void savesRefuseTheRecordedFile()
    {
        QFETCH(QString, save);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        Fixture f;
        MessageCatcher catcher;
        QVERIFY(f.r->startRecordingTo(path));
        for (int i = 0; i < 3; ++i)
            poll(f, i * 50.0, kReply);
        const QString target = dir.path() + QLatin1Char('/') + name;
        if (save == QLatin1String("data"))
            f.r->saveDataTo(target);
        else if (save == QLatin1String("log"))
            f.r->saveLogTo(target);
        else
            f.r->savePictureTo(target);
        if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
            QCOMPARE(catcher.messages[0].text, QStringLiteral("不能保存到正在记录的文件。"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f.r->lblSaveState->text().startsWith(QStringLiteral("已保存")), kHangMs);
            if (save == QLatin1String("picture"))
                QVERIFY(!QImage(target, "PNG").isNull());
            else
                QCOMPARE(zpvtest::readCsvFile(target).size(), std::size_t(4));
            QCOMPARE(catcher.messages.size(), 0);
        }
        QVERIFY(f.recorder.recording());
        poll(f, 150.0, kReply);
        const zpvtest::Table t = zpvtest::readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(5)); // the header and four rows, in order
        QCOMPARE(t[1][0] < t[4][0], true);
    }

    // The log's save holds the rows the filter shows, says so, and names the
    // stations and rates those rows span; each text row's time has its date.
    void logSaveTakesWhatTheFilterShows()
    {
        QTemporaryDir dir;
        Fixture f;
        poll(f, 0, kReply);
        f.feed.settings = QStringLiteral("19200,N,8,1");
        poll(f, 500, kBadReply);
        poll(f, 1000, kReply);
        f.feed.settings = QStringLiteral("9600,N,8,1"); // the line at saving is not what the rows span
        const std::size_t all = f.recorder.log().size();
        f.r->tabRecords->setCurrentIndex(1);
        QSignalSpy done(f.r->saver(), &BackgroundSave::finished);
        QString saving; // what the window says while it saves
        const auto save = [&](const QString &name) {
            const QString path = dir.filePath(name);
            f.r->saveLogTo(path);
            saving = f.r->lblSaveState->text();
            const int before = done.size();
            [&] { QTRY_COMPARE_WITH_TIMEOUT(done.size(), before + 1, kHangMs); }();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                  : QStringList();
        };
        f.r->cboLogFilter->setCurrentIndex(TrafficLogModel::FaultsOnly);
        QStringList lines = save(QStringLiteral("faults.txt"));
        QCOMPARE(lines.size(), 4 + 1);
        QCOMPARE(lines[2], QStringLiteral("# 所含：仅故障的 1 行（共 %1 行），站号 1，19200 bit/s").arg(all));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t19200\t接收\t01 03 1A )"))
                     .match(lines[4])
                     .hasMatch(),
                 qPrintable(lines[4]));
        QCOMPARE(saving, QStringLiteral("正在保存仅故障的 1 行（共 %1 行）…").arg(all));
        save(QStringLiteral("faults.csv"));
        QCOMPARE(zpvtest::readCsvFile(dir.filePath(QStringLiteral("faults.csv"))).size(), std::size_t(2));

        f.r->cboLogFilter->setCurrentIndex(TrafficLogModel::All);
        lines = save(QStringLiteral("all.txt"));
        QCOMPARE(lines.size(), 4 + int(all));
        QCOMPARE(lines[2], QStringLiteral("# 所含：全部 %1 行，站号 1，9600, 19200 bit/s").arg(all));
        QCOMPARE(saving, QStringLiteral("正在保存全部 %1 行…").arg(all));
    }

    // Someone does something to the recorded file: the recording stops at
    // the next row, the box says what became of the rows, and the label
    // no longer names a file being recorded.
    void recordingTellsWhatBecameOfItsFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << "delete" << QStringLiteral("记录已停止：文件已被删除，已写入的数据随文件一起删除。");
        QTest::newRow("moved") << "move" << QStringLiteral("记录已停止：文件已被移走或改名，已写入的数据在移走后的文件中。");
        QTest::newRow("renamed over")
            << "rename over" << QStringLiteral("记录已停止：文件已被另一个同名文件替换，已写入的数据随原文件一起丢失。");
        QTest::newRow("copied over")
            << "copy over" << QStringLiteral("记录已停止：文件已被其他程序改写，文件中已写入的数据可能不完整。");
    }

    void recordingTellsWhatBecameOfItsFile()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        const QString moved = dir.filePath(QStringLiteral("moved.csv"));
        Fixture f;
        MessageCatcher catcher;
        QVERIFY(f.r->startRecordingTo(path));
        for (int i = 0; i < 2; ++i)
            poll(f, i * 50.0, kReply);
        QVERIFY(f.r->lblRecording->text().contains(QDir::toNativeSeparators(path)));
        const auto writeOther = [](const QString &to) {
            QFile other(to);
            return other.open(QIODevice::WriteOnly | QIODevice::Truncate) && other.write("other\n") == 6;
        };
        if (action == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        } else if (action == QLatin1String("move")) {
            QVERIFY(QFile::rename(path, moved));
        } else if (action == QLatin1String("rename over")) {
            QVERIFY(writeOther(dir.filePath(QStringLiteral("o.txt"))));
            QVERIFY(::rename(QFile::encodeName(dir.filePath(QStringLiteral("o.txt"))).constData(),
                             QFile::encodeName(path).constData())
                    == 0);
        } else {
            QVERIFY(writeOther(path));
        }
        poll(f, 100.0, kReply);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, message);
        QVERIFY(!f.recorder.recording());
        QCOMPARE(f.r->lblRecording->text(), QStringLiteral("未在记录"));
        if (action == QLatin1String("move")) {
            QCOMPARE(zpvtest::readCsvFile(moved).size(), std::size_t(3));
#ifdef __linux__
            QVERIFY2(catcher.messages[0].informativeText.contains(QFileInfo(moved).canonicalFilePath()),
                     qPrintable(catcher.messages[0].informativeText));
#endif
        }
        if (QFile::exists(path) && action != QLatin1String("delete"))
            QCOMPARE(QFile(path).size(), qint64(6)); // nothing of ours was written into it
    }

    // A short test fills the view until it is longer than the span; an
    // outage of more than a few periods breaks the line; a reading between
    // two outages is marked, as it has no neighbour to be joined to.
    void chartShowsShortTestsAndGaps()
    {
        Fixture f;
        f.r->resize(900, 600);
        f.r->show();
        TrendChart *plot = f.r->plotTrend;
        QCOMPARE(f.r->cboSpan->currentIndex(), 1); // 10 min
        for (int i = 0; i < 3; ++i)
            poll(f, i * 500.0, kReply);
        plot->refresh(f.recorder.readings());
        const QCPRange shortRun = plot->xAxis->range();
        QVERIFY2(shortRun.lower < 1e9 && shortRun.lower > 1e9 - 0.5 && shortRun.upper > 1e9 + 1
                     && shortRun.upper < 1e9 + 1.5,
                 qPrintable(QStringLiteral("%1 .. %2").arg(shortRun.lower - 1e9).arg(shortRun.upper - 1e9)));
        QCOMPARE(plot->lonePointsShown(), 0);

        // 46 s without readings, one reading, 46 s more, then polling again.
        poll(f, 1000.0 + 46000, kReply, QStringLiteral("26.00"));
        for (int i = 0; i < 3; ++i)
            poll(f, 1000.0 + 92000 + i * 500, kReply);
        plot->refresh(f.recorder.readings());
        QCOMPARE(plot->xAxis->range().upper, 1e9 + 94 + 94 * 0.02); // still the whole run, its ends clear
        const QCPGraph *t = plot->temperatureGraph();
        QStringList drawn;
        for (int i = 0; i < t->dataCount(); ++i)
            drawn << (std::isnan(t->data()->at(i)->value) ? QStringLiteral("-") : QString::number(t->data()->at(i)->key - 1e9));
        QCOMPARE(drawn, QStringList({"0", "0.5", "1", "-", "47", "-", "93", "93.5", "94"}));
        QCOMPARE(plot->lonePointsShown(), 2); // its temperature and its humidity

        // Past the span the view follows the newest reading again.
        for (int i = 0; i < 1300; ++i)
            poll(f, 95000.0 + i * 500, kReply);
        plot->refresh(f.recorder.readings());
        QCOMPARE(plot->xAxis->range().size(), 600.0);
    }

    // The lines are drawn in strips for speed: the chart on screen and as
    // saved looks exactly as with each line drawn as one polyline, across
    // a break in the line too.
    void chartLooksTheSameInStrips()
    {
        Fixture f;
        f.r->resize(900, 600);
        f.r->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.r));
        for (int i = 0; i < 7200; ++i) { // an hour at 500 ms, without readings for a minute in it
            if (i < 3000 || i > 3120)
                poll(f, i * 500.0, kReply,
                     QString::number(25 + 1.5 * std::sin(i / 76.4) + 0.2 * std::sin(i / 11.8) + (i % 5) * 0.01, 'f', 2));
        }
        f.r->cboSpan->setCurrentIndex(2); // the last hour
        TrendChart *plot = f.r->plotTrend;
        QVERIFY(plot->temperatureGraph()->dataCount() > 200);
        // One station: its relay state is drawn too.
        const QCPGraph *relay = nullptr;
        for (int i = 0; i < plot->graphCount(); ++i)
            if (plot->graph(i)->name() == QStringLiteral("站号 1 继电状态"))
                relay = plot->graph(i);
        QVERIFY(relay && relay->visible() && relay->dataCount() > 0);
        const auto drawn = [&](bool strips) {
            plot->setLinesInStrips(strips);
            plot->replot(QCustomPlot::rpImmediateRefresh);
            return std::make_pair(plot->grab().toImage(), plot->toPixmap().toImage());
        };
        const auto whole = drawn(false), strips = drawn(true);
        QVERIFY(!whole.first.isNull() && !whole.second.isNull());
        QCOMPARE(strips.first, whole.first);
        QCOMPARE(strips.second, whole.second);
    }

    // While shown the window looks again no later than the statistics (once
    // a second) or the chart (a pixel column's time) are due, and at once
    // after a drag; the other tabs ten times a second; hidden, never.
    void looksAgainWhenDue()
    {
        Fixture f;
        f.r->resize(900, 600);
        f.r->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.r));
        for (int i = 0; i < 7200; ++i) // an hour at 500 ms
            poll(f, i * 500.0, kReply);
        TrendChart *plot = f.r->plotTrend;
        f.r->cboSpan->setCurrentIndex(0); // a minute: a column is under 100 ms
        f.r->refresh();
        QVERIFY(f.r->tmrRefresh->isActive());
        QCOMPARE(f.r->tmrRefresh->interval(), frmRecords::kRefreshMs);
        f.r->cboSpan->setCurrentIndex(1); // ten minutes: a column is under a second
        f.r->refresh();
        const int column = plot->redrawIntervalMs(f.recorder.readings());
        QVERIFY(column > frmRecords::kRefreshMs && column < 1000);
        QVERIFY2(f.r->tmrRefresh->interval() <= column, qPrintable(QString::number(f.r->tmrRefresh->interval())));
        // Some time later, before either is due, the wait is what remains.
        QElapsedTimer since;
        since.start();
        QTest::qWait(300);
        const qint64 waited = since.elapsed();
        poll(f, 7200 * 500.0, kReply);
        f.r->refresh();
        QVERIFY2(f.r->tmrRefresh->interval() <= std::max<qint64>(frmRecords::kRefreshMs, column - waited),
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(f.r->tmrRefresh->interval()).arg(waited)));
        f.r->cboSpan->setCurrentIndex(2); // an hour: a column is some seconds
        poll(f, 7201 * 500.0, kReply);
        f.r->refresh();
        QVERIFY(plot->redrawIntervalMs(f.recorder.readings()) > 1000);
        QVERIFY2(f.r->tmrRefresh->interval() <= 1000 && f.r->tmrRefresh->interval() >= frmRecords::kRefreshMs,
                 qPrintable(QString::number(f.r->tmrRefresh->interval())));
        plot->xAxis->setRange(1e9 + 100, 1e9 + 200); // a drag
        QCOMPARE(f.r->tmrRefresh->interval(), frmRecords::kRefreshMs);
        f.r->tabRecords->setCurrentIndex(1);
        QCOMPARE(f.r->tmrRefresh->interval(), frmRecords::kRefreshMs);
        f.r->close();
        QVERIFY(!f.r->tmrRefresh->isActive());
        f.r->refresh();
        QVERIFY(!f.r->tmrRefresh->isActive());
    }

    // Following keeps the newest reading at the right edge of the chosen
    // span; a drag stops following; choosing a span follows again.
    void chartSpansAndFollowing()
    {
        Fixture f;
        f.r->resize(900, 600);
        f.r->show();
        for (int i = 0; i < 7200; ++i) // an hour at 500 ms
            poll(f, i * 500.0, kReply, QString::number(20 + (i % 100) / 10.0, 'f', 2));
        const double last = 1e9 + 7199 * 0.5;
        f.r->cboSpan->setCurrentIndex(0); // 1 min
        QCOMPARE(f.r->plotTrend->xAxis->range().upper, last);
        QCOMPARE(f.r->plotTrend->xAxis->range().size(), 60.0);
        QVERIFY(f.r->chkFollow->isChecked());
        const int columns = f.r->plotTrend->axisRect()->width();
        f.r->cboSpan->setCurrentIndex(3); // all
        QCOMPARE(f.r->plotTrend->xAxis->range().lower, 1e9);
        // An hour of points drawn as at most two a pixel column.
        QVERIFY(f.r->plotTrend->temperatureGraph()->dataCount() <= 2 * columns + 4);
        QVERIFY(f.r->plotTrend->temperatureGraph()->dataCount() > columns / 2);

        // The operator drags the time axis: the view stays where it was put.
        f.r->plotTrend->xAxis->setRange(1e9 + 100, 1e9 + 200);
        QVERIFY(!f.r->chkFollow->isChecked());
        poll(f, 7200 * 500.0, kReply);
        f.r->refresh();
        QCOMPARE(f.r->plotTrend->xAxis->range().lower, 1e9 + 100);
        QCOMPARE(f.r->plotTrend->temperatureGraph()->data()->at(1)->key, 1e9 + 100);
        f.r->cboSpan->setCurrentIndex(1); // 10 min: following again
        QVERIFY(f.r->chkFollow->isChecked());
        QCOMPARE(f.r->plotTrend->xAxis->range().upper, last + 0.5);
    }
};

QTEST_MAIN(RecordsWindowTest)
#include "test_records_window.moc"
