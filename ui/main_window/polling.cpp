#include "frm_main.h"

#include "box_number.h"

#include <QLineEdit>

void frmMain::cmdOneM_Click() { session->startPolling(boxNumber(txtTimerSet->text())); }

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
    if (session->tick(boxNumber(txtDataLength->text()).has_value()))
        comDoOnce_Click();
}

void frmMain::cmdStopOnce_Click() { session->stopPolling(); }
