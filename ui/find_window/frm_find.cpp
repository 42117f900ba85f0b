/*
 * Takes a device search from the operator's entries to the table of results. A button click reads
 * the limits and builds a Search; begin records the line's state, takes the line from the main
 * window and hands the Search to the runner. From there the runner's signals drive the window from
 * the event loop: onProgress refreshes the bar and appends new rows, and onFinished gives the line
 * back before it shows any message. searching() is the shared gate: the handlers that start a
 * search or use its results turn back while it is true.
 */
#include "frm_find.h"

#include "codec/line_format.h"
#include "exchange/try_entries.h"
#include "serial/comm_control.h"
#include "find_link.h"
#include "find_texts.h"
#include "search_runner.h"
#include "plain_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace zpv::find;

namespace {

// Returns the widget in its own type, so it can be created, named and stored in one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

frmFind::frmFind(FindLink &link, QWidget *parent) : QWidget(parent, Qt::Window), m_link(link)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(findtext::kTitle);
    // The controls must exist before the connections below and before setSearching, which reads
    // the table's current row.
    buildControls();
    m_runner = new SearchRunner(m_link.line(), this);
    connect(m_runner, &SearchRunner::progressed, this, &frmFind::onProgress);
    connect(m_runner, &SearchRunner::finished, this, &frmFind::onFinished);
    connect(cmdFindQuick, &QPushButton::clicked, this, &frmFind::cmdFindQuick_Click);
    connect(cmdFindScan, &QPushButton::clicked, this, &frmFind::cmdFindScan_Click);
    connect(cmdFindStop, &QPushButton::clicked, this, &frmFind::cmdFindStop_Click);
    connect(cmdFindUse, &QPushButton::clicked, this, &frmFind::cmdFindUse_Click);
    connect(cmdFindRack, &QPushButton::clicked, this, &frmFind::cmdFindRack_Click);
    connect(tblFind, &QTableWidget::itemSelectionChanged, this,
            [this] { cmdFindUse->setEnabled(!searching() && tblFind->currentRow() >= 0); });
    setSearching(false);
}

frmFind::~frmFind()
{
    // Closed with the main window in the middle of a search: the line goes back.
    if (searching()) {
        // The runner reports a stop through a zero timer that will not fire once it is destroyed,
        // so the line is restored here directly. Blocked signals keep onFinished from running on a
        // window being taken down.
        m_runner->blockSignals(true);
        m_runner->stop();
        restoreLine();
    }
}

