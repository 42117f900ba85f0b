/*
 * Shows what the recorder holds as a trend chart, a traffic log and a readings table, and saves
 * each to a file. A timer calls refresh, which compares the recorder's generation with the one
 * last shown, redraws only the tab in front, and plans the next look. Setting m_shownGeneration to
 * all ones forces the next redraw. Saves copy their rows or picture on the window's thread and
 * leave the writing to BackgroundSave, whose finished signal updates the save line.
 */
#include "frm_records.h"

#include "records/csv_writer.h"
#include "records/line_time.h"
#include "records/reply_timeout.h"
#include "background_save.h"
#include "fs_path.h"
#include "readings_model.h"
#include "reply_timeout_setting.h"
#include "save_path.h"
#include "table_follower.h"
#include "records_recorder.h"
#include "traffic_log_model.h"
#include "trend_chart.h"
#include "plain_text.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

using namespace zpv::rec;

namespace {

// Hands the widget back, so that making, naming and assigning it stay one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A dash stands for a value not measured yet, which 0.0 would not tell apart from a real one.
QString ms(const std::optional<double> &v) { return v ? QString::number(*v, 'f', 1) : QStringLiteral("—"); }

// A read-only table of many rows, selected whole.
void setUpRowTable(QTableView *t)
{
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    // Fixed row heights: the view never measures a hundred thousand rows.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
}

// The rows held when a save was asked for, copied a slice per turn of the
// event loop: a full record is some seventy megabytes, too much to copy in
// one go without holding up the window. Then formatted and written a piece
// at a time on the saver's worker.
struct SliceCopy {
    // A reference to the live record, which goes on growing between slices; it must outlive the
    // copying.
    const ReadingsRecord &rec;
    BackgroundSave *saver;
    QString path;
    // Shared, because the worker goes on reading the table after this struct is gone.
    std::shared_ptr<ReadingsTable> table = std::make_shared<ReadingsTable>();
    // Rows from next up to, but not including, end. Counted since the start, a row keeps its
    // number when older rows are dropped, which an index into the held rows would not.
    std::uint64_t next = 0, end = 0; // row numbers counted since the start
};

// context owns the saver: the copy ends unfinished if it goes.
void copyNextSlice(QObject *context, const std::shared_ptr<SliceCopy> &copy)
{
    constexpr std::uint64_t kSlice = 100000;
    const ReadingsRecord &rec = copy->rec;
    // Rows the cap dropped meanwhile are gone.
    copy->next = std::min(copy->end, std::max(copy->next, rec.dropped()));
    // With 250000 rows from 0, the slices stop at 100000, 200000 and 250000, with a turn of the
    // event loop after each of the first two.
    const std::uint64_t stop = std::min(copy->end, copy->next + kSlice);
    const ReadingsTable &held = rec.table();
    ReadingsTable &table = *copy->table;
    // First slice only. The line settings in force at its first row are entered at that row, since
    // the change that brought them may lie further back.
    if (table.rows.empty()) {
        table.first = copy->next;
        table.lines.clear();
        table.lines.emplace_back(copy->next, held.line(std::size_t(copy->next - held.first)));
    }
    // From row number to index: with held.first at 5000, row 105000 is at index 100000.
    const auto from = held.rows.begin() + std::ptrdiff_t(copy->next - held.first);
    table.rows.insert(table.rows.end(), from, from + std::ptrdiff_t(stop - copy->next));
    // The line changes and typed texts of the rows taken.
    for (const auto &line : held.lines)
        if (line.first > copy->next && line.first < stop)
            table.lines.push_back(line);
    // typed is ordered by row number, so the search starts at the slice's first row and not at the
    // record's.
    for (auto it = held.typed.lower_bound(copy->next); it != held.typed.end() && it->first < stop; ++it)
        table.typed.insert(*it);
    copy->next = stop;
    if (copy->next < copy->end) {
        // context lets Qt drop the call if the window is destroyed first; the copy is then
        // released with it.
        QTimer::singleShot(0, context, [context, copy] { copyNextSlice(context, copy); });
        return;
    }
    // Nothing here changes the table after this point, so the worker can read it without a lock.
    copy->saver->start(copy->path, readingsCsvPieces(copy->table));
}

} // namespace

