/*
 * Sets up the main window and joins its controls to the port, the session and the recorder. Clicks
 * go to PortControl or the session, which call back into this window to show texts, lamps,
 * counters and refusals. The constructor's order counts: controls first, then the port and its
 * resolver, then the connections, the feed and the recorder built on it, and Form_Load last. The
 * destructor undoes this with the borrowing windows first, since they may still hold the line.
 */
#include "frm_main.h"

#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "port_list.h"
#include "frm_find.h"
#include "frm_rack.h"
#include "frm_records.h"
#include "messages.h"
#include "records_recorder.h"
#include "plain_text.h"
#include "text_display.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

frmMain::frmMain(QWidget *parent) : frmMain(makeSystemPortLister(), parent) {}

frmMain::frmMain(std::unique_ptr<PortLister> lister, QWidget *parent)
    : QWidget(parent),
      MSComm1(new CommControl(this)),
      session(new LineSession(*MSComm1, *this, this)),
      state(session->state),
      m_ports(std::make_unique<PortMap>(std::move(lister)))
{
    buildControls();
    // Kept so openTried can add a failure reason to the tooltip and later restore the plain text.
    m_lampToolTip = imgNotConnected->toolTip();

    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    // The callback gives the number of the open port, or 0 while the port is closed.
    m_portList = new PortListWatcher(
        Combo1, *m_ports, [this] { return MSComm1->PortOpen() ? int(MSComm1->CommPort()) : 0; }, this);
    // An adapter plugged in or moved since the last lookup is found at the open.
    MSComm1->setDeviceResolver([this](int n) {
        // A port named by the environment needs no fresh lookup; its device is taken straight from
        // the map.
        if (!PortMap::namedByEnvironment(n))
            m_portList->lookup();
        return m_ports->device(n);
    });
    m_port = new PortControl(*MSComm1, state, *this);
    // The session's own timer, not a second one: stopping Timer2 stops the session's polling. It
    // must be set before the timeout connection below.
    Timer2 = session->pollTimer();

    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &frmMain::Combo1_Click);
    connect(Combo2, qOverload<int>(&QComboBox::activated), this, &frmMain::Combo2_Click);
    connect(cmdCom, &QPushButton::clicked, this, &frmMain::cmdCom_Click);
    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    // The handle is kept so lendLine can cut this connection alone and giveLineBack can make it
    // anew.
    m_replyHandling = connect(MSComm1, &CommControl::OnComm, this, &frmMain::MSComm1_OnComm);
    // A line that went away shows at once, not only at the next command, and
    // also while a search holds the line and the reply handling is off.
    connect(MSComm1, &CommControl::OnComm, this, [this] {
        if (MSComm1->CommEvent() == CommControl::EvDeviceLost)
            bringToFront(Lamp::NotConnected);
    });
    connect(comDoOnce, &QPushButton::clicked, this, &frmMain::comDoOnce_Click);
    connect(cmdOneM, &QPushButton::clicked, this, &frmMain::cmdOneM_Click);
    connect(cmdStopOnce, &QPushButton::clicked, this, &frmMain::cmdStopOnce_Click);
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    // i is captured by value, so each button keeps its own index after the loop.
    for (int i = 0; i < int(cmdSet.size()); ++i)
        connect(cmdSet[i], &QPushButton::clicked, this, [this, i] { cmdSet_Click(i); });
    connect(cmdChangeID, &QPushButton::clicked, this, &frmMain::cmdChangeID_Click);
    connect(cmdReadAdd, &QPushButton::clicked, this, &frmMain::cmdReadAdd_Click);
    connect(cmdRecords, &QPushButton::clicked, this, &frmMain::cmdRecords_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmMain::cmdFind_Click);
    connect(cmdRack, &QPushButton::clicked, this, &frmMain::cmdRack_Click);
    connect(txtStationID, &QLineEdit::textChanged, session, &LineSession::setStationText);
    session->connectFeed();
    // Must be set before the recorder, which is built on *feed.
    feed = session;
    recorder = new RecordsRecorder(*feed, this);

    Form_Load();
}

frmMain::~frmMain()
{
    // A search still running gives the line back while the window is whole.
    delete find;
    delete rack;
    // Stopped after the two windows are deleted, because giving the line back may have started it
    // again.
    Timer2->stop();
    delete m_port;
}

void frmMain::cmdRecords_Click()
{
    if (!records)
        records = new frmRecords(*recorder, this);
    records->showNormal();
    records->raise();
    records->activateWindow();
}

// Walks the children from the top of the stack down and returns the first label, which is the lamp
// raised last; null if there is no label.
QLabel *frmMain::frontLamp() const
{
    // Children are kept in stacking order: the last one is on top.
    const QObjectList &children = Picture2->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto *lamp = qobject_cast<QLabel *>(*it))
            return lamp;
    return nullptr;
}

// The lamps lie on top of each other and none is hidden: raising one covers the others, and the
// stacking order is itself the state that frontLamp reads back.
void frmMain::bringToFront(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Connected:
        imgConnected->raise();
        break;
    case Lamp::Yellow:
        ImgYellow->raise();
        break;
    case Lamp::NotConnected:
        imgNotConnected->raise();
        break;
    }
}

