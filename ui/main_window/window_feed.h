#pragma once
#include "line_feed.h"

class CommControl;
class QLineEdit;
class QTimer;

// The records' feed as the main window implements it: the line's traffic
// straight from its serial control, the period from its poll timer, the
// station from its box.
class WindowFeed : public LineFeed {
public:
    WindowFeed(CommControl &comm, const QTimer &poll, const QLineEdit &station, QObject *parent);

    int pollingPeriodMs() const override;
    QString lineSettings() const override;
    QString lineContext() const override;

private:
    const CommControl &m_comm;
    const QTimer &m_poll;
    const QLineEdit &m_station;
};
