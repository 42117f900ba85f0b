/*
 * Polls several stations over the serial line it borrows from the main window, and shows, records
 * and reports what they answer. Start checks the entries, opens the port if it was closed, holds
 * the line and gives the plan to the runner. The runner's signals then drive the grid, the counts
 * and the recording, and its last one puts the line back. Results live in the runner's RackRun,
 * which stays readable after the run, so the grid and the report draw on the same data.
 */
#include "frm_rack.h"

#include "codec/line_format.h"
#include "codec/register_map.h"
#include "codec/reply_decoder.h"
#include "exchange/try_entries.h"
#include "rack/station_list.h"
#include "rack_link.h"
#include "rack_pdf.h"
#include "rack_runner.h"
#include "rack_texts.h"
#include "records/time_stamp.h"
#include "serial/comm_control.h"
#include "session/line_feed.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace zpv::rack;

namespace {

// Returns the pointer it was given, so that a widget can be made, named and stored in one
// expression.
template <typename W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// QSettings cannot be copied; returning the unnamed object builds it directly in the caller's
// variable.
QSettings settings() { return QSettings(QStringLiteral("zpv4120"), QStringLiteral("rack")); }

// Worked out anew at each call, so a change of the local clock's offset during a long run is
// picked up by the next round.
int offsetNow() { return zpv::rec::localOffsetMinutes(zpv::rec::nowUs()); }

// The order is fixed: readPlan casts the entry's index straight to Limit::Kind, and the settings
// store that index as a number.
const QStringList kLimitKinds = {QStringLiteral("不限"), QStringLiteral("范围"), QStringLiteral("相对中位数")};

} // namespace

frmRack::frmRack(RackLink &link, QWidget *parent) : QWidget(parent, Qt::Window), m_link(link)
{
    setObjectName(QStringLiteral("frmRack"));
    setWindowTitle(racktext::kTitle);
    // The controls come first because loadSettings writes into them. The runner must exist before
    // setRunning asks it whether there is a run to report.
    buildControls();
    loadSettings();
    m_runner = new RackRunner(m_link.line(), this);
    connect(m_runner, &RackRunner::readDone, this, [this](const ReadDone &d, const QByteArray &) { onReadDone(d); });
    connect(m_runner, &RackRunner::roundDone, this, &frmRack::onRoundDone);
    connect(m_runner, &RackRunner::finished, this, &frmRack::onFinished);
    connect(cmdRackStart, &QPushButton::clicked, this, &frmRack::cmdRackStart_Click);
    connect(cmdRackStop, &QPushButton::clicked, this, &frmRack::cmdRackStop_Click);
    connect(cmdRackReport, &QPushButton::clicked, this, &frmRack::cmdRackReport_Click);
    connect(cmdRackRecordBrowse, &QPushButton::clicked, this, &frmRack::cmdRackRecordBrowse_Click);
    setRunning(false);
}

frmRack::~frmRack()
{
    // Closed with the main window in the middle of a run: the line goes back.
    if (running()) {
        // With the signals blocked, stop() cannot reach onFinished, which would redraw the grid
        // and could open a message box in the middle of destruction. The line is therefore put
        // back here directly.
        m_runner->blockSignals(true);
        m_runner->stop();
        restoreLine();
    }
}

