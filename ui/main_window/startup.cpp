#include "frm_main.h"

#include <QComboBox>
#include <QLineEdit>

void frmMain::Form_Load()
{
    txtStationID->setText(QStringLiteral("1"));
    Combo2->clear();
    for (const char *rate : {"2400", "4800", "9600", "19200", "38400"})
        Combo2->addItem(QString::fromLatin1(rate));
    session->loadDefaults();
    txtDataLength->setText(QStringLiteral("13"));
    txtStationID->setText(QStringLiteral("1"));
    selectComboEntry(Combo2, Combo2->findText(QString::number(state.CommRate)), &frmMain::Combo2_Click);
    session->prepareLine();
    selectComboEntry(Combo1, Combo1->findText(QStringLiteral("COM%1").arg(state.CommNum)), &frmMain::Combo1_Click);
    session->finishStartUp();
}
