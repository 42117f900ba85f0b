#pragma once
#include "line_feed.h"

class CommControl;
class QTimer;

// The records' feed as the main window implements it: the line's traffic
// straight from its serial control, the period from its poll timer.
class WindowFeed : public LineFeed {
public:
    WindowFeed(CommControl &comm, const QTimer &poll, QObject *parent);

    int pollingPeriodMs() const override;
    QString lineSettings() const override;

private:
    const CommControl &m_comm;
    const QTimer &m_poll;
};