void frmRack::buildControls()
{
    auto *top = new QVBoxLayout(this);
    auto *upper = new QHBoxLayout;

    frmRackPlan = named(new QGroupBox(QStringLiteral("巡检设置"), this), QStringLiteral("frmRackPlan"));
    auto *grid = new QGridLayout(frmRackPlan);
    const auto box = [this](const char *name, const QString &text) {
        return named(new QLineEdit(text, frmRackPlan), QLatin1String(name));
    };
    txtRackStations = box("txtRackStations", QStringLiteral("1-8"));
    txtRackStations->setPlaceholderText(QStringLiteral("1-8, 12, 42"));
    txtRackPeriod = box("txtRackPeriod", QStringLiteral("1000"));
    txtRackTimeout = box("txtRackTimeout", QString());
    txtRackRetries = box("txtRackRetries", QStringLiteral("1"));
    txtRackTitle = box("txtRackTitle", QStringLiteral("多站巡检报告"));
    txtRackRecord = box("txtRackRecord", QString());
    txtRackRecord->setPlaceholderText(QStringLiteral("不记录"));
    cmdRackRecordBrowse = named(new QPushButton(QStringLiteral("…"), frmRackPlan), QStringLiteral("cmdRackRecordBrowse"));
    cboRackSplit = named(new QComboBox(frmRackPlan), QStringLiteral("cboRackSplit"));
    cboRackSplit->addItems({QStringLiteral("一个文件"), QStringLiteral("每小时一个文件"), QStringLiteral("每天一个文件")});
    const std::pair<const char *, const char *> labels[] = {
        {"lblRackStations", "站号"},     {"lblRackPeriod", "巡检周期(毫秒)"}, {"lblRackTimeout", "应答超时(毫秒)"},
        {"lblRackRetries", "无应答重试"}, {"lblRackTitle", "报告标题"},       {"lblRackRecord", "巡检记录"}};
    // Boxes and labels are paired by index, and the index is also the grid row. A new entry must
    // go into both arrays at the same place, and the loop's count must follow.
    QWidget *boxes[] = {txtRackStations, txtRackPeriod, txtRackTimeout, txtRackRetries, txtRackTitle, txtRackRecord};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(named(new QLabel(QString::fromUtf8(labels[i].second), frmRackPlan), QLatin1String(labels[i].first)),
                        i, 0);
        // Row 5, the record box, spans one column and leaves column 2 to the browse button; the
        // other boxes span both.
        grid->addWidget(boxes[i], i, 1, 1, i == 5 ? 1 : 2);
    }
    grid->addWidget(cmdRackRecordBrowse, 5, 2);
    grid->addWidget(cboRackSplit, 6, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    upper->addWidget(frmRackPlan, 1);

    frmRackLimits = named(new QGroupBox(QStringLiteral("限值"), this), QStringLiteral("frmRackLimits"));
    auto *limits = new QVBoxLayout(frmRackLimits);
    tblRackLimits = named(new QTableWidget(kRows, LimitColumnCount, frmRackLimits), QStringLiteral("tblRackLimits"));
    tblRackLimits->setHorizontalHeaderLabels({QStringLiteral("方式"), QStringLiteral("下限"), QStringLiteral("上限")});
    QStringList rowNames;
    for (const zpv::RegisterInfo &r : zpv::kRegisterMap)
        rowNames << QString::fromUtf8(r.name);
    tblRackLimits->setVerticalHeaderLabels(rowNames);
    for (int k = 0; k < kRows; ++k) {
        cboRackLimit[std::size_t(k)] = named(new QComboBox(tblRackLimits), QStringLiteral("cboRackLimit_%1").arg(k));
        cboRackLimit[std::size_t(k)]->addItems(kLimitKinds);
        tblRackLimits->setCellWidget(k, LimKind, cboRackLimit[std::size_t(k)]);
        // The empty items are needed: loadSettings, saveSettings and readPlan use item(k, ...)
        // without checking for null.
        tblRackLimits->setItem(k, LimLow, new QTableWidgetItem);
        tblRackLimits->setItem(k, LimHigh, new QTableWidgetItem);
    }
    tblRackLimits->verticalHeader()->setDefaultSectionSize(tblRackLimits->fontMetrics().height() + 8);
    tblRackLimits->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    limits->addWidget(tblRackLimits);
    upper->addWidget(frmRackLimits, 1);
    top->addLayout(upper);

    auto *buttons = new QHBoxLayout;
    cmdRackStart = named(new QPushButton(QStringLiteral("开始"), this), QStringLiteral("cmdRackStart"));
    cmdRackStart->setDefault(true);
    cmdRackStop = named(new QPushButton(QStringLiteral("停止"), this), QStringLiteral("cmdRackStop"));
    cmdRackReport = named(new QPushButton(QStringLiteral("保存报告…"), this), QStringLiteral("cmdRackReport"));
    buttons->addWidget(cmdRackStart);
    buttons->addWidget(cmdRackStop);
    buttons->addStretch(1);
    buttons->addWidget(cmdRackReport);
    top->addLayout(buttons);

    frmRackResult = named(new QGroupBox(QStringLiteral("巡检结果"), this), QStringLiteral("frmRackResult"));
    auto *result = new QVBoxLayout(frmRackResult);
    lblRackRound = named(new QLabel(frmRackResult), QStringLiteral("lblRackRound"));
    lblRackCounts = named(new QLabel(frmRackResult), QStringLiteral("lblRackCounts"));
    lblRackNote = named(new QLabel(frmRackResult), QStringLiteral("lblRackNote"));
    lblRackNote->setWordWrap(true);
    for (QLabel *l : {lblRackRound, lblRackCounts, lblRackNote}) {
        // The note can show file paths; as plain text, a name containing "<b>" is shown as it is
        // and not taken for markup.
        l->setTextFormat(Qt::PlainText);
        result->addWidget(l);
    }
    tblRack = named(new QTableWidget(0, ColumnCount, frmRackResult), QStringLiteral("tblRack"));
    tblRack->setHorizontalHeaderLabels({QStringLiteral("站号"), QStringLiteral("状态"), QStringLiteral("温度(℃)"),
                                        QStringLiteral("湿度(%RH)"), QStringLiteral("继电状态"),
                                        QStringLiteral("最后应答"), QStringLiteral("成功"), QStringLiteral("失败"),
                                        QStringLiteral("首次故障"), QStringLiteral("末次故障")});
    tblRack->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblRack->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblRack->verticalHeader()->hide();
    tblRack->verticalHeader()->setDefaultSectionSize(tblRack->fontMetrics().height() + 6);
    tblRack->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // WenQuanYi draws "℃" blank: DejaVu goes before it for the header.
    QFont header = tblRack->horizontalHeader()->font();
    QStringList families = header.families();
    const qsizetype wqy = families.indexOf(QStringLiteral("WenQuanYi Micro Hei"));
    // indexOf gives -1 when the font is not in the list, and DejaVu then goes to the front. With
    // the list {A, WenQuanYi Micro Hei} the index is 1 and the result is A, DejaVu Sans, WenQuanYi
    // Micro Hei.
    families.insert(wqy >= 0 ? wqy : 0, QStringLiteral("DejaVu Sans"));
    header.setFamilies(families);
    tblRack->horizontalHeader()->setFont(header);
    result->addWidget(tblRack, 1);
    top->addWidget(frmRackResult, 1);
    resize(900, 720);
}

