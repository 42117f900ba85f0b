/*
 * Passes a serial notification to the session with the current txtStartID text.
 */
#include "frm_main.h"

#include <QLineEdit>

void frmMain::MSComm1_OnComm() { session->takeNotification(txtStartID->text().toStdString()); }
