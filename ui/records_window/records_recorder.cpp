/*
 * Turns the signals of the line feed into a traffic log, line statistics, a readings record and,
 * while a file is open, CSV lines. Received chunks gather in m_pending until flushReceived() logs
 * them as one block; the other handlers that add rows or events flush first, so that the log keeps
 * the order of the line. Each log row goes on to the statistics through the row sink, and the
 * verdict of the last block is kept for the readings shown from it. Two single-shot timers drive
 * the rest: one ends a block after a quiet gap, the other gives up requests at their deadline.
 * m_generation goes up with changes, so a view can tell whether to redraw.
 */
#include "records_recorder.h"

#include "codec/line_format.h"
#include "fs_path.h"
#include "reply_timeout_setting.h"
#include "records/line_time.h"
#include "session/line_feed.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace zpv::rec;
using zpv::Verdict;
using zpv::verdictText;

namespace {

// The same bytes seen as unsigned; the pointer is borrowed from the array and holds only while
// that lives unchanged.
const std::uint8_t *bytesOf(const QByteArray &b) { return reinterpret_cast<const std::uint8_t *>(b.constData()); }

} // namespace

RecordsRecorder::RecordsRecorder(LineFeed &feed, QObject *parent) : QObject(parent), m_feed(feed)
{
    m_quiet = new QTimer(this);
    m_quiet->setObjectName(QStringLiteral("tmrQuiet"));
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &RecordsRecorder::onQuietCheck);
    // The statistics count the log's own rows: one pairing, one verdict.
    m_log.setRowSink([this](const TrafficEntry &e) { m_stats.onRow(e); });
    m_log.setReplyTimeoutMs(reply_timeout_setting::stored());
    m_timeouts = new QTimer(this);
    m_timeouts->setObjectName(QStringLiteral("tmrReplyTimeout"));
    m_timeouts->setSingleShot(true);
    connect(m_timeouts, &QTimer::timeout, this, &RecordsRecorder::onTimeoutCheck);
    // Comes last because attaching arms m_timeouts, which must exist by then.
    setAttached(true);
}

void RecordsRecorder::setAttached(bool on)
{
    // Old connections go first even when attaching, or a second call would deliver each signal
    // twice.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (!on) {
        m_timeouts->stop();
        return;
    }
    m_connections = {
        connect(&m_feed, &LineFeed::sent, this, &RecordsRecorder::onSent),
        connect(&m_feed, &LineFeed::arrived, this, &RecordsRecorder::onArrived),
        connect(&m_feed, &LineFeed::blockTaken, this, &RecordsRecorder::flushReceived),
        connect(&m_feed, &LineFeed::rowsShown, this, &RecordsRecorder::onRows),
        connect(&m_feed, &LineFeed::pollingStarted, this, &RecordsRecorder::onPollingStarted),
        connect(&m_feed, &LineFeed::pollingStopped, this, &RecordsRecorder::onPollingStopped),
        connect(&m_feed, &LineFeed::readHeldBack, this, &RecordsRecorder::onReadHeldBack),
        connect(&m_feed, &LineFeed::lineLost, this, &RecordsRecorder::onLineLost),
        connect(&m_feed, &LineFeed::portOpened, this, &RecordsRecorder::onPortOpened),
        connect(&m_feed, &LineFeed::portClosed, this, &RecordsRecorder::onPortClosed),
        // A change is a row when it is made, before what goes at the new rate.
        connect(&m_feed, &LineFeed::lineChanged, this, [this] {
            flushReceived();
            followLine(m_clock());
            ++m_generation;
        }),
    };
    armTimeouts();
}

