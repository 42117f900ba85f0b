#include "frm_main.h"

#include "codec/line_format.h"
#include "serial/comm_control.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void frmMain::Form_Load()
{
    txtStationID->setText(QStringLiteral("1"));
    Combo2->clear();
    for (const int rate : zpv::kRates)
        Combo2->addItem(QString::number(rate));
    state.CommNum = 1;
    txtDataLength->setText(QStringLiteral("13"));
    txtStationID->setText(QStringLiteral("1"));
    state.CommRate = 9600;
    selectComboEntry(Combo2, Combo2->findText(QString::number(state.CommRate)), &frmMain::Combo2_Click);

    MSComm1->setCommPort(1);
    MSComm1->setInputMode(1);
    MSComm1->setInputLen(0);
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    MSComm1->setSThreshold(0);
    MSComm1->setRThreshold(1);
    MSComm1->setInputMode(1);
    MSComm1->setSettings(PortControl::settingsText(state.CommRate));

    selectComboEntry(Combo1, Combo1->findText(QStringLiteral("COM%1").arg(state.CommNum)), &frmMain::Combo1_Click);

    lblCounter->setText(QStringLiteral("1"));
    lblErrCounter->setText(QStringLiteral("1"));
    state.RecvCount = 1;
    state.CommReady = true;
}
