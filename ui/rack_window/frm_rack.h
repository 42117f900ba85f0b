#pragma once
#include "exchange/saved_line.h"
#include "rack/rack_report.h"
#include "rack/rack_run.h"

#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class RackLink;
class RackRunner;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Several controllers on the main window's line polled in turn: each
// station's state, readings and failures in a grid, judged against limits,
// recorded round by round, and a report of the run.
class frmRack : public QWidget {
    Q_OBJECT
public:
    explicit frmRack(RackLink &link, QWidget *parent = nullptr);
    ~frmRack() override;

    QGroupBox *frmRackPlan = nullptr, *frmRackLimits = nullptr, *frmRackResult = nullptr;
    QLineEdit *txtRackStations = nullptr, *txtRackPeriod = nullptr, *txtRackTimeout = nullptr,
              *txtRackRetries = nullptr, *txtRackTitle = nullptr, *txtRackRecord = nullptr;
    QComboBox *cboRackSplit = nullptr;
    QTableWidget *tblRackLimits = nullptr;
    std::array<QComboBox *, zpv::rack::kRows> cboRackLimit{};
    QPushButton *cmdRackStart = nullptr, *cmdRackStop = nullptr, *cmdRackReport = nullptr,
                *cmdRackRecordBrowse = nullptr;
    QLabel *lblRackRound = nullptr, *lblRackCounts = nullptr, *lblRackNote = nullptr;
    QTableWidget *tblRack = nullptr;

    enum Column {
        ColStation, ColState, ColTemperature, ColHumidity, ColRelay, ColLastReply, ColGood, ColFailed,
        ColFirstFault, ColLastFault, ColumnCount
    };
    enum LimitColumn { LimKind, LimLow, LimHigh, LimitColumnCount };

    void cmdRackStart_Click();
    void cmdRackStop_Click();
    void cmdRackReport_Click();
    void cmdRackRecordBrowse_Click();

    // The stations to poll, as the search hands them over.
    void useStations(const std::vector<int> &stations);
    // The report of the last run as PDF at `path` and the same as CSV beside
    // it (the name with .csv); false after telling the operator why not.
    bool saveReport(const QString &path);

    bool running() const;
    const RackRunner &runner() const { return *m_runner; }
    // Where the rack's own recording is writing now; empty when not.
    QString recordingFile() const { return m_record.isOpen() ? m_record.fileName() : QString(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    // The line's rate now, as its settings give it.
    int lineRate() const;
    // An empty time-out box says the wait it stands for at `rate`.
    void showDefaultTimeout(int rate);
    void loadSettings();
    void saveSettings() const;
    std::optional<zpv::rack::Plan> readPlan();
    void onReadDone(const zpv::rack::ReadDone &done);
    void onRoundDone();
    void onFinished();
    void restoreLine();
    void setRunning(bool on);
    void showRow(std::size_t index);
    void showCounts();
    void recordRound();
    zpv::rack::ReportHead reportHead() const;
    int showMessage(const QString &text, QMessageBox::Icon icon, const QString &informative = QString());

    RackLink &m_link;
    RackRunner *m_runner = nullptr;
    // How the line was before the run, to put it back.
    SavedLine m_saved;
    QString m_port;
    int m_rate = 9600;
    bool m_lostInRun = false;
    // The rack's own recording.
    QFile m_record;
    QString m_recordStem;
    zpv::rack::Split m_split = zpv::rack::Split::None;
};
