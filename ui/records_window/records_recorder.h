#pragma once
#include "records/csv_writer.h"
#include "records/line_stats.h"
#include "records/readings_record.h"
#include "records/traffic_log.h"

#include <QObject>
#include <QString>

#include <vector>

class LineFeed;
class QTimer;
struct RowsShown;

// Watches the line and the decoded rows through the window's feed and keeps them in bounded
// memory, whether the records window is open or not. Per request and per
// reply it only stores bytes, times and row texts; notes and files are made
// when they are looked at.
class RecordsRecorder : public QObject {
    Q_OBJECT
public:
    explicit RecordsRecorder(LineFeed &feed, QObject *parent = nullptr);

    // Attached (from the start) it records; detached the window runs as if
    // it were not there, which the benches compare against.
    void setAttached(bool on);

    const zpv::rec::TrafficLog &log() const { return m_log; }
    const zpv::rec::ReadingsRecord &readings() const { return m_readings; }
    const zpv::rec::LineStats &stats() const { return m_stats; }
    const zpv::rec::RateChanges &rates() const { return m_rates; }
    // Rises with every change, so a view knows when to redraw.
    std::uint64_t generation() const { return m_generation; }
    // Rises with every reading added, for the views of the readings alone.
    std::uint64_t readingsGeneration() const { return m_readingsGeneration; }

    // Streams every new readings row to path; false with a Chinese reason.
    bool startRecording(const QString &path, QString *reason);
    void stopRecording();
    bool recording() const { return m_stream.isOpen(); }
    QString recordingPath() const { return m_recordingPath; }
    std::uint64_t rowsRecorded() const { return m_stream.rowsWritten(); }

    // What the line-time warning weighs: the polling period in force (0 when
    // not polling), the register count of the last read and the line settings.
    int pollingPeriodMs() const;
    int lastReadCount() const { return m_stats.lastReadCount(); }
    QString lineSettings() const;
    // "COM1 (/dev/ttyUSB0) · 9600,N,8,1 · 站号 1": what a saved file or
    // picture names as its line.
    QString lineContext() const;

    // While on, what goes over the line is the controller search's: its rows
    // are marked so, and the line statistics of the polling run leave it out
    // (with the poll requests still waiting when the search took the line).
    void setSearchMarked(bool on);
    // The same for a rack run's traffic.
    void setRackMarked(bool on);

    // The reply time-out of a polling request, ms; 0: from the line.
    void setReplyTimeoutMs(int ms);

    // The clock stamping what is recorded (the wall clock unless a bench or a
    // test sets another, to lay down hours of history at once).
    using Clock = zpv::rec::TimeUs (*)();
    void setClock(Clock clock) { m_clock = clock ? clock : &zpv::rec::nowUs; }

    // A Chinese reason for a file error.
    static QString fileErrorReason(zpv::rec::FileError error, const std::string &systemText);

signals:
    // The recording stopped on a file error: what happened to the file and
    // its rows, and the reason.
    void recordingFailed(const QString &message, const QString &reason);

private:
    void onSent(const QByteArray &bytes);
    void onArrived(const QByteArray &chunk);
    void flushReceived();
    void onQuietCheck();
    void onRows(const RowsShown &rows);
    void followLine(zpv::rec::TimeUs t);
    void onPollingStarted();
    void onPollingStopped();
    void onLineLost(const QString &reason);
    void onPortOpened();
    void onPortClosed();
    void onReadHeldBack();
    void onTimeoutCheck();
    // What a recording stopped on this error leaves, in words.
    static QString stoppedMessage(zpv::rec::FileError error);

    LineFeed &m_feed;
    std::vector<QMetaObject::Connection> m_connections;
    zpv::rec::TrafficLog m_log;
    zpv::rec::ReadingsRecord m_readings;
    zpv::rec::LineStats m_stats;
    zpv::rec::CsvStream m_stream;
    zpv::rec::OffsetCache m_offsets;
    QString m_recordingPath;
    Clock m_clock = &zpv::rec::nowUs;
    // Bytes arrived since the last log row: they become one received row when
    // the window takes its block, when the next request goes, or once the
    // line has been quiet for kQuietMs (a reply too short to notify the window).
    static constexpr int kQuietMs = 100;
    QByteArray m_pending;
    zpv::rec::TimeUs m_pendingFirst = 0, m_pendingLast = 0;
    // The line settings the log rows carry, and whether a polling run goes.
    QString m_lineSettings;
    bool m_pollingRun = false;
    QTimer *m_quiet = nullptr;
    // Due when the first request waiting would pass its reply time-out, for
    // its 无应答 row (stamped at its time-out whenever found). Not armed while
    // a reply is coming in: its flush arms it again. A steady polling run
    // pairs every reply before its time-out, so it never wakes the loop.
    QTimer *m_timeouts = nullptr;
    void armTimeouts();
    // The verdict of the block the window took last: its readings row's.
    zpv::Verdict m_lastBlockVerdict = zpv::Verdict::Good;
    // The line rate at each change seen as frames went out; the oldest go
    // with the log rows they covered.
    zpv::rec::RateChanges m_rates;
    QString m_ratesSettings;
    void noteRate(zpv::rec::TimeUs t);
    std::uint64_t m_generation = 0;
    std::uint64_t m_readingsGeneration = 0;
};