// Sets the timer for the earliest deadline in the log. It stays stopped while received bytes are
// pending, since they may be the awaited reply; flushReceived() arms it again once they are
// logged. Call this after anything that can change the deadline.
void RecordsRecorder::armTimeouts()
{
    const TimeUs due = m_log.nextDeadline();
    if (due == ReplyMatcher::kNoDeadline || !m_pending.isEmpty()) {
        m_timeouts->stop();
        return;
    }
    // A deadline already past gives 0 and fires at once. Otherwise 1500 us left becomes 2 ms, and
    // a very long wait is capped at what the timer's int can hold.
    const std::int64_t leftUs = std::max<std::int64_t>(0, due - m_clock());
    // Whole milliseconds up, so that the request is past its deadline when it fires.
    m_timeouts->start(int(std::min<std::int64_t>((leftUs + 999) / 1000, std::numeric_limits<int>::max())));
}

// Brings the log's line format up to the feed's settings, doing nothing when they are unchanged.
// The first settings seen are taken without an event, as nothing changed yet; later ones also log
// a change row.
void RecordsRecorder::followLine(TimeUs t)
{
    const QString settings = m_feed.lineSettings();
    if (settings == m_lineSettings)
        return;
    const bool first = m_lineSettings.isEmpty();
    m_lineSettings = settings;
    m_log.setLine(parseLineFormat(settings.toStdString()), t);
    if (!first)
        m_log.addEvent(t, std::string(kLineChangedText) + "：" + settings.toStdString(), false);
}

// The order matters: bytes received earlier are logged ahead of the request, and the line format
// is current before the request's row is made.
void RecordsRecorder::onSent(const QByteArray &bytes)
{
    flushReceived();
    const TimeUs t = m_clock();
    followLine(t);
    m_log.addSent(t, bytesOf(bytes), std::size_t(bytes.size()));
    noteRate(t);
    armTimeouts();
    ++m_generation;
}

void RecordsRecorder::setReplyTimeoutMs(int ms) { m_log.setReplyTimeoutMs(ms); }

// Keeps a list of times and baud rates with an entry only where the rate changed. Settings that
// differ in something other than the rate add nothing, and settings that cannot be parsed count as
// rate 0.
void RecordsRecorder::noteRate(TimeUs t)
{
    const QString settings = m_feed.lineSettings();
    if (!m_rates.empty() && settings == m_ratesSettings)
        return;
    m_ratesSettings = settings;
    const auto format = zpv::parseLineFormat(settings.toStdString());
    const std::int32_t baud = format ? format->rate : 0;
    if (m_rates.empty() || m_rates.back().second != baud)
        m_rates.emplace_back(t, baud);
    // A change before the log's first row matters only as the rate that row was sent at.
    const TimeUs first = m_log.size() ? m_log.at(0).time : t;
    // The entry in force at the first row must stay. With entries at 0, 50 and 90 and a first row
    // at 60, the one at 0 goes and the one at 50 stays, because 90 is later than 60.
    while (m_rates.size() > 1 && m_rates[1].first <= first)
        m_rates.erase(m_rates.begin());
}

void RecordsRecorder::onArrived(const QByteArray &chunk)
{
    const TimeUs t = m_clock();
    if (m_pending.isEmpty()) {
        m_pendingFirst = t;
        // Its flush decides what is still waiting.
        m_timeouts->stop();
    }
    m_pending += chunk;
    m_pendingLast = t;
    // The timer is not restarted for every chunk; onQuietCheck() measures from m_pendingLast and
    // waits again if needed.
    if (!m_quiet->isActive())
        m_quiet->start(kQuietMs);
    ++m_generation;
}

void RecordsRecorder::setSearchMarked(bool on)
{
    // What arrived before the change belongs to what was going on before it.
    flushReceived();
    const TimeUs t = m_clock();
    // Only the change from unmarked to marked interrupts the statistics; repeating the call does
    // not. The test must come before the log takes the new mark.
    if (on && !m_log.searchMarked())
        m_stats.interrupt(t, m_pollingRun);
    m_log.setSearchMarked(on, t);
    armTimeouts();
    ++m_generation;
}