// Each text already in a box serves as the fallback for its key, so without stored settings the
// values from buildControls stay.
void frmRack::loadSettings()
{
    QSettings s = settings();
    txtRackStations->setText(s.value(QStringLiteral("stations"), txtRackStations->text()).toString());
    txtRackPeriod->setText(s.value(QStringLiteral("period"), txtRackPeriod->text()).toString());
    txtRackTimeout->setText(s.value(QStringLiteral("timeout"), txtRackTimeout->text()).toString());
    txtRackRetries->setText(s.value(QStringLiteral("retries"), txtRackRetries->text()).toString());
    txtRackTitle->setText(s.value(QStringLiteral("title"), txtRackTitle->text()).toString());
    txtRackRecord->setText(s.value(QStringLiteral("record"), QString()).toString());
    // A stored number outside the three entries is pulled to the nearest one: 7 becomes 2, -1
    // becomes 0. Text that is no number reads as 0.
    cboRackSplit->setCurrentIndex(std::clamp(s.value(QStringLiteral("split"), 0).toInt(), 0, 2));
    for (int k = 0; k < kRows; ++k) {
        const QStringList l = s.value(QStringLiteral("limit%1").arg(k)).toStringList();
        // An entry holds the kind, the low and the high bound. A missing key gives an empty list,
        // and the row stays as it was built.
        if (l.size() != 3)
            continue;
        cboRackLimit[std::size_t(k)]->setCurrentIndex(std::clamp(l[0].toInt(), 0, 2));
        tblRackLimits->item(k, LimLow)->setText(l[1]);
        tblRackLimits->item(k, LimHigh)->setText(l[2]);
    }
}