void frmFind::buildControls()
{
    auto *top = new QVBoxLayout(this);

    frmFindRange = named(new QGroupBox(QStringLiteral("扫描设置"), this), "frmFindRange");
    auto *grid = new QGridLayout(frmFindRange);
    const auto box = [this](const char *name, const QString &text) {
        auto *e = named(new QLineEdit(text, frmFindRange), name);
        e->setMaximumWidth(80);
        return e;
    };
    txtFindFrom = box("txtFindFrom", QStringLiteral("1"));
    txtFindTo = box("txtFindTo", QStringLiteral("249"));
    txtFindTimeout = box("txtFindTimeout", QString());
    txtFindTimeout->setPlaceholderText(QStringLiteral("自动"));
    txtFindRetries = box("txtFindRetries", QStringLiteral("1"));
    grid->addWidget(named(new QLabel(QStringLiteral("站号从"), frmFindRange), "lblFindFrom"), 0, 0);
    grid->addWidget(txtFindFrom, 0, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("到"), frmFindRange), "lblFindTo"), 0, 2);
    grid->addWidget(txtFindTo, 0, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("应答超时(毫秒)"), frmFindRange), "lblFindTimeout"), 1, 0);
    grid->addWidget(txtFindTimeout, 1, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("无应答重试"), frmFindRange), "lblFindRetries"), 1, 2);
    grid->addWidget(txtFindRetries, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("波特率"), frmFindRange), "lblFindRates"), 2, 0);
    auto *rates = new QHBoxLayout;
    // Box i stands for kRates[i]; readLimits relies on the same index, and chkFindRate has room
    // for five.
    for (std::size_t i = 0; i < kRates.size(); ++i) {
        chkFindRate[i] = new QCheckBox(QString::number(kRates[i]), frmFindRange);
        chkFindRate[i]->setObjectName(QStringLiteral("chkFindRate_%1").arg(i));
        chkFindRate[i]->setChecked(true);
        rates->addWidget(chkFindRate[i]);
    }
    grid->addLayout(rates, 2, 1, 1, 4);
    grid->setColumnStretch(4, 1);
    top->addWidget(frmFindRange);

    auto *buttons = new QHBoxLayout;
    cmdFindQuick = named(new QPushButton(QStringLiteral("快速查找"), this), "cmdFindQuick");
    cmdFindQuick->setDefault(true);
    cmdFindScan = named(new QPushButton(QStringLiteral("全部扫描"), this), "cmdFindScan");
    cmdFindStop = named(new QPushButton(QStringLiteral("停止"), this), "cmdFindStop");
    for (QPushButton *b : {cmdFindQuick, cmdFindScan, cmdFindStop})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);

    frmFindProgress = named(new QGroupBox(QStringLiteral("进度"), this), "frmFindProgress");
    auto *progress = new QVBoxLayout(frmFindProgress);
    barFind = named(new QProgressBar(frmFindProgress), "barFind");
    // Not 0 to 0, which Qt draws as an endless busy bar.
    barFind->setRange(0, 1);
    barFind->setValue(0);
    lblFindProgress = named(new QLabel(frmFindProgress), "lblFindProgress");
    lblFindNote = named(new QLabel(frmFindProgress), "lblFindNote");
    lblFindNote->setWordWrap(true);
    progress->addWidget(barFind);
    progress->addWidget(lblFindProgress);
    progress->addWidget(lblFindNote);
    top->addWidget(frmFindProgress);

    tblFind = named(new QTableWidget(0, ColumnCount, this), "tblFind");
    tblFind->setHorizontalHeaderLabels({QStringLiteral("站号"), QStringLiteral("波特率"), QStringLiteral("应答时间(毫秒)"),
                                        QStringLiteral("温度(℃)"), QStringLiteral("湿度(%RH)"), QStringLiteral("说明")});
    tblFind->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblFind->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblFind->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFind->verticalHeader()->hide();
    tblFind->horizontalHeader()->setStretchLastSection(true);
    tblFind->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblFind->verticalHeader()->setDefaultSectionSize(tblFind->fontMetrics().height() + 6);
    // WenQuanYi draws "℃" blank: DejaVu goes before it for the header.
    QFont header = tblFind->horizontalHeader()->font();
    // Puts DejaVu Sans just before WenQuanYi: a list of A, WenQuanYi Micro Hei becomes A, DejaVu
    // Sans, WenQuanYi Micro Hei. Where WenQuanYi is absent, indexOf gives -1 and DejaVu goes to
    // the front.
    QStringList families = header.families();
    const qsizetype wqy = families.indexOf(QStringLiteral("WenQuanYi Micro Hei"));
    families.insert(wqy >= 0 ? wqy : 0, QStringLiteral("DejaVu Sans"));
    header.setFamilies(families);
    tblFind->horizontalHeader()->setFont(header);
    top->addWidget(tblFind, 1);

    auto *use = new QHBoxLayout;
    use->addStretch(1);
    cmdFindRack = named(new QPushButton(QStringLiteral("巡检所选"), this), "cmdFindRack");
    use->addWidget(cmdFindRack);
    cmdFindUse = named(new QPushButton(QStringLiteral("使用"), this), "cmdFindUse");
    use->addWidget(cmdFindUse);
    top->addLayout(use);
    resize(560, 480);
}

// The null test makes this false until the constructor has created the runner.
bool frmFind::searching() const { return m_runner && m_runner->running(); }

// Disabling the range group locks its boxes too, so the entries stay as they were while a search
// runs. The use button also needs a current row, the same condition as in the selection handler.
void frmFind::setSearching(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(cmdFindQuick), static_cast<QWidget *>(cmdFindScan),
                       static_cast<QWidget *>(frmFindRange)})
        w->setEnabled(!on);
    cmdFindStop->setEnabled(on);
    cmdFindUse->setEnabled(!on && tblFind->currentRow() >= 0);
    cmdFindRack->setEnabled(!on);
}

// Returns 1 only when the offer button was clicked; OK, Cancel and closing the box give 0. exec
// runs its own event loop, so timers and line events go on while the box is open.
int frmFind::showMessage(const QString &text, QMessageBox::Icon icon, const QString &informative,
                         const QString &offer)
{
    QMessageBox box(icon, findtext::kTitle, text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("message"));
    box.setInformativeText(informative);
    showAsPlainText(box);
    QAbstractButton *accept = nullptr;
    if (offer.isEmpty()) {
        box.addButton(QMessageBox::Ok);
    } else {
        accept = box.addButton(offer, QMessageBox::AcceptRole);
        accept->setObjectName(QStringLiteral("cmdFindOffer"));
        box.addButton(QMessageBox::Cancel);
    }
    box.exec();
    return accept && box.clickedButton() == accept ? 1 : 0;
}