frmRecords::frmRecords(RecordsRecorder &recorder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_recorder(recorder)
{
    setObjectName(QStringLiteral("frmRecords"));
    setWindowTitle(QStringLiteral("记录与曲线"));
    resize(980, 680);

    m_saver = new BackgroundSave(this);
    connect(m_saver, &BackgroundSave::finished, this, [this](const QString &path, bool ok, const QString &reason) {
        // Stays in view while another save is still running.
        cmdCancelSave->setVisible(m_saver->busy());
        if (ok) {
            lblSaveState->setText(QStringLiteral("已保存：%1").arg(QDir::toNativeSeparators(path)));
        } else if (m_saveCancelled) {
            lblSaveState->setText(QStringLiteral("已取消保存"));
        } else {
            lblSaveState->setText(QStringLiteral("保存失败"));
            showFileMessage(QStringLiteral("保存失败。"), reason);
        }
    });

    auto *layout = new QVBoxLayout(this);
    tabRecords = named(new QTabWidget(this), "tabRecords");
    tabRecords->addTab(buildChartTab(), QStringLiteral("曲线"));
    tabRecords->addTab(buildLogTab(), QStringLiteral("通信记录"));
    tabRecords->addTab(buildReadingsTab(), QStringLiteral("数据记录"));
    layout->addWidget(tabRecords, 1);
    layout->addWidget(buildStats());
    auto *saveBar = new QHBoxLayout;
    lblSaveState = named(new QLabel(this), "lblSaveState");
    saveBar->addWidget(lblSaveState, 1);
    // A pipe or device that takes nothing would otherwise keep its save for ever.
    cmdCancelSave = named(new QPushButton(QStringLiteral("取消保存"), this), "cmdCancelSave");
    cmdCancelSave->hide();
    saveBar->addWidget(cmdCancelSave);
    layout->addLayout(saveBar);
    connect(cmdCancelSave, &QPushButton::clicked, this, [this] {
        m_saveCancelled = true;
        m_saver->cancel();
    });

    tmrRefresh = named(new QTimer(this), "tmrRefresh");
    tmrRefresh->setInterval(kRefreshMs);
    connect(tmrRefresh, &QTimer::timeout, this, &frmRecords::refresh);
    // Connected after the tabs are added: adding the first one already changes the current tab,
    // and refresh needs the timer and the labels, which did not exist then.
    connect(tabRecords, &QTabWidget::currentChanged, this, [this] {
        // The generation shown belongs to the tab left behind; the new tab has to be drawn even if
        // nothing was recorded since.
        m_shownGeneration = ~std::uint64_t(0);
        refresh();
    });

    connect(&m_recorder, &RecordsRecorder::recordingFailed, this, [this](const QString &message, const QString &reason) {
        // First brings the button and the recording line up to date, so they are right behind the
        // message.
        refreshReadings();
        showFileMessage(message, reason);
    });
}

QWidget *frmRecords::buildChartTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("时间跨度")));
    cboSpan = named(new QComboBox, "cboSpan");
    cboSpan->addItems({QStringLiteral("最近 1 分钟"), QStringLiteral("最近 10 分钟"), QStringLiteral("最近 1 小时"),
                       QStringLiteral("全部")});
    // Set before its signal is connected, as the slot uses plotTrend, which is made further down.
    // The chart gets the same span at the end of this method.
    cboSpan->setCurrentIndex(1);
    bar->addWidget(cboSpan);
    cboStation = named(new QComboBox, "cboStation");
    // Each entry carries its station number as data, so the slot and refreshStations do not depend
    // on the text or the position.
    cboStation->addItem(QStringLiteral("全部站号"), zpv::rec::kAllStations);
    cboStation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(cboStation);
    chkFollow = named(new QCheckBox(QStringLiteral("跟随最新")), "chkFollow");
    chkFollow->setChecked(true);
    chkFollow->setToolTip(QStringLiteral("取消即暂停；用鼠标拖动或滚轮缩放时自动暂停"));
    bar->addWidget(chkFollow);
    bar->addStretch(1);
    cmdSavePng = named(new QPushButton(QStringLiteral("保存图片…")), "cmdSavePng");
    bar->addWidget(cmdSavePng);
    v->addLayout(bar);
    plotTrend = new TrendChart(page);
    plotTrend->setMinimumHeight(300);
    v->addWidget(plotTrend, 1);

    connect(cboSpan, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        // The entries must stay in the order of kSpanSeconds; an index beyond the array leaves the
        // span as it was.
        if (i >= 0 && i < int(std::size(TrendChart::kSpanSeconds)))
            plotTrend->setSpanSeconds(TrendChart::kSpanSeconds[i]);
        // Choosing a span also ends a pause. If following was already on, toggled is not emitted,
        // so the chart is refreshed here as well.
        chkFollow->setChecked(true);
        plotTrend->refresh(m_recorder.readings());
    });
    connect(cboStation, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i < 0)
            return;
        plotTrend->setStation(cboStation->itemData(i).toInt());
        plotTrend->refresh(m_recorder.readings());
    });
    connect(chkFollow, &QCheckBox::toggled, this, [this](bool on) {
        plotTrend->setFollowing(on);
        if (on)
            plotTrend->refresh(m_recorder.readings());
    });
    // The check box and the chart set each other. This does not go round in circles, because
    // setChecked emits nothing when the state is unchanged.
    connect(plotTrend, &TrendChart::followingChanged, chkFollow, &QCheckBox::setChecked);
    // A drag or zoom shows another span: draw what it holds.
    connect(plotTrend->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        // While following, the range moves with the readings and needs no forced redraw.
        if (!plotTrend->following()) {
            m_shownGeneration = ~std::uint64_t(0);
            // Each further change starts the wait anew, so the redraw comes once the drag pauses,
            // and sooner than a longer wait planned before. A stopped timer stays stopped: the
            // window is hidden.
            if (tmrRefresh->isActive())
                tmrRefresh->start(kRefreshMs);
        }
    });
    connect(cmdSavePng, &QPushButton::clicked, this, [this] {
        const QString path = askSavePath(QStringLiteral("保存图片"), QStringLiteral("曲线.png"),
                                         QStringLiteral("PNG 图片 (*.png)"));
        if (!path.isEmpty())
            savePictureTo(path);
    });
    plotTrend->setSpanSeconds(TrendChart::kSpanSeconds[1]);
    return page;
}