// Called from the start of a run, after the entries have passed readPlan and the port is open, so
// refused entries do not replace the stored ones.
void frmRack::saveSettings() const
{
    QSettings s = settings();
    s.setValue(QStringLiteral("stations"), txtRackStations->text());
    s.setValue(QStringLiteral("period"), txtRackPeriod->text());
    s.setValue(QStringLiteral("timeout"), txtRackTimeout->text());
    s.setValue(QStringLiteral("retries"), txtRackRetries->text());
    s.setValue(QStringLiteral("title"), txtRackTitle->text());
    s.setValue(QStringLiteral("record"), txtRackRecord->text());
    s.setValue(QStringLiteral("split"), cboRackSplit->currentIndex());
    for (int k = 0; k < kRows; ++k)
        s.setValue(QStringLiteral("limit%1").arg(k),
                   QStringList{QString::number(cboRackLimit[std::size_t(k)]->currentIndex()),
                               tblRackLimits->item(k, LimLow)->text(), tblRackLimits->item(k, LimHigh)->text()});
}

// The null test covers the time in the constructor before the runner is made.
bool frmRack::running() const { return m_runner && m_runner->running(); }

// Disabling a group box disables what is in it, so the stations and limits on display stay those
// of the run in progress. The report needs a run that has ended.
void frmRack::setRunning(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(cmdRackStart), static_cast<QWidget *>(frmRackPlan),
                       static_cast<QWidget *>(frmRackLimits)})
        w->setEnabled(!on);
    cmdRackStop->setEnabled(on);
    cmdRackReport->setEnabled(!on && m_runner && m_runner->hasRun());
}

// Blocks until the operator closes the box, but events are still delivered meanwhile. Callers
// therefore bring their own state in order before calling it.
int frmRack::showMessage(const QString &text, QMessageBox::Icon icon, const QString &informative)
{
    QMessageBox box(icon, racktext::kTitle, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("message"));
    box.setInformativeText(informative);
    return box.exec();
}

void frmRack::useStations(const std::vector<int> &stations)
{
    // During a run the box shows the stations being polled, so a new list is dropped and not
    // queued.
    if (running())
        return;
    txtRackStations->setText(QString::fromStdString(stationListText(stations)));
}

// Stops at the first bad entry, tells the operator and returns nothing. The rate is not an entry
// of this window; cmdRackStart_Click adds it from the line.
std::optional<Plan> frmRack::readPlan()
{
    Plan plan;
    const StationList list = parseStationList(txtRackStations->text().toStdString());
    if (list.error != ListError::None) {
        showMessage(racktext::listError(list), QMessageBox::Warning);
        return std::nullopt;
    }
    plan.stations = list.stations;
    // Bounds in milliseconds; the upper one is an hour.
    const auto period = tryentry::wholeIn(txtRackPeriod->text(), 10, 3600000);
    if (!period) {
        showMessage(racktext::kBadPeriod, QMessageBox::Warning);
        return std::nullopt;
    }
    const auto timeout = tryentry::timeoutMs(txtRackTimeout->text());
    if (!timeout) {
        showMessage(racktext::kBadTimeout, QMessageBox::Warning);
        return std::nullopt;
    }
    const auto retries = tryentry::retries(txtRackRetries->text());
    if (!retries) {
        showMessage(racktext::kBadRetries, QMessageBox::Warning);
        return std::nullopt;
    }
    plan.periodMs = *period;
    plan.timeoutMs = *timeout;
    plan.retries = *retries;
    for (int k = 0; k < kRows; ++k) {
        Limit &l = plan.limits[std::size_t(k)];
        l.kind = Limit::Kind(cboRackLimit[std::size_t(k)]->currentIndex());
        // Without a limit the two bound cells are not read, so leftover text in them cannot stop
        // the start.
        if (l.kind == Limit::None)
            continue;
        bool okLow = false, okHigh = false;
        l.low = tblRackLimits->item(k, LimLow)->text().trimmed().toDouble(&okLow);
        l.high = tblRackLimits->item(k, LimHigh)->text().trimmed().toDouble(&okHigh);
        if (!okLow || !okHigh || !std::isfinite(l.low) || !std::isfinite(l.high) || l.low > l.high) {
            showMessage(racktext::badLimit(k), QMessageBox::Warning);
            return std::nullopt;
        }
    }
    return plan;
}

