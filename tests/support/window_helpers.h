#pragma once
// Small readings of the window shared by the window and end-to-end tests.
#include "frm_main.h"
#include "serial/comm_control.h"
#include "support/pty_pair.h"

#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

// The rows as the simulator's settled registers show them.
inline const QStringList kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                        "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

inline QStringList rowTexts(const frmMain &w)
{
    QStringList out;
    for (const QLineEdit *v : w.txtValue)
        out << v->text();
    return out;
}

// The request hex text of a frame: two digits and a space per byte.
inline QString requestText(const QByteArray &frame)
{
    QString text;
    for (char b : frame)
        text += QStringLiteral("%1 ").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// The operator picks entry `index` of the port list.
inline void choosePort(frmMain &w, int index)
{
    w.Combo1->setCurrentIndex(index);
    emit w.Combo1->activated(index);
}

// The last step of a test whose earlier steps watched the line stay quiet for
// a while: one more read, of station 17, must be all the line carries, then
// and for a while after. The line keeps its order, so a frame an earlier step
// sent late arrives in front of it and shows; one later still is left unread
// at the end. Polling stops, a closed port is opened as the operator would,
// and the boxes and counts are set for the read.
inline void verifyNothingCameLate(frmMain &w, const PtyPair &line)
{
    w.cmdStopOnce->click();
    if (!w.MSComm1->PortOpen())
        choosePort(w, 0);
    QVERIFY(w.MSComm1->PortOpen());
    w.txtStationID->setText(QStringLiteral("17"));
    w.txtFunID->setText(QStringLiteral("3"));
    w.txtStartID->setText(QStringLiteral("0"));
    w.txtDataLength->setText(QStringLiteral("1"));
    w.session->setCounts(0, 0);
    w.comDoOnce->click();
    // 11 03 0000 0001 and its CRC, worked out apart from the codec.
    QCOMPARE(line.readBytes(8), hexBytes("110300000001869A"));
    QCOMPARE(line.readFor(100), QByteArray());
}
