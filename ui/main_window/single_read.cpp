/*
 * Builds one read request from four boxes and gives it to the session.
 */
#include "frm_main.h"

#include "box_number.h"

#include <QLineEdit>

void frmMain::comDoOnce_Click()
{
    session->read({boxNumber(txtStationID->text()), boxNumber(txtFunID->text()), boxNumber(txtDataLength->text()),
                   boxNumber(txtStartID->text())});
}