void frmRack::cmdRackStart_Click()
{
    if (running())
        return;
    // Checked before the entries, and before anything is changed, because another holder of the
    // line rules out a run whatever the plan says.
    if (m_link.lineHeld()) {
        showMessage(racktext::kLineHeld, QMessageBox::Warning);
        return;
    }
    auto plan = readPlan();
    if (!plan)
        return;
    CommControl &line = m_link.line();
    plan->rate = lineRate();
    // Taken before the port is opened; afterwards wasOpen would be true in every case and
    // restoreLine could not tell that the run had opened it.
    m_saved = SavedLine::of(line);
    if (!m_saved.wasOpen && !line.setPortOpen(true)) {
        showMessage(racktext::kOpenFailed, QMessageBox::Warning, m_link.openFailureReason());
        return;
    }
    saveSettings();
    // Port and rate are kept as they are now, since the line may be set differently by the time a
    // report is saved.
    m_port = QStringLiteral("COM%1 (%2)").arg(line.CommPort()).arg(line.device());
    m_rate = plan->rate;
    m_lostInRun = false;
    // A copy and not the box itself: recordRound clears it to end a failed recording, while the
    // operator's text stays for the next start.
    m_recordStem = txtRackRecord->text().trimmed();
    m_split = Split(cboRackSplit->currentIndex());
    m_record.close();
    // Held once nothing above can refuse the start any more, so the early returns have nothing to
    // release. restoreLine is the counterpart.
    m_link.holdLine();
    tblRack->setRowCount(int(plan->stations.size()));
    // New items replace those of the last run, which the table deletes, so no old text or colour
    // remains. They must be there before the runner starts, because showRow uses them unchecked.
    for (int r = 0; r < tblRack->rowCount(); ++r)
        for (int c = 0; c < ColumnCount; ++c)
            tblRack->setItem(r, c, new QTableWidgetItem);
    showDefaultTimeout(plan->rate);
    lblRackNote->setText(racktext::kPollingStopped);
    lblRackRound->clear();
    setRunning(true);
    // The runner gets a copy of the plan, which is still needed below. showRow and showCounts read
    // the runner's run, so they have to come after the start.
    m_runner->start(RackRun(*plan));
    for (std::size_t i = 0; i < plan->stations.size(); ++i)
        showRow(i);
    showCounts();
}

// A station's place in the plan is its row in the grid. The reading cells stay blank until the
// station has a reading; registers 0, 1 and 2 go to the temperature, humidity and relay columns.
void frmRack::showRow(std::size_t index)
{
    const Station &st = m_runner->run().stations()[index];
    const int row = int(index);
    const auto set = [&](int column, const QString &text) { tblRack->item(row, column)->setText(text); };
    set(ColStation, QString::number(st.station));
    set(ColState, racktext::stateText(st.state));
    set(ColTemperature, st.hasReading ? QString::fromStdString(zpv::rowText(0, st.raw[0])) : QString());
    set(ColHumidity, st.hasReading ? QString::fromStdString(zpv::rowText(1, st.raw[1])) : QString());
    set(ColRelay, st.hasReading ? QString::fromStdString(zpv::rowText(2, st.raw[2])) : QString());
    set(ColLastReply, racktext::clockText(st.lastReplyAt));
    set(ColGood, QString::number(st.good));
    set(ColFailed, QString::number(st.failedReads()));
    set(ColFirstFault, racktext::clockText(st.firstFault()));
    set(ColLastFault, racktext::clockText(st.lastFault()));
    const QColor colour = racktext::stateColour(st.state);
    // An invalid colour sets an empty brush, which takes away the colour left by the station's
    // previous state.
    for (int c = 0; c < ColumnCount; ++c)
        tblRack->item(row, c)->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
}

void frmRack::showCounts()
{
    std::array<int, kStateCount> now{};
    int everFailed = 0;
    for (const Station &st : m_runner->run().stations()) {
        ++now[std::size_t(st.state)];
        // The comparison adds 1 or 0. A station that failed earlier and is normal now counts here
        // as well as under its present state, so the parts need not add up to the number of
        // stations.
        everFailed += st.firstFault() != 0;
    }
    QStringList parts;
    for (State s : {State::Normal, State::OutOfLimit, State::NoReply, State::BadReply, State::CrcError})
        parts << QStringLiteral("%1 %2").arg(racktext::stateText(s)).arg(now[std::size_t(s)]);
    parts << QStringLiteral("曾有故障 %1 台").arg(everFailed);
    lblRackCounts->setText(parts.join(QStringLiteral(" · ")));
}

