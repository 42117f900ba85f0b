#include "ui/frm_main.h"

#include "ui/box_number.h"
#include "ui/messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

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
}

void frmMain::Timer2_Timer()
{
    // Qt keeps delivering ticks while a modal box is open; a tick whose read
    // fails again would stack one more box on every period.
    if (m_readMessagesOpen > 0)
        return;
    if (!boxNumber(txtDataLength->text()))
        txtDataLength->setText(QStringLiteral("1"));
    if (captionNumber(lblCounter->text()) > 65535)
        lblCounter->setText(QStringLiteral("0"));
    if (state.CommReady)
        comDoOnce_Click();
}

void frmMain::cmdStopOnce_Click() { Timer2->stop(); }
