/*
 * Forwards the serial control's signals to the records and answers their questions about the line.
 * Traffic signals pass straight through, while a lost device is first put into words. The queries
 * read the control, the timer and the station box at the moment of the call, so those objects must
 * outlive the feed.
 */
#include "window_feed.h"

#include "serial/comm_control.h"
#include "serial/open_failure.h"

#include <QLineEdit>
#include <QTimer>

WindowFeed::WindowFeed(CommControl &comm, const QTimer &poll, const QLineEdit &station, QObject *parent)
    : LineFeed(parent), m_comm(comm), m_poll(poll), m_station(station)
{
    connect(&comm, &CommControl::bytesSent, this, &LineFeed::sent);
    connect(&comm, &CommControl::bytesArrived, this, &LineFeed::arrived);
    connect(&comm, &CommControl::blockTaken, this, &LineFeed::blockTaken);
    connect(&comm, &CommControl::portOpened, this, &LineFeed::portOpened);
    connect(&comm, &CommControl::portClosed, this, &LineFeed::portClosed);
    // The loss in the words the window's own box uses: the system's text is
    // stale by then (a hung-up line reads as an empty read).
    connect(&comm, &CommControl::OnComm, this, [this] {
        // OnComm carries other events too; just the loss goes on from here.
        if (m_comm.CommEvent() == CommControl::EvDeviceLost)
            emit lineLost(describeDeviceLoss(m_comm.lastLoss()));
    });
}

// 0 means no polling, whatever interval the stopped timer still holds.
int WindowFeed::pollingPeriodMs() const { return m_poll.isActive() ? m_poll.interval() : 0; }

QString WindowFeed::lineSettings() const { return m_comm.Settings(); }

QString WindowFeed::lineContext() const
{
    QString port = QStringLiteral("COM%1").arg(m_comm.CommPort());
    port += m_comm.PortOpen() ? QStringLiteral(" (%1)").arg(m_comm.device()) : QStringLiteral(" (未打开)");
    return QStringLiteral("%1 · %2 · 站号 %3").arg(port, m_comm.Settings(), m_station.text());
}