// The grid shows the outcome of every read, but just those in the normal state go on to the
// records.
void frmRack::onReadDone(const ReadDone &done)
{
    showRow(done.index);
    const Station &st = m_runner->run().stations()[done.index];
    if (done.state != State::Normal)
        return;
    // The reading goes into the records as a read of the thirteen rows, with its station.
    RowsShown rows;
    // Sets one bit per row: with thirteen rows, 1 << 13 is 8192, less one is 8191, or 0x1FFF.
    rows.mask = (1u << kRows) - 1;
    rows.registers = st.raw;
    rows.station = st.station;
    rows.port = m_link.line().CommPort();
    rows.baud = m_link.line().baudRate();
    emit m_link.lineFeed().rowsShown(rows);
}

void frmRack::onRoundDone()
{
    const RackRun &run = m_runner->run();
    for (std::size_t i = 0; i < run.stations().size(); ++i)
        showRow(i);
    showCounts();
    const TimeMs ms = run.lastRoundMs();
    // A round that takes exactly the period is still within it: at 1000 ms, 1000 gives the plain
    // text and 1001 the one about overrunning.
    lblRackRound->setText(ms > run.plan().periodMs
                              ? QStringLiteral("第 %1 轮用时 %2 毫秒，超过周期 %3 毫秒：下一轮紧接着开始")
                                    .arg(run.roundsDone()).arg(ms).arg(run.plan().periodMs)
                              : QStringLiteral("第 %1 轮用时 %2 毫秒（周期 %3 毫秒）")
                                    .arg(run.roundsDone()).arg(ms).arg(run.plan().periodMs));
    recordRound();
}

// Appends one line per station for the round just ended. An empty stem means no recording, either
// because none was asked for or because an earlier round failed to write.
void frmRack::recordRound()
{
    if (m_recordStem.isEmpty())
        return;
    const RackRun &run = m_runner->run();
    const int offset = offsetNow();
    const QString name = QString::fromStdString(
        recordingFileName(m_recordStem.toStdString(), run.lastEndAt(), offset, m_split));
    // The name follows from the round's end time and the chosen split. When it changes, for
    // instance in a new hour with hourly files, the old file is closed and the next one begun.
    if (!m_record.isOpen() || m_record.fileName() != name) {
        m_record.close();
        m_record.setFileName(name);
        // Has to be asked before open(), which creates a missing file. A file that already has
        // content is continued without a second header.
        const bool fresh = !m_record.exists() || m_record.size() == 0;
        if (!m_record.open(QIODevice::WriteOnly | QIODevice::Append)
            || (fresh && m_record.write(QByteArray::fromStdString(recordingHeader())) < 0)) {
            // The reason is fetched before close(), which resets the error text.
            const QString reason = m_record.errorString();
            m_record.close();
            // Ends the recording for the rest of the run, so the operator is told once and not
            // after each round; polling itself goes on.
            m_recordStem.clear();
            showMessage(racktext::kRecordFailed, QMessageBox::Warning, QStringLiteral("%1：%2").arg(name, reason));
            return;
        }
    }
    QByteArray rows;
    for (const Station &st : run.stations())
        rows += QByteArray::fromStdString(recordingLine(st, offset));
    // A short write counts as a failure too. Flushing each round hands its lines to the system at
    // once, so a later crash of the program does not lose them.
    if (m_record.write(rows) != rows.size() || !m_record.flush()) {
        const QString reason = m_record.errorString();
        m_record.close();
        m_recordStem.clear();
        showMessage(racktext::kRecordFailed, QMessageBox::Warning, QStringLiteral("%1：%2").arg(name, reason));
    }
}

void frmRack::restoreLine()
{
    // The port as it was: the same rate, closed again if the run opened it.
    m_saved.putBack(m_link.line());
    // Released last, so that the line is back in its earlier state before others may use it.
    m_link.releaseLine();
}

