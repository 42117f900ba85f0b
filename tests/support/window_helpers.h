#pragma once
// Small readings of the window shared by the window and end-to-end tests.
#include "frm_main.h"

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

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