QWidget *frmRecords::buildLogTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("显示")));
    cboLogFilter = named(new QComboBox, "cboLogFilter");
    cboLogFilter->addItems(
        {QStringLiteral("全部"), QStringLiteral("仅发送"), QStringLiteral("仅接收"), QStringLiteral("仅故障")});
    bar->addWidget(cboLogFilter);
    lblLogCount = named(new QLabel, "lblLogCount");
    bar->addWidget(lblLogCount, 1);
    cmdCopyLog = named(new QPushButton(QStringLiteral("复制")), "cmdCopyLog");
    cmdSaveLog = named(new QPushButton(QStringLiteral("保存记录…")), "cmdSaveLog");
    bar->addWidget(cmdCopyLog);
    bar->addWidget(cmdSaveLog);
    v->addLayout(bar);

    // New log rows reach the table only when showChanges calls sync on the model.
    m_logModel = new TrafficLogModel(m_recorder.log(), this);
    tblLog = named(new QTableView, "tblLog");
    tblLog->setModel(m_logModel);
    setUpRowTable(tblLog);
    tblLog->horizontalHeader()->setStretchLastSection(true);
    tblLog->setColumnWidth(TrafficLogModel::Time, 100);
    tblLog->setColumnWidth(TrafficLogModel::Rate, 50);
    tblLog->setColumnWidth(TrafficLogModel::Direction, 50);
    tblLog->setColumnWidth(TrafficLogModel::Hex, 330);
    v->addWidget(tblLog, 1);
    m_logFollower = new TableFollower(tblLog);

    auto *copy = new QAction(tblLog);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut acts only while the table has the focus, leaving copy in the text fields alone.
    copy->setShortcutContext(Qt::WidgetShortcut);
    tblLog->addAction(copy);
    connect(copy, &QAction::triggered, this, &frmRecords::copySelectedRows);
    connect(cmdCopyLog, &QPushButton::clicked, this, &frmRecords::copySelectedRows);
    connect(cboLogFilter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        // The index is taken as the filter's value, so the entries must keep the order of
        // TrafficLogModel::Filter. An index of -1, for no choice, becomes the first.
        m_logModel->setFilter(TrafficLogModel::Filter(std::max(0, i)));
        tblLog->scrollToBottom();
        m_shownGeneration = ~std::uint64_t(0);
        refresh();
    });
    connect(cmdSaveLog, &QPushButton::clicked, this, [this] {
        const QString path = askSavePath(QStringLiteral("保存通信记录"), QStringLiteral("通信记录.csv"),
                                         QStringLiteral("CSV 文件 (*.csv);;文本文件 (*.txt)"));
        if (!path.isEmpty())
            saveLogTo(path);
    });
    return page;
}

