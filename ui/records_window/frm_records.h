#pragma once
#include <QElapsedTimer>
#include <QWidget>

#include "selectable_text.h"

#include <cstdint>

class BackgroundSave;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class RecordsRecorder;
class TableFollower;
class ReadingsModel;
class TrafficLogModel;
class TrendChart;

// The records and trends window: a live chart, the traffic log, the readings
// record and the line statistics of the polling run. It only looks at what
// the recorder holds; closing it hides it, and while hidden nothing of it runs.
class frmRecords : public QWidget {
    Q_OBJECT
public:
    frmRecords(RecordsRecorder &recorder, QWidget *parent = nullptr);

    QTabWidget *tabRecords = nullptr;
    // Chart
    TrendChart *plotTrend = nullptr;
    QComboBox *cboSpan = nullptr;
    QComboBox *cboStation = nullptr; // 全部站号, then each station read
    QCheckBox *chkFollow = nullptr;
    QPushButton *cmdSavePng = nullptr;
    // Traffic log
    QComboBox *cboLogFilter = nullptr;
    QTableView *tblLog = nullptr;
    QLabel *lblLogCount = nullptr;
    QPushButton *cmdCopyLog = nullptr, *cmdSaveLog = nullptr;
    // Readings record
    QLabel *lblReadings = nullptr, *lblRecording = nullptr;
    QTableView *tblReadings = nullptr;
    QPushButton *cmdSaveData = nullptr, *cmdRecordFile = nullptr;
    // Line statistics
    QGroupBox *fraStats = nullptr;
    SelectableText *lblStats = nullptr;
    QLabel *lblLineWarning = nullptr;
    QLineEdit *txtReplyTimeout = nullptr;
    QLabel *lblSaveState = nullptr;
    QPushButton *cmdCancelSave = nullptr; // shown while a save runs

    // Redraws at most this often while shown; on the chart it wakes only
    // when the statistics or the chart are due.
    QTimer *tmrRefresh = nullptr;
    static constexpr int kRefreshMs = 100;

    TrafficLogModel *logModel() const { return m_logModel; }
    TableFollower *logFollower() const { return m_logFollower; }
    TableFollower *readingsFollower() const { return m_readingsFollower; }
    BackgroundSave *saver() const { return m_saver; }

    // What the buttons do once a file is chosen.
    void saveLogTo(const QString &path); // .csv as CSV, anything else as text
    void saveDataTo(const QString &path);
    void savePictureTo(const QString &path); // the chart with its caption, as PNG
    bool startRecordingTo(const QString &path);
    void stopRecording();
    void copySelectedRows();

    // Brings everything shown up to date now (the timer does it while shown).
    void refresh();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QWidget *buildChartTab();
    QWidget *buildLogTab();
    QWidget *buildReadingsTab();
    QGroupBox *buildStats();
    void refreshStats();
    void showChanges();
    void planNextRefresh();
    void applyReplyTimeout();
    void refreshStations();
    void refreshReadings();
    void showFileMessage(const QString &text, const QString &reason);
    // The title, then the date and the line, one a line.
    QString savedCaption(const QString &title) const;
    // True, after telling the operator, when path is the file being recorded.
    bool refusedAsRecorded(const QString &path);
    QString askSavePath(const QString &title, const QString &name, const QString &filters);
    void savingStarts();

    RecordsRecorder &m_recorder;
    TrafficLogModel *m_logModel = nullptr;
    ReadingsModel *m_readingsModel = nullptr;
    TableFollower *m_logFollower = nullptr, *m_readingsFollower = nullptr;
    BackgroundSave *m_saver = nullptr;
    bool m_saveCancelled = false;
    std::uint64_t m_shownGeneration = ~std::uint64_t(0);
    QElapsedTimer m_sinceStats;
    static constexpr int kStatsMs = 1000;
    QElapsedTimer m_sinceTable;
    static constexpr int kTableMs = 500;
};
