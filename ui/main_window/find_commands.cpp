/*
 * Lends the main window's line to the search or rack window and takes it back. lendLine and
 * giveLineBack mirror each other, with m_pollingBeforeSearch carrying the timer's state between
 * them, so holds must not nest.
 */
#include "frm_main.h"

#include "frm_find.h"
#include "records_recorder.h"
#include "serial/comm_control.h"
#include "serial/open_failure.h"
#include "serial/port_map.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void frmMain::cmdFind_Click()
{
    // Created at the first click and then reused, so earlier results are still there.
    if (!find)
        find = new frmFind(*this, this);
    find->showNormal();
    find->raise();
    find->activateWindow();
}

std::vector<QWidget *> frmMain::lineControls() const
{
    return {Combo1, Combo2, Combo3, Combo4, Combo5, cmdCom, Command1, Frame10, Frame12, Frame3};
}

void frmMain::takeLine() { lendLine(false); }

void frmMain::lendLine(bool rack)
{
    m_lineHeld = true;
    // Read before the stop, which would make it false.
    m_pollingBeforeSearch = Timer2->isActive();
    Timer2->stop();
    // Cuts this one connection; the separate handler for a lost device stays.
    disconnect(m_replyHandling);
    for (QWidget *w : lineControls())
        w->setEnabled(false);
    if (rack)
        recorder->setRackMarked(true);
    else
        recorder->setSearchMarked(true);
}

void frmMain::giveLineBack()
{
    // Both marks are cleared, as the borrower is not known here.
    recorder->setSearchMarked(false);
    recorder->setRackMarked(false);
    for (QWidget *w : lineControls())
        w->setEnabled(true);
    m_replyHandling = connect(MSComm1, &CommControl::OnComm, this, &frmMain::MSComm1_OnComm);
    if (m_pollingBeforeSearch)
        Timer2->start();
    m_lineHeld = false;
}

QString frmMain::openFailureReason() { return explainOpenFailure(MSComm1->lastOpenAttempt(), m_ports->listNow()); }

void frmMain::useFound(int station, int rate)
{
    const int i = Combo2->findText(QString::number(rate));
    // A rate missing from the list leaves the line's rate alone; the station is still filled in.
    if (i >= 0)
        selectComboEntry(Combo2, i, &frmMain::Combo2_Click);
    txtStationID->setText(QString::number(station));
    txtSetID[0]->setText(QString::number(station));
}