QWidget *frmRecords::buildReadingsTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    lblReadings = named(new QLabel, "lblReadings");
    v->addWidget(lblReadings);
    auto *bar = new QHBoxLayout;
    cmdSaveData = named(new QPushButton(QStringLiteral("保存数据…")), "cmdSaveData");
    cmdRecordFile = named(new QPushButton(QStringLiteral("记录到文件…")), "cmdRecordFile");
    bar->addWidget(cmdSaveData);
    bar->addWidget(cmdRecordFile);
    bar->addStretch(1);
    v->addLayout(bar);
    lblRecording = named(new QLabel, "lblRecording");
    lblRecording->setWordWrap(true);
    v->addWidget(lblRecording);
    m_readingsModel = new ReadingsModel(m_recorder.readings(), this);
    tblReadings = named(new QTableView, "tblReadings");
    tblReadings->setModel(m_readingsModel);
    setUpRowTable(tblReadings);
    tblReadings->horizontalHeader()->setDefaultSectionSize(58);
    tblReadings->setColumnWidth(ReadingsModel::Time, 100);
    tblReadings->setColumnWidth(ReadingsModel::Station, 44);
    tblReadings->setColumnWidth(ReadingsModel::Port, 54);
    tblReadings->setColumnWidth(ReadingsModel::Rate, 72);
    tblReadings->setColumnWidth(ReadingsModel::kStatusColumn, 80);
    v->addWidget(tblReadings, 1);
    m_readingsFollower = new TableFollower(tblReadings);

    connect(cmdSaveData, &QPushButton::clicked, this, [this] {
        const QString path =
            askSavePath(QStringLiteral("保存数据"), QStringLiteral("数据.csv"), QStringLiteral("CSV 文件 (*.csv)"));
        if (!path.isEmpty())
            saveDataTo(path);
    });
    connect(cmdRecordFile, &QPushButton::clicked, this, [this] {
        // One button both starts and stops; the recorder's state decides which, and
        // refreshReadings changes the caption to match.
        if (m_recorder.recording()) {
            stopRecording();
            return;
        }
        const QString path =
            askSavePath(QStringLiteral("记录到文件"), QStringLiteral("记录.csv"), QStringLiteral("CSV 文件 (*.csv)"));
        if (!path.isEmpty())
            startRecordingTo(path);
    });
    return page;
}

QGroupBox *frmRecords::buildStats()
{
    fraStats = named(new QGroupBox(QStringLiteral("线路统计（本次循环）")), "fraStats");
    auto *v = new QVBoxLayout(fraStats);
    lblStats = named(new QLabel, "lblStats");
    lblStats->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Opaque, so a changed count repaints the label and not the frame beneath.
    lblStats->setAutoFillBackground(true);
    v->addWidget(lblStats);
    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(named(new QLabel(QStringLiteral("应答超时(毫秒)")), "lblReplyTimeout"));
    txtReplyTimeout = named(new QLineEdit, "txtReplyTimeout");
    txtReplyTimeout->setPlaceholderText(QStringLiteral("自动"));
    txtReplyTimeout->setMaximumWidth(90);
    txtReplyTimeout->setToolTip(QStringLiteral("请求发出后这么久没有应答即记为“无应答”。留空：按线路自动"
                                               "（请求与应答的传输时间加上 %1 ms 的周转余量，至少 %2 ms）")
                                    .arg(zpv::rec::kReplyTurnaroundMs)
                                    .arg(zpv::rec::kMinReplyTimeoutMs));
    // Only a value above 0 is shown; otherwise the field stays blank and its placeholder says
    // automatic.
    if (const int ms = reply_timeout_setting::stored(); ms > 0)
        txtReplyTimeout->setText(QString::number(ms));
    // Comes on Return and again when the field loses the focus, so applyReplyTimeout may run twice
    // for one entry.
    connect(txtReplyTimeout, &QLineEdit::editingFinished, this, &frmRecords::applyReplyTimeout);
    timeoutRow->addWidget(txtReplyTimeout);
    timeoutRow->addStretch(1);
    v->addLayout(timeoutRow);
    lblLineWarning = named(new QLabel, "lblLineWarning");
    lblLineWarning->setStyleSheet(QStringLiteral("color: #C00000;"));
    lblLineWarning->setWordWrap(true);
    lblLineWarning->setAutoFillBackground(true);
    lblLineWarning->hide();
    v->addWidget(lblLineWarning);
    return fraStats;
}

