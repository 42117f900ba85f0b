/*
 * Fills the window's boxes at load. The rate and port entries are picked from the state after the
 * session has loaded its defaults, and the line is prepared between the two picks.
 */
#include "frm_main.h"

#include "codec/line_format.h"

#include <QComboBox>
#include <QLineEdit>

void frmMain::Form_Load()
{
    txtStationID->setText(QStringLiteral("1"));
    Combo2->clear();
    for (const int rate : zpv::kRates)
        Combo2->addItem(QString::number(rate));
    session->loadDefaults();
    txtDataLength->setText(QStringLiteral("13"));
    txtStationID->setText(QStringLiteral("1"));
    selectComboEntry(Combo2, Combo2->findText(QString::number(state.CommRate)), &frmMain::Combo2_Click);
    session->prepareLine();
    selectComboEntry(Combo1, Combo1->findText(QStringLiteral("COM%1").arg(state.CommNum)), &frmMain::Combo1_Click);
    session->finishStartUp();
}
