#pragma once
#include "exchange/saved_line.h"
#include "find/search.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class FindLink;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class SearchRunner;

// The controller search: a quick find through the address read at every
// rate, or a full scan of stations and rates, with the controllers found
// listed as they answer; "使用" hands one to the main window.
class frmFind : public QWidget {
    Q_OBJECT
public:
    explicit frmFind(FindLink &link, QWidget *parent = nullptr);
    ~frmFind() override;

    QGroupBox *frmFindRange = nullptr;
    QLineEdit *txtFindFrom = nullptr, *txtFindTo = nullptr, *txtFindTimeout = nullptr, *txtFindRetries = nullptr;
    std::array<QCheckBox *, 5> chkFindRate{};
    QPushButton *cmdFindQuick = nullptr, *cmdFindScan = nullptr, *cmdFindStop = nullptr, *cmdFindUse = nullptr,
                *cmdFindRack = nullptr;
    QGroupBox *frmFindProgress = nullptr;
    QProgressBar *barFind = nullptr;
    QLabel *lblFindProgress = nullptr, *lblFindNote = nullptr;
    QTableWidget *tblFind = nullptr;

    enum Column { ColStation, ColRate, ColReplyMs, ColTemperature, ColHumidity, ColNote, ColumnCount };

    void cmdFindQuick_Click();
    void cmdFindScan_Click();
    void cmdFindStop_Click();
    void cmdFindUse_Click();
    void cmdFindRack_Click();

    bool searching() const;
    const SearchRunner &runner() const { return *m_runner; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Limits {
        zpv::find::ScanRange range;
        zpv::find::TryLimits tries;
    };
    void buildControls();
    // The boxes' values, or empty after telling the operator what is wrong.
    std::optional<Limits> readLimits(bool needRange);
    void begin(zpv::find::Search search, const std::vector<int> &rates, int from, int to);
    void onProgress();
    void onFinished();
    void restoreLine();
    void addRows();
    void setSearching(bool on);
    int showMessage(const QString &text, QMessageBox::Icon icon, const QString &informative = QString(),
                    const QString &offer = QString());

    FindLink &m_link;
    SearchRunner *m_runner = nullptr;
    // How the line was before the search, to put it back.
    SavedLine m_saved;
    std::vector<int> m_rates;
    int m_from = 1, m_to = 249;
    std::size_t m_rowsShown = 0;
};