void frmRecords::applyReplyTimeout()
{
    const auto ms = reply_timeout_setting::parse(txtReplyTimeout->text());
    if (!ms) {
        const int stored = reply_timeout_setting::stored();
        // The value in use is put back before the message opens: the box takes the focus, which
        // can end the edit again, and the bad text would then bring a second message.
        txtReplyTimeout->setText(stored > 0 ? QString::number(stored) : QString());
        showFileMessage(QStringLiteral("应答超时须为 1 到 %1 之间的整数毫秒，留空则按线路自动。")
                            .arg(zpv::rec::kMaxReplyTimeoutMs),
                        QString());
        return;
    }
    // 0 stands for automatic, shown by the placeholder of an empty field.
    if (*ms == 0)
        txtReplyTimeout->clear();
    // Kept in the settings and given to the recorder as well, so it counts at once and not only
    // after the next start.
    reply_timeout_setting::store(*ms);
    m_recorder.setReplyTimeoutMs(*ms);
    refresh();
}

// An empty result means that nothing is to be written, whether the dialog was closed or replacing
// a file was refused. Callers test only for that.
QString frmRecords::askSavePath(const QString &title, const QString &name, const QString &filters)
{
    QString chosen;
    const QString typed =
        QFileDialog::getSaveFileName(this, title, QDir(save_path::startFolder()).filePath(name), filters, &chosen);
    const QString path = save_path::withFilterExtension(typed, chosen);
    // The dialog asked about the name typed; the file written has the
    // extension too, and may be there already.
    if (path != typed && QFileInfo::exists(path)) {
        // Uses the text of Qt's own file dialog and its translation, so the question reads like
        // the one the dialog asks.
        const QString question = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(path).fileName());
        QMessageBox box(QMessageBox::Warning, title, question, QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("message"));
        showAsPlainText(box);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return {};
    }
    if (!path.isEmpty())
        save_path::remember(path);
    return path;
}

