#include "window_feed.h"

#include "serial/comm_control.h"

#include <QTimer>

WindowFeed::WindowFeed(CommControl &comm, const QTimer &poll, QObject *parent)
    : LineFeed(parent), m_comm(comm), m_poll(poll)
{
    connect(&comm, &CommControl::bytesSent, this, &LineFeed::sent);
    connect(&comm, &CommControl::bytesArrived, this, &LineFeed::arrived);
    connect(&comm, &CommControl::blockTaken, this, &LineFeed::blockTaken);
}

int WindowFeed::pollingPeriodMs() const { return m_poll.isActive() ? m_poll.interval() : 0; }

QString WindowFeed::lineSettings() const { return m_comm.Settings(); }
