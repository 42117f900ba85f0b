#include "frm_main.h"

#include "box_number.h"
#include "line_feed.h"
#include "messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

void frmMain::cmdOneM_Click()
{
    lblCounter->setText(QStringLiteral("1"));
    lblErrCounter->setText(QStringLiteral("1"));
    state.RecvCount = 1;

    const auto period = boxNumber(txtTimerSet->text());
    if (!period)
        return showMessage(msg::kPeriodNotNumber);
    const double whole = zpv::wholePart(*period);
    if (whole > 60000 || whole < 50)
        return showMessage(msg::kPeriodRange);

    state.CommReady = true;
    Timer2->setInterval(static_cast<int>(zpv::roundHalfEven(*period)));
    Timer2->start();
    emit feed->pollingStarted(Timer2->interval());
}

void frmMain::Timer2_Timer()
{
    // Qt keeps delivering ticks while a modal box is open; a tick whose read
    // fails again would stack one more box on every period.
    if (m_readMessagesOpen > 0)
        return;
    // After such a box the operator gets a while to stop polling or mend the
    // entry before a tick can refuse again.
    if (m_sinceReadMessage.isValid() && !m_sinceReadMessage.hasExpired(kReadMessagePauseMs))
        return;
    if (!boxNumber(txtDataLength->text()))
        txtDataLength->setText(QStringLiteral("1"));
    const double requests = captionNumber(lblCounter->text());
    if (requests > 65535) {
        lblCounter->setText(QStringLiteral("0"));
        // The receive count drops by as much, so that the single read's gate
        // compares the same difference after the wrap and polling goes on.
        lowerReceiveCount(zpv::wholePart(requests));
    }
    if (state.CommReady)
        comDoOnce_Click();
}

void frmMain::cmdStopOnce_Click()
{
    const bool running = Timer2->isActive();
    Timer2->stop();
    if (running)
        emit feed->pollingStopped();
}

void frmMain::lowerReceiveCount(double by)
{
    const auto lowered = [by](double count) {
        return std::max<double>(std::numeric_limits<std::int32_t>::min(), zpv::wholePart(count) - by);
    };
    state.RecvCount = static_cast<std::int32_t>(lowered(state.RecvCount));
    lblErrCounter->setText(QString::number(static_cast<qint64>(lowered(captionNumber(lblErrCounter->text())))));
}