void frmRecords::showFileMessage(const QString &text, const QString &reason)
{
    // A recording can fail while this window is hidden; the message then belongs to the parent
    // window.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, isVisible() ? this : parentWidget());
    box->setObjectName(QStringLiteral("message"));
    box->setInformativeText(reason);
    showAsPlainText(*box);
    // open returns at once, so the box has to delete itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal, but without a nested event loop: polling and the log go on.
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

QString frmRecords::savedCaption(const QString &title) const
{
    const TimeUs now = nowUs();
    // The offset for this very moment, so a change to or from summer time is followed.
    const int offset = localOffsetMinutes(now);
    // The first 19 characters are ten of date, a separator and eight of clock; any fraction of a
    // second is cut off.
    return QStringLiteral("%1\n保存于 %2 (%3)\n%4")
        .arg(title, QString::fromStdString(sheetTime(now, offset)).left(19), QString::fromStdString(offsetText(offset)),
             m_recorder.lineContext());
}

bool frmRecords::refusedAsRecorded(const QString &path)
{
    if (!m_recorder.recording())
        return false;
    // Saved over, the file being recorded would get its rows at old offsets.
    std::error_code ec;
    // equivalent finds one file under two names, such as through a link, but gives false with an
    // error when a file cannot be found. Comparing the absolute paths covers that case.
    const bool same = std::filesystem::equivalent(fsPath(path), fsPath(m_recorder.recordingPath()), ec)
        || QFileInfo(path).absoluteFilePath() == QFileInfo(m_recorder.recordingPath()).absoluteFilePath();
    if (same)
        showFileMessage(QStringLiteral("不能保存到正在记录的文件。"),
                        QDir::toNativeSeparators(path) + QStringLiteral("\n请先停止记录，或另选一个文件名。"));
    return same;
}

void frmRecords::savingStarts()
{
    // A cancel counts for the saves before it; left set, it would make a later failure look like a
    // cancelled save.
    m_saveCancelled = false;
    lblSaveState->setText(QStringLiteral("正在保存…"));
    cmdCancelSave->show();
}

void frmRecords::saveLogTo(const QString &path)
{
    // Looked at before anything is copied or shown, so a refused save leaves the save line as it
    // was.
    if (refusedAsRecorded(path))
        return;
    // Any extension but csv, in either case, gives the text form.
    const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    // The rows the filter shows, as the table shows them.
    auto rows = std::make_shared<std::vector<TrafficEntry>>();
    rows->reserve(m_recorder.log().size());
    // Copied here because the log goes on changing on this thread while the worker formats the
    // rows.
    for (const TrafficEntry &e : m_recorder.log().rows())
        if (m_logModel->matches(e))
            rows->push_back(e);
    // Says how much of the log the file holds: with 12 faults among 3000 rows, the filter's name
    // is followed by 12 rows of 3000.
    const QString shown = m_logModel->filter() == TrafficLogModel::All
        ? QStringLiteral("全部 %1 行").arg(rows->size())
        : QStringLiteral("%1的 %2 行（共 %3 行）")
              .arg(cboLogFilter->currentText())
              .arg(rows->size())
              .arg(m_recorder.log().size());
    // What the rows span, then the line as it stands at saving, named so.
    const TimeUs now = nowUs();
    const int offset = localOffsetMinutes(now);
    QString caption = QStringLiteral("# ZPV-4120 通信记录\n保存于 %1 (%2)\n所含：%3")
                          .arg(QString::fromStdString(sheetTime(now, offset)).left(19),
                               QString::fromStdString(offsetText(offset)), shown);
    const std::string span = trafficSpanLine(*rows, m_recorder.rates());
    // Without a span the caption simply ends after the row count.
    if (!span.empty())
        caption += QStringLiteral("，") + QString::fromStdString(span);
    caption += QStringLiteral("\n保存时的线路：") + m_recorder.lineContext();
    // The caption starts with \"# \" and every line break gets one after it, so each header line
    // is marked. Only the text form is given this header.
    const std::string header = caption.replace(QLatin1Char('\n'), QStringLiteral("\n# ")).append(QLatin1Char('\n')).toStdString();
    std::shared_ptr<const std::vector<TrafficEntry>> held = std::move(rows);
    // The worker first: the cancel button's showing lays the window out again
    // (the chart redrawn at its new height), which then runs beside the save.
    m_saver->start(path, csv ? trafficCsvPieces(held) : trafficTextPieces(held, header));
    savingStarts();
    // Comes after savingStarts, which sets a plainer text that would replace this one.
    lblSaveState->setText(QStringLiteral("正在保存%1…").arg(shown));
}

void frmRecords::saveDataTo(const QString &path)
{
    if (refusedAsRecorded(path))
        return;
    const ReadingsRecord &rec = m_recorder.readings();
    auto copy = std::make_shared<SliceCopy>(SliceCopy{rec, m_saver, path});
    // Numbers of the rows held: with 2000 dropped and 10000 held, rows 2000 to 11999, so next is
    // 2000 and end 12000. The end is fixed now, and rows that arrive during the copying stay out
    // of the file.
    copy->next = rec.dropped();
    copy->end = rec.dropped() + rec.size();
    savingStarts();
    copyNextSlice(this, copy);
}

void frmRecords::savePictureTo(const QString &path)
{
    if (refusedAsRecorded(path))
        return;
    QByteArray png;
    QBuffer buffer(&png);
    // The picture's caption is one line, so the line breaks become wide spaces.
    const QPixmap picture = plotTrend->pictureWithCaption(
        savedCaption(QStringLiteral("ZPV-4120 曲线")).replace(QLatin1Char('\n'), QStringLiteral("　　")));
    // Drawn and encoded on this thread, because a QPixmap belongs to the window's thread; the
    // worker gets finished bytes.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        showFileMessage(QStringLiteral("保存失败。"), QDir::toNativeSeparators(path));
        return;
    }
    // Written as the other saves are: whole, beside the target first.
    savingStarts();
    // The function owns its bytes, as png is gone when this method returns. A std::string also
    // holds the zero bytes of a picture.
    m_saver->start(path, [bytes = png.toStdString()] { return bytes; });
}

bool frmRecords::startRecordingTo(const QString &path)
{
    QString reason;
    const bool ok = m_recorder.startRecording(path, &reason);
    if (!ok)
        showFileMessage(QStringLiteral("无法开始记录。"), reason);
    // Needed after a failure too, so that the button and the line below show what the recorder
    // really does.
    refreshReadings();
    return ok;
}

void frmRecords::stopRecording()
{
    m_recorder.stopRecording();
    refreshReadings();
}

void frmRecords::copySelectedRows()
{
    const std::string text = m_logModel->rowsText(tblLog->selectionModel()->selectedRows());
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void frmRecords::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Makes the statistics due at once; otherwise counts from before the window was hidden could
    // stay for up to a second.
    m_sinceStats.invalidate();
    m_shownGeneration = ~std::uint64_t(0);
    refresh(); // and starts the timer
}

void frmRecords::hideEvent(QHideEvent *e)
{
    // Nothing is redrawn for a hidden window; the recorder keeps collecting, and showEvent catches
    // up.
    tmrRefresh->stop();
    QWidget::hideEvent(e);
}

