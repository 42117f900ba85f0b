/*
 * Passes the address boxes' text to the session as typed, unconverted.
 */
#include "frm_main.h"

#include <QLineEdit>

void frmMain::cmdChangeID_Click()
{
    session->changeAddress(txtSetID[0]->text().toStdString(), txtSetID[1]->text().toStdString());
}

void frmMain::cmdReadAdd_Click() { session->readAddress(); }
