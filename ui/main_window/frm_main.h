#pragma once
#include "serial/port_control.h"
#include "session/line_session.h"
#include "session/session_view.h"
#include "find_link.h"
#include "rack_link.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CommControl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class LineFeed;
class LineWidget;
class PortLister;
class PortListWatcher;
class PortMap;
class RecordsRecorder;
class frmRecords;
class frmFind;
class frmRack;

// The tool's one window: its controls and every handler. Each handler reads
// its boxes, asks the session that carries out the read cycle, and shows what
// the session says. Controls are public members so each handler (and each
// test) reaches them by name, as the window's design names them.
class frmMain : public QWidget, private PortView, private SessionView, private FindLink, private RackLink {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    // The same window with the port lookup reading `lister`.
    explicit frmMain(std::unique_ptr<PortLister> lister, QWidget *parent = nullptr);
    ~frmMain() override;

    CommControl *MSComm1 = nullptr;
    // The read cycle on MSComm1, and the window state it keeps.
    LineSession *session = nullptr;
    WindowState &state;
    QTimer *Timer2 = nullptr;

    // Frame5: serial settings
    QGroupBox *Frame5 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr;
    std::array<QLabel *, 4> Label5{};
    QWidget *Picture2 = nullptr;
    QLabel *imgConnected = nullptr, *ImgYellow = nullptr, *imgNotConnected = nullptr;
    QPushButton *cmdCom = nullptr, *Command1 = nullptr;
    QLabel *Label7 = nullptr;
    QPlainTextEdit *txtCommand = nullptr, *txtState = nullptr;
    std::array<QLabel *, 4> Label1{};
    QLabel *lblErrCounter = nullptr, *lblCounter = nullptr;
    LineWidget *Line1_0 = nullptr;
    QPushButton *cmdRecords = nullptr;
    QPushButton *cmdFind = nullptr;
    QPushButton *cmdRack = nullptr;

    // Frame10: Modbus settings
    QGroupBox *Frame10 = nullptr;
    std::array<QLabel *, 5> Label8{};
    QLineEdit *txtStationID = nullptr, *txtFunID = nullptr, *txtStartID = nullptr, *txtDataLength = nullptr;

    // Frame12: device address change
    QGroupBox *Frame12 = nullptr;
    std::array<QLineEdit *, 2> txtSetID{};
    QPushButton *cmdChangeID = nullptr, *cmdReadAdd = nullptr;

    // Frame3: data and parameter query
    QGroupBox *Frame3 = nullptr;
    std::array<QLineEdit *, 13> txtValue{};
    std::array<QPushButton *, 10> cmdSet{};
    std::array<QLabel *, 17> lblDanWei{};
    std::array<QLabel *, 14> Label2{};
    LineWidget *Line2 = nullptr;
    QLineEdit *txtTimerSet = nullptr;
    QPushButton *comDoOnce = nullptr, *cmdOneM = nullptr, *cmdStopOnce = nullptr;

    // The lamp now in front of the other two.
    QLabel *frontLamp() const;

    // Handlers, named after their control and event.
    void Form_Load();
    void Combo1_Click();
    void Combo2_Click();
    void cmdCom_Click();
    void Command1_Click();
    void OpenOnComm();
    void MSComm1_OnComm();
    void comDoOnce_Click();
    void cmdOneM_Click();
    void Timer2_Timer();
    void cmdStopOnce_Click();
    void cmdSet_Click(int Index);
    void cmdChangeID_Click();
    void cmdReadAdd_Click();
    void cmdRecords_Click();
    void cmdFind_Click();
    void cmdRack_Click();

    // What the records learn of the session: traffic, rows, polling, line.
    LineFeed *feed = nullptr;
    // Keeps the traffic and the readings for the records window, open or not.
    RecordsRecorder *recorder = nullptr;
    frmRecords *records = nullptr; // made on first use
    frmFind *find = nullptr;       // made on first use
    frmRack *rack = nullptr;       // made on first use

private:
    void buildControls();
    // One per frame, in the design's stacking order.
    void buildSerialFrame();    // Frame5
    void buildModbusFrame();    // Frame10
    void buildAddressFrame();   // Frame12
    void buildParameterFrame(); // Frame3
    void selectComboEntry(QComboBox *combo, int index, void (frmMain::*handler)());

    // PortView and SessionView
    void bringToFront(Lamp lamp) override;
    // SessionView
    void refuse(Refusal why) override;
    void showRequestCount(std::int64_t count) override;
    void showReceiveCount(std::int32_t count) override;
    void showRequest(const QString &hex) override;
    void showReceived(const QString &hex) override;
    void showRow(int row, const QString &text) override;
    void showAddress(const QString &address) override;
    void showCountEntry(const QString &text) override;
    // PortView
    void showSelectPortMessage() override;
    void showPortBusyWarning() override;
    void openTried(bool opened) override;

    // FindLink
    CommControl &line() override { return *MSComm1; }
    void takeLine() override;
    void giveLineBack() override;
    bool lineHeld() const override { return m_lineHeld; }
    QString openFailureReason() override;
    void useFound(int station, int rate) override;
    void pollStations(const std::vector<int> &stations) override;
    // RackLink (line, lineHeld and the open failure as for the search)
    void holdLine() override { lendLine(true); }
    void releaseLine() override { giveLineBack(); }
    LineFeed &lineFeed() override { return *feed; }
    // The hold of the search or, with `rack`, of a rack run.
    void lendLine(bool rack);
    // The controls that reach the line, kept from the operator during a search.
    std::vector<QWidget *> lineControls() const;

    // A modal box with an OK button and the window's title.
    void showMessage(const QString &text, QMessageBox::Icon icon = QMessageBox::NoIcon,
                     const QString &title = QString(), const QString &informative = QString());
    // The same for the single read's own boxes: ticks run nothing while one is open.
    void showReadMessage(const QString &text, const QString &informative = QString());
    // Why the port is closed: the device went away, or the last open failed;
    // empty when the operator closed it.
    QString closedReason() const;
    PortControl *m_port = nullptr;
    std::unique_ptr<PortMap> m_ports;
    PortListWatcher *m_portList = nullptr;
    QString m_lampToolTip;   // the lamps' own tooltip
    QString m_openFailure;   // why the last open failed; empty once one works
    int m_readMessagesOpen = 0;
    // Held by the search: the reply handling's connection is cut meanwhile.
    QMetaObject::Connection m_replyHandling;
    bool m_pollingBeforeSearch = false;
    bool m_lineHeld = false; // by the search or the rack, which never hold it both
    // Since a read's box met while polling was closed; ticks wait this long after it.
    QElapsedTimer m_sinceReadMessage;
    static constexpr int kReadMessagePauseMs = 1000;
};