void RecordsRecorder::setRackMarked(bool on)
{
    flushReceived();
    const TimeUs t = m_clock();
    // While the log is marked for a search there is no second interrupt, since setSearchMarked()
    // made one when that mark went on.
    if (on && !m_log.searchMarked())
        m_stats.interrupt(t, m_pollingRun, LineStats::Holder::Rack);
    m_log.setRackMarked(on, t);
    armTimeouts();
    ++m_generation;
}

// Ends the block if the line has been quiet long enough, else sleeps for the remainder. Were
// kQuietMs 20, a last chunk 5400 us old would give 20 - 5 = 15 ms, rounded so that the next check
// is not early.
void RecordsRecorder::onQuietCheck()
{
    if (m_pending.isEmpty())
        return;
    const std::int64_t quietUs = m_clock() - m_pendingLast;
    if (quietUs >= std::int64_t(kQuietMs) * 1000)
        flushReceived();
    else
        m_quiet->start(int(kQuietMs - quietUs / 1000));
}

// Logs the pending bytes as one block, stamped with the arrival of its last chunk. Does nothing
// when none are pending, so handlers can call it freely.
void RecordsRecorder::flushReceived()
{
    if (m_pending.isEmpty())
        return;
    m_log.addReceived(m_pendingLast, bytesOf(m_pending), std::size_t(m_pending.size()));
    // Taken from the row just added, for onRows() to store with the readings.
    m_lastBlockVerdict = m_log.rows().back().verdict;
    m_pending.clear();
    m_quiet->stop();
    // Must follow the clear, because armTimeouts() leaves the timer stopped while bytes are
    // pending.
    armTimeouts();
    ++m_generation;
}

// Relies on the block having been flushed before its rows are shown, as blockTaken does; otherwise
// the readings would carry the verdict of an earlier block.
void RecordsRecorder::onRows(const RowsShown &rows)
{
    const TimeUs t = m_clock();
    m_readings.add(t, rows.mask, rows.registers, m_lastBlockVerdict, rows.station, LineUsed{rows.port, rows.baud});
    ++m_generation;
    ++m_readingsGeneration;
    // The line written is the row just added, the last in the record. With no file open nothing is
    // appended and nothing reported.
    if (m_stream.isOpen()
        && !m_stream.append(readingsCsvLine(m_readings.table(), m_readings.size() - 1, m_offsets.at(t)))) {
        QString reason = fileErrorReason(m_stream.error(), m_stream.errorText());
        if (m_stream.error() == FileError::Moved && !m_stream.movedTo().empty())
            reason += QStringLiteral("\n文件现在是：")
                    + QDir::toNativeSeparators(QFile::decodeName(m_stream.movedTo().c_str()));
        // Message and reason are built now and captured by value, so the later signal does not
        // depend on the state the stream has by then.
        const QString message = stoppedMessage(m_stream.error());
        // Told from the event loop: this runs inside the reply handling.
        QTimer::singleShot(0, this, [this, message, reason] { emit recordingFailed(message, reason); });
    }
}

void RecordsRecorder::onPollingStarted()
{
    // Flushed before the reset, so that bytes from before the start do not count in the new run's
    // statistics.
    flushReceived();
    m_stats.reset();
    m_pollingRun = true;
    const TimeUs t = m_clock();
    followLine(t);
    m_log.addEvent(t, std::string(kPollingStartedText) + "：周期 " + std::to_string(m_feed.pollingPeriodMs()) + " ms", false);
    ++m_generation;
}

void RecordsRecorder::onPollingStopped()
{
    // The last block must reach the statistics before end() closes the run.
    flushReceived();
    const TimeUs t = m_clock();
    m_stats.end(t);
    m_pollingRun = false;
    m_log.addEvent(t, kPollingStoppedText, false);
    ++m_generation;
}

void RecordsRecorder::onLineLost(const QString &reason)
{
    flushReceived();
    const TimeUs t = m_clock();
    m_log.addEvent(t, std::string(kPortLostText) + "：" + reason.toStdString());
    // A loss outside a polling run is logged but leaves the statistics alone.
    if (m_pollingRun)
        m_stats.lineLost(t);
    m_pollingRun = false;
    ++m_generation;
}