// Blocks until the box is closed, but its event loop keeps timers and port events running, so
// other handlers of this window can run in the meantime.
void frmMain::showMessage(const QString &text, QMessageBox::Icon icon, const QString &title,
                          const QString &informative)
{
    QMessageBox box(icon, title.isEmpty() ? msg::kAppTitle : title, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("message"));
    box.setInformativeText(informative);
    showAsPlainText(box);
    box.exec();
}

// Counts open boxes instead of setting a flag, because polling goes on behind a box and can raise
// another: with two open the count is 2, and closing the inner one leaves 1. The clock restarts at
// closing only if polling ran when the box was opened.
void frmMain::showReadMessage(const QString &text, const QString &informative)
{
    const bool polling = Timer2->isActive();
    ++m_readMessagesOpen;
    showMessage(text, QMessageBox::NoIcon, QString(), informative);
    --m_readMessagesOpen;
    if (polling)
        m_sinceReadMessage.start();
}

// A recorded loss of the device is preferred to the last failed open; the result is empty when
// there is neither.
QString frmMain::closedReason() const
{
    const QString lost = describeDeviceLoss(MSComm1->lastLoss());
    return lost.isEmpty() ? m_openFailure : lost;
}

void frmMain::showSelectPortMessage() { showMessage(msg::kSelectPort); }

void frmMain::showPortBusyWarning()
{
    showMessage(msg::kPortBusy, QMessageBox::Warning, msg::kErrorTitle, m_openFailure);
}

// A success clears the stored reason and restores the plain tooltip; a failure adds the reason on
// a second line. closedReason and the port-busy warning read the stored text later.
void frmMain::openTried(bool opened)
{
    m_openFailure = opened ? QString() : openFailureReason();
    imgNotConnected->setToolTip(plainToolTip(opened ? m_lampToolTip : m_lampToolTip + QLatin1Char('\n') + m_openFailure));
}

// setCurrentIndex does not emit activated, the signal the click handlers are connected to, so the
// handler is called by hand.
void frmMain::selectComboEntry(QComboBox *combo, int index, void (frmMain::*handler)())
{
    // Choosing an entry in code counts as the operator's choice.
    combo->setCurrentIndex(index);
    (this->*handler)();
}

void frmMain::Combo1_Click() { m_port->selectPort(Combo1->currentIndex()); }

void frmMain::Combo2_Click()
{
    // With no entry current the index is -1, and the box's own text is used.
    const int i = Combo2->currentIndex();
    m_port->selectBaud(i >= 0 ? Combo2->itemText(i) : Combo2->currentText());
}

void frmMain::cmdCom_Click() { m_port->open(); }

void frmMain::Command1_Click() { m_port->close(); }

void frmMain::OpenOnComm() { m_port->OpenOnComm(); }

// The first six refusals go through showReadMessage, so they are counted while open and restart
// its clock; the others show a plain box. There is no default case, so a compiler that checks enum
// switches can point out a new Refusal left without a text.
void frmMain::refuse(Refusal why)
{
    switch (why) {
    case Refusal::BadStation: return showReadMessage(msg::kBadStation);
    case Refusal::BadFunction: return showReadMessage(msg::kBadFunction);
    case Refusal::BadLength: return showReadMessage(msg::kBadLength);
    case Refusal::BadStart: return showReadMessage(msg::kBadStart);
    case Refusal::LengthAbove13: return showReadMessage(msg::kLengthAbove13);
    // The text blames a port in use; below it stands what really happened.
    case Refusal::PortClosed: return showReadMessage(msg::kReadPortClosed, closedReason());
    case Refusal::PeriodNotNumber: return showMessage(msg::kPeriodNotNumber);
    case Refusal::PeriodRange: return showMessage(msg::kPeriodRange);
    case Refusal::ValueNotNumber: return showMessage(msg::kValueNotNumber);
    case Refusal::HysteresisRange: return showMessage(msg::kHysteresisRange);
    case Refusal::BaudValue: return showMessage(msg::kBaudValue);
    case Refusal::ValueNotEncodable: return showMessage(msg::kValueNotEncodable);
    case Refusal::WriteStation: return showMessage(msg::kWriteStation);
    case Refusal::OldAddressFormat: return showMessage(msg::kOldAddressFormat);
    case Refusal::NewAddressFormat: return showMessage(msg::kNewAddressFormat);
    case Refusal::AddressZero: return showMessage(msg::kAddressZero);
    case Refusal::AddressAbove250: return showMessage(msg::kAddressAbove250);
    case Refusal::OldAddressRange: return showMessage(msg::kOldAddressRange);
    }
}

void frmMain::showRequestCount(std::int64_t count) { lblCounter->setText(QString::number(count)); }

void frmMain::showReceiveCount(std::int32_t count) { lblErrCounter->setText(QString::number(count)); }

void frmMain::showRequest(const QString &hex) { showText(txtCommand, hex); }

void frmMain::showReceived(const QString &hex) { showText(txtState, hex); }

// row is not checked here: it must be an index within txtValue.
void frmMain::showRow(int row, const QString &text) { showText(txtValue[std::size_t(row)], text); }

void frmMain::showAddress(const QString &address)
{
    // Both boxes follow the address. Setting txtStationID also fires textChanged, which passes the
    // new station on to the session.
    txtSetID[0]->setText(address);
    txtStationID->setText(address);
}

void frmMain::showCountEntry(const QString &text) { txtDataLength->setText(text); }