void frmRecords::refresh()
{
    // Showing comes first: it restarts the statistics' clock, from which the next wait is worked
    // out.
    showChanges();
    planNextRefresh();
}

void frmRecords::planNextRefresh()
{
    // Without this, a refresh while hidden, such as after a new reply timeout, would start the
    // timer hideEvent stopped.
    if (!isVisible())
        return;
    int ms = kRefreshMs;
    if (tabRecords->currentIndex() == 0) {
        // On the chart nothing changes between the statistics' second and
        // the chart's next redraw: no need to look sooner.
        const int stats = m_sinceStats.isValid() ? kStatsMs - int(m_sinceStats.elapsed()) : 0;
        // Waits for whichever is due first: with 700 ms left for the statistics and 300 ms for the
        // chart, 300 ms. The limits keep an overdue redraw from running the timer at 0 and a still
        // chart from delaying the statistics.
        ms = std::clamp(std::min(stats, plotTrend->msUntilDue(m_recorder.readings())), kRefreshMs, kStatsMs);
    }
    // A longer wait comes when due, not early (a coarse timer may come 5 %
    // early, and would look before anything is due); the short one shares
    // its wake-ups with the other coarse timers.
    tmrRefresh->setTimerType(ms > kRefreshMs ? Qt::PreciseTimer : Qt::CoarseTimer);
    tmrRefresh->start(ms);
}

void frmRecords::showChanges()
{
    // The warning follows the polling timer, which records nothing: look each
    // time, but retell the counts once a second at most.
    if (!m_sinceStats.isValid() || m_sinceStats.elapsed() >= kStatsMs) {
        // Restarted before the counts are told, so the next second runs from here.
        m_sinceStats.start();
        refreshStats();
    }
    // The chart changes only with the readings, the tables with everything.
    const bool onChart = tabRecords->currentIndex() == 0;
    const std::uint64_t generation = onChart ? m_recorder.readingsGeneration() : m_recorder.generation();
    if (generation == m_shownGeneration)
        return;
    // Told apart because a tab just opened or a view just changed must be drawn now, even within
    // the interval between redraws.
    const bool forced = m_shownGeneration == ~std::uint64_t(0);
    if (onChart) {
        refreshStations();
        // Readings that come between two redraws wait for the next one.
        if (forced)
            plotTrend->refresh(m_recorder.readings());
        else if (!plotTrend->refreshIfDue(m_recorder.readings()))
            return;
    } else if (!forced && m_sinceTable.isValid() && m_sinceTable.elapsed() < kTableMs) {
        // A table scrolled on by every poll repaints all its cells: twice a
        // second is enough to read along.
        return;
    }
    // Reached only when something is drawn. The returns above leave m_shownGeneration as it was,
    // so readings held back are still seen as new at the next look.
    m_sinceTable.start();
    m_shownGeneration = generation;
    switch (tabRecords->currentIndex()) {
    case 0:
        break;
    case 1: {
        // The model takes in the new rows before the count is shown and before the follower moves
        // the view to them.
        m_logModel->sync();
        const auto &log = m_recorder.log();
        lblLogCount->setText(QStringLiteral("共 %1 行，上限 %2 行，已丢弃最早的 %3 行")
                                 .arg(log.size())
                                 .arg(log.cap())
                                 .arg(log.dropped()));
        m_logFollower->catchUp();
        break;
    }
    default:
        refreshReadings();
        break;
    }
}

void frmRecords::refreshStations()
{
    const std::vector<int> &stations = m_recorder.readings().stations();
    // One entry more than there are stations, for the one that shows all. Equal counts are the
    // usual case and end the work here.
    if (cboStation->count() == int(stations.size()) + 1)
        return;
    for (int station : stations)
        if (cboStation->findData(station) < 0) {
            // In rising order after 全部站号.
            int at = 1;
            // With entries for stations 1, 5 and 9 at 1 to 3, station 7 passes 1 and 5 and goes in
            // at 3, before 9.
            while (at < cboStation->count() && cboStation->itemData(at).toInt() < station)
                ++at;
            cboStation->insertItem(at, QStringLiteral("站号 %1").arg(station), station);
        }
}