// Stops at the first bad entry, so the operator gets one message at a time. Without needRange the
// station and rate boxes are not looked at, and a bad range there does not hold up a quick find.
std::optional<frmFind::Limits> frmFind::readLimits(bool needRange)
{
    Limits l;
    const auto timeout = tryentry::timeoutMs(txtFindTimeout->text());
    if (!timeout) {
        showMessage(findtext::kBadTimeout, QMessageBox::Warning);
        return std::nullopt;
    }
    const auto retries = tryentry::retries(txtFindRetries->text());
    if (!retries) {
        showMessage(findtext::kBadRetries, QMessageBox::Warning);
        return std::nullopt;
    }
    l.tries = {*timeout, *retries};
    if (!needRange)
        return l;
    const auto from = tryentry::wholeIn(txtFindFrom->text(), 1, 250);
    const auto to = tryentry::wholeIn(txtFindTo->text(), 1, 250);
    // Both values must be present before they are compared. Equal ends are allowed: 5 to 5 scans
    // one station.
    if (!from || !to || *from > *to) {
        showMessage(findtext::kBadRange, QMessageBox::Warning);
        return std::nullopt;
    }
    l.range.from = *from;
    l.range.to = *to;
    // Cleared first, so that the list holds just the ticked rates, in the order of kRates.
    l.range.rates.clear();
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (chkFindRate[i]->isChecked())
            l.range.rates.push_back(kRates[i]);
    if (l.range.rates.empty()) {
        showMessage(findtext::kNoRate, QMessageBox::Warning);
        return std::nullopt;
    }
    return l;
}

void frmFind::cmdFindQuick_Click()
{
    if (searching())
        return;
    const auto limits = readLimits(false);
    if (!limits)
        return;
    // Settings that cannot be parsed give a current rate of 0.
    const auto line = zpv::parseLineFormat(m_link.line().Settings().toStdString());
    const int current = line ? line->rate : 0;
    // The two 250s only fill m_from and m_to; the quick find's text does not show them.
    begin(Search::quickFind(current, limits->tries), ratesCurrentFirst(current), 250, 250);
}

void frmFind::cmdFindScan_Click()
{
    if (searching())
        return;
    const auto limits = readLimits(true);
    if (!limits)
        return;
    begin(Search::fullScan(limits->range, limits->tries), limits->range.rates, limits->range.from, limits->range.to);
}

// The order matters: check the hold, record the line, take it, open it, and only then clear the
// old results. A refusal or a failed open therefore leaves the last search's rows in the table.
void frmFind::begin(Search search, const std::vector<int> &rates, int from, int to)
{
    // The main window keeps a single note of whether polling ran. A second hold would overwrite it
    // with "not running", and polling would not come back.
    if (m_link.lineHeld()) {
        showMessage(findtext::kLineHeld, QMessageBox::Warning);
        return;
    }
    CommControl &line = m_link.line();
    // Recorded before the port is opened; later, wasOpen would be true even for a port the search
    // itself opened.
    m_saved = SavedLine::of(line);
    // Taken first, so opening it is the search's own doing in the records too.
    m_link.takeLine();
    // A port already open is used as it is. If opening fails, the line goes back before the
    // message box, which does not return until it is closed.
    if (!m_saved.wasOpen && !line.setPortOpen(true)) {
        m_link.giveLineBack();
        showMessage(findtext::kOpenFailed, QMessageBox::Warning, m_link.openFailureReason());
        return;
    }
    m_rates = rates;
    m_from = from;
    m_to = to;
    // Table and m_rowsShown are reset together: the count is also the index of the next found
    // entry to show.
    tblFind->setRowCount(0);
    m_rowsShown = 0;
    lblFindNote->setText(findtext::kPollingStopped);
    // Must come before start: a search with nothing to try finishes inside start, and onFinished
    // then switches the controls back.
    setSearching(true);
    m_runner->start(std::move(search));
    // False when the search has already ended inside start; onFinished has then shown the final
    // state.
    if (searching())
        onProgress();
}

void frmFind::onProgress()
{
    const Search &s = m_runner->search();
    // At least 1, since a plan of no tries would give the busy bar of a 0 to 0 range.
    barFind->setRange(0, std::max(1, s.triesPlanned()));
    barFind->setValue(s.triesDone());
    lblFindProgress->setText(findtext::progressText(s));
    addRows();
}