void RecordsRecorder::onPortOpened()
{
    flushReceived();
    const TimeUs t = m_clock();
    followLine(t);
    m_log.addEvent(t, std::string(kPortOpenedText) + "：" + m_feed.lineContext().toStdString(), false);
    ++m_generation;
}

void RecordsRecorder::onPortClosed()
{
    flushReceived();
    m_log.addEvent(m_clock(), kPortClosedText, false);
    ++m_generation;
}

void RecordsRecorder::onReadHeldBack()
{
    flushReceived();
    m_log.addEvent(m_clock(), kReadHeldBackText);
    ++m_generation;
}

void RecordsRecorder::onTimeoutCheck()
{
    // A reply still coming in may be in time: only what waited past its
    // time-out before the first of its bytes is given up.
    const TimeUs now = m_pending.isEmpty() ? m_clock() : m_pendingFirst;
    // The count of rows ever added shows whether expire() gave anything up; if not, views need no
    // redraw.
    const std::uint64_t before = m_log.added();
    m_log.expire(now);
    armTimeouts();
    if (m_log.added() != before)
        ++m_generation;
}

// Opens the file with the CSV header. On failure it returns false and fills in reason, which may
// be null.
bool RecordsRecorder::startRecording(const QString &path, QString *reason)
{
    m_recordingPath = path;
    if (m_stream.open(fsPath(path), readingsCsvHeader()))
        return true;
    if (reason)
        *reason = fileErrorReason(m_stream.error(), m_stream.errorText());
    return false;
}

void RecordsRecorder::stopRecording() { m_stream.close(); }

int RecordsRecorder::pollingPeriodMs() const { return m_feed.pollingPeriodMs(); }

QString RecordsRecorder::lineSettings() const { return m_feed.lineSettings(); }

QString RecordsRecorder::lineContext() const { return m_feed.lineContext(); }

// Words for the operator, followed by the system's own text, in the local encoding, when there is
// one. FileError::None adds no words of its own.
QString RecordsRecorder::fileErrorReason(FileError error, const std::string &systemText)
{
    QString reason;
    switch (error) {
    case FileError::Open:
        reason = QStringLiteral("无法创建文件");
        break;
    case FileError::Write:
        reason = QStringLiteral("无法写入文件（磁盘已满或设备已移除）");
        break;
    case FileError::Removed:
        reason = QStringLiteral("文件已被删除");
        break;
    case FileError::Replaced:
        reason = QStringLiteral("文件已被另一个同名文件替换");
        break;
    case FileError::Moved:
        reason = QStringLiteral("文件已被移走或改名");
        break;
    case FileError::Changed:
        reason = QStringLiteral("文件已被其他程序改写");
        break;
    case FileError::None:
        break;
    }
    if (!systemText.empty())
        reason += QStringLiteral("：") + QString::fromLocal8Bit(systemText.c_str());
    return reason;
}

// The messages differ in what became of the data already written. Open, Write and None share the
// closing text.
QString RecordsRecorder::stoppedMessage(FileError error)
{
    switch (error) {
    case FileError::Removed: return QStringLiteral("记录已停止：文件已被删除，已写入的数据随文件一起删除。");
    case FileError::Replaced:
        return QStringLiteral("记录已停止：文件已被另一个同名文件替换，已写入的数据随原文件一起丢失。");
    case FileError::Moved: return QStringLiteral("记录已停止：文件已被移走或改名，已写入的数据在移走后的文件中。");
    case FileError::Changed:
        return QStringLiteral("记录已停止：文件已被其他程序改写，文件中已写入的数据可能不完整。");
    case FileError::Open:
    case FileError::Write:
    case FileError::None: break;
    }
    return QStringLiteral("记录已停止：写入文件失败，已写入的数据保留在文件中。");
}