void frmRecords::refreshReadings()
{
    // Also called when a recording starts, stops or fails, whichever tab is in front.
    m_readingsModel->sync();
    m_readingsFollower->catchUp();
    const auto &r = m_recorder.readings();
    lblReadings->setText(QStringLiteral("已保存在内存中的数据：%1 行（上限 %2 行，已丢弃 %3 行）")
                             .arg(r.size())
                             .arg(ReadingsRecord::kDefaultCap)
                             .arg(r.dropped()));
    if (m_recorder.recording()) {
        cmdRecordFile->setText(QStringLiteral("停止记录"));
        lblRecording->setText(QStringLiteral("正在记录到 %1，已写入 %2 行")
                                  .arg(QDir::toNativeSeparators(m_recorder.recordingPath()))
                                  .arg(m_recorder.rowsRecorded()));
    } else {
        cmdRecordFile->setText(QStringLiteral("记录到文件…"));
        lblRecording->setText(QStringLiteral("未在记录"));
    }
}

void frmRecords::refreshStats()
{
    const LineStats::Summary s = m_recorder.stats().summary();
    QString run;
    // Eight characters of clock, with the offset that held at that time and not the one of now.
    const auto clock = [](TimeUs t) { return QString::fromStdString(clockTime(t, localOffsetMinutes(t))).left(8); };
    // The order matters: an ended run is told as ended even if it had been paused, and a lost line
    // is named before the plain end.
    if (s.endedAt && s.lineLost)
        run = QStringLiteral("串口已于 %1 断开，循环的统计到此为止").arg(clock(*s.endedAt));
    else if (s.endedAt)
        run = QStringLiteral("循环已于 %1 停止，以下为该次循环的统计").arg(clock(*s.endedAt));
    else if (s.pausedAt)
        run = QStringLiteral("循环自 %1 起因%2暂停，以下为暂停前的统计")
                  .arg(clock(*s.pausedAt),
                       s.pausedBy == LineStats::Holder::Rack ? QStringLiteral("多站巡检") : QStringLiteral("查找设备"));
    else if (m_recorder.pollingPeriodMs() > 0)
        run = QStringLiteral("循环进行中");
    else
        run = QStringLiteral("尚未开始循环：以下为此前的单次命令；循环开始时重新统计，停止后不再计入");
    // Two templates joined, each with its own numbering from %1.
    const QString statsText = (QStringLiteral("%1\n"
                                     "请求 %2　应答 %3　缺失应答 %4　CRC 错误 %5　异常应答 %6　站号不符 %7　噪声 %8　"
                                     "迟到或不确定 %9\n")
                          .arg(run)
                          .arg(s.requests)
                          .arg(s.replies)
                          .arg(s.missing)
                          .arg(s.crcErrors)
                          .arg(s.exceptions)
                          .arg(s.stationErrors)
                          .arg(s.noise)
                          .arg(s.uncertain)
                      + QStringLiteral("实际周期 平均 %1 ms　最小 %2 ms　最大 %3 ms　　应答时间 中位数 %4 ms　最大 %5 ms")
                            .arg(ms(s.periodMeanMs), ms(s.periodMinMs), ms(s.periodMaxMs), ms(s.replyMedianMs),
                                 ms(s.replyMaxMs)));
    // Unchanged counts repaint nothing.
    if (lblStats->text() != statsText)
        lblStats->setText(statsText);
    const int period = m_recorder.pollingPeriodMs();
    const int count = m_recorder.lastReadCount();
    // Without readable line settings no needed time can be worked out, and the warning stays
    // hidden.
    const auto line = parseLineFormat(m_recorder.lineSettings().toStdString());
    if (period > 0 && count > 0 && line && periodTooShort(period, count, *line, s.replyMedianMs)) {
        const double needed = neededPeriodMs(count, *line, s.replyMedianMs);
        // More than the plain line time means that the measured reply time made the difference,
        // and the text says so. The median is read unchecked here, which counts on neededPeriodMs
        // going above the line time only when it was given one.
        const QString why = needed > readLineTimeMs(count, *line)
            ? QStringLiteral("实测应答时间 %1 ms 加上请求本身的 %2 ms")
                  .arg(*s.replyMedianMs, 0, 'f', 1)
                  .arg(requestLineTimeMs(*line), 0, 'f', 1)
            : QStringLiteral("%1 个寄存器，%2 波特").arg(count).arg(line->rate);
        lblLineWarning->setText(QStringLiteral("警告：循环周期 %1 ms 短于线路所需的 %2 ms（%3），"
                                               "请求与应答会在半双工 RS-485 线路上冲突。")
                                    .arg(period)
                                    .arg(needed, 0, 'f', 1)
                                    .arg(why));
        lblLineWarning->show();
    } else {
        // Also reached when polling stops or the period is made long enough, so an old warning
        // does not stay.
        lblLineWarning->hide();
    }
}