// Appends just the entries not yet shown: with m_rowsShown at 2 and three found, one row is added.
// The station and rate cells are read back as numbers by the use and rack buttons, so they must
// stay plain digits.
void frmFind::addRows()
{
    const auto &found = m_runner->search().found();
    for (; m_rowsShown < found.size(); ++m_rowsShown) {
        const Found &f = found[m_rowsShown];
        const int row = tblFind->rowCount();
        tblFind->insertRow(row);
        const QString cells[ColumnCount] = {
            QString::number(f.station), QString::number(f.rate), QString::number(std::lround(f.replyMs)),
            QString::fromStdString(f.temperature), QString::fromStdString(f.humidity), findtext::foundNote(f)};
        for (int c = 0; c < ColumnCount; ++c)
            tblFind->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

// The port is put back before the hold ends, because giveLineBack turns polling and reply handling
// on again and these expect the operator's rate.
void frmFind::restoreLine()
{
    // The port as it was: the same rate, closed again if the search opened it.
    m_saved.putBack(m_link.line());
    m_link.giveLineBack();
}

// Reached from the runner after a stop, a lost device or the last try. The line is given back
// first, since the message boxes below can stay open for long and the main window should not wait
// for them.
void frmFind::onFinished()
{
    const bool lost = m_runner->deviceLost();
    restoreLine();
    onProgress();
    setSearching(false);
    const Search &s = m_runner->search();
    const qint64 ms = m_runner->elapsedMs();
    lblFindNote->setText(findtext::finishedText(s, ms, m_runner->stopped()));
    // A row the operator picked during the search is kept; otherwise the first one is chosen,
    // which enables the use button.
    if (tblFind->rowCount() > 0 && tblFind->currentRow() < 0)
        tblFind->selectRow(0);
    if (lost) {
        // A loss does not set stopped(), so true is passed to make the text read as stopped.
        showMessage(findtext::kDeviceLost, QMessageBox::Warning, findtext::finishedText(s, ms, true));
        return;
    }
    // A search the operator stopped, or one ended by closing the window, brings up no message.
    if (m_runner->stopped())
        return;
    if (!s.collisionRates().empty()) {
        // A copy, because begin replaces the Search that s refers to.
        const std::vector<int> rates = s.collisionRates();
        if (showMessage(findtext::collisionText(rates), QMessageBox::Question, QString(), findtext::kScanOffer)) {
            auto limits = readLimits(true);
            if (limits) {
                // The stations come from the boxes, but the rates are those with collisions: 1 to
                // 249 with a collision at 9600 scans 249 stations at 9600 alone, whatever rates
                // are ticked.
                limits->range.rates = rates;
                begin(Search::fullScan(limits->range, limits->tries), rates, limits->range.from, limits->range.to);
            }
        }
        return;
    }
    if (s.found().empty())
        showMessage(findtext::kNothingFound, QMessageBox::Information,
                    findtext::nothingFoundDetail(s, m_rates, m_from, m_to, ms));
}

// Does nothing when no search runs; otherwise onFinished follows from the event loop.
void frmFind::cmdFindStop_Click() { m_runner->stop(); }

void frmFind::cmdFindUse_Click()
{
    const int row = tblFind->currentRow();
    if (searching() || row < 0)
        return;
    m_link.useFound(tblFind->item(row, ColStation)->text().toInt(), tblFind->item(row, ColRate)->text().toInt());
}

void frmFind::cmdFindRack_Click()
{
    if (searching() || tblFind->rowCount() == 0)
        return;
    // The rows selected, or every row when none is.
    std::vector<int> rows;
    // The selection model need not list rows in table order, hence the sort below: rows 3 and 1
    // are polled as 1, 3.
    for (const QModelIndex &i : tblFind->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty())
        for (int r = 0; r < tblFind->rowCount(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    std::vector<int> stations;
    for (int r : rows) {
        // Stations 248 to 250 can be found but are not passed on: rows with 5, 250 and 5 give just
        // 5.
        const int station = tblFind->item(r, ColStation)->text().toInt();
        // Found at two rates, a station is polled once, at the line's rate.
        if (station >= 1 && station <= 247 && std::find(stations.begin(), stations.end(), station) == stations.end())
            stations.push_back(station);
    }
    if (!stations.empty())
        m_link.pollStations(stations);
}

void frmFind::closeEvent(QCloseEvent *event)
{
    // Hidden, a search would hold the main window's line out of sight.
    if (searching())
        m_runner->stop();
    // Hidden instead of closed, so the window keeps its results and the main window's pointer to
    // it stays good.
    hide();
    event->ignore();
}