// Runs for an ordinary stop and for a lost device alike. The line, the file and the buttons are
// settled first, and the message box comes at the end because it waits for the operator.
void frmRack::onFinished()
{
    m_lostInRun = m_runner->deviceLost();
    restoreLine();
    m_record.close();
    setRunning(false);
    const RackRun &run = m_runner->run();
    for (std::size_t i = 0; i < run.stations().size(); ++i)
        showRow(i);
    showCounts();
    lblRackNote->setText(m_lostInRun ? racktext::kDeviceLost
                                     : QStringLiteral("巡检已停止，共 %1 轮").arg(run.roundsDone()));
    if (m_lostInRun)
        showMessage(racktext::kDeviceLost, QMessageBox::Warning, racktext::kDeviceLostDetail);
}

// Asks the runner to stop and no more; putting the line back and closing the file are left to
// onFinished.
void frmRack::cmdRackStop_Click() { m_runner->stop(); }

// Port, rate and loss are those remembered from the run, while the title and the clock offset are
// taken now. The title can thus be edited after the run and before saving.
ReportHead frmRack::reportHead() const
{
    ReportHead h;
    h.title = txtRackTitle->text().toStdString();
    h.port = m_port.toStdString();
    h.rate = m_rate;
    h.offsetMinutes = offsetNow();
    h.stoppedByLoss = m_lostInRun;
    return h;
}

bool frmRack::saveReport(const QString &path)
{
    if (running() || !m_runner->hasRun()) {
        showMessage(racktext::kNothingToReport, QMessageBox::Information);
        return false;
    }
    const QFileInfo info(path);
    // completeBaseName drops just the last suffix: "a.b.pdf" gives "a.b.csv" in the same
    // directory.
    const QString csvPath = info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
    const ReportHead head = reportHead();
    QString reason;
    if (!writeReportPdf(path, m_runner->run(), head, &reason)) {
        showMessage(racktext::kReportFailed, QMessageBox::Warning, QStringLiteral("%1：%2").arg(path, reason));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier CSV as it was.
    QSaveFile csv(csvPath);
    const QByteArray bytes = QByteArray::fromStdString(reportCsv(m_runner->run(), head));
    if (!csv.open(QIODevice::WriteOnly) || csv.write(bytes) != bytes.size() || !csv.commit()) {
        showMessage(racktext::kReportFailed, QMessageBox::Warning, QStringLiteral("%1：%2").arg(csvPath, csv.errorString()));
        return false;
    }
    lblRackNote->setText(QStringLiteral("%1：%2，%3").arg(racktext::kReportSaved, path, csvPath));
    return true;
}

void frmRack::cmdRackReport_Click()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存报告"), QString(),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // "report" becomes "report.pdf", while "report.PDF" is kept.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    saveReport(path);
}

void frmRack::cmdRackRecordBrowse_Click()
{
    // No question about overwriting, because recordRound adds to an existing file and does not
    // replace it.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("巡检记录"), txtRackRecord->text(),
                                                      QStringLiteral("CSV 文件 (*.csv)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QString stem = path;
    // The box holds a stem from which recordingFileName makes the full name: "log.csv" is stored
    // as "log".
    if (stem.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        stem.chop(4);
    txtRackRecord->setText(stem);
}

int frmRack::lineRate() const
{
    const auto format = zpv::parseLineFormat(m_link.line().Settings().toStdString());
    // Falls back to 9600 when the settings text cannot be parsed.
    return format ? format->rate : 9600;
}

void frmRack::showDefaultTimeout(int rate)
{
    // A placeholder, so it is visible only while the box is empty and is never read back as an
    // entry.
    txtRackTimeout->setPlaceholderText(QStringLiteral("自动（%1）").arg(RackRun::defaultTimeoutMs(rate)));
}

void frmRack::showEvent(QShowEvent *event)
{
    // The rate may have changed in the main window since the window was last seen.
    if (!running())
        showDefaultTimeout(lineRate());
    QWidget::showEvent(event);
}

void frmRack::closeEvent(QCloseEvent *event)
{
    // Hidden, a run would hold the main window's line out of sight.
    if (running())
        m_runner->stop();
    // The window is hidden and the close refused, so the main window's pointer stays valid and the
    // entries and last results are there when it is shown again.
    hide();
    event->ignore();
}
