// Shows the records window polling the controller on COM1, for a screenshot.
// Not a test; CTest does not run it. Start the simulator with the fault to
// show and point ZPV4120_COM1 at it.
//   records_shot log PERIOD        the traffic log tab
//   records_shot readings PERIOD   the readings tab
//   records_shot chart PERIOD      the chart tab
//   records_shot follow PERIOD     the log, switched to 4800 baud after 2 s
// A third argument "switch" moves the line to COM2 after 5 s (a second
// simulator there, with another fault), so both kinds of reading show.
#include "app_setup.h"
#include "frm_main.h"
#include "frm_records.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("log");
    const QString period = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("1000");
    frmMain w;
    w.move(0, 0);
    w.show();
    w.cmdRecords->click();
    frmRecords *r = w.records;
    r->resize(1000, 700);
    r->move(20, 40);
    const int tab = mode == QLatin1String("readings") ? 2 : mode == QLatin1String("chart") ? 0 : 1;
    r->tabRecords->setCurrentIndex(tab);
    if (tab == 0)
        r->cboSpan->setCurrentIndex(0); // 1 min: seconds of readings fill the width
    w.txtTimerSet->setText(period);
    w.cmdOneM->click();
    if (mode == QLatin1String("follow"))
        QTimer::singleShot(2000, &w, [&w] {
            const int i = w.Combo2->findText(QStringLiteral("4800"));
            w.Combo2->setCurrentIndex(i);
            emit w.Combo2->activated(i);
        });
    if (argc > 3 && QLatin1String(argv[3]) == QLatin1String("switch"))
        QTimer::singleShot(5000, &w, [&w] {
            w.Command1_Click();
            w.Combo1->setCurrentIndex(1);
            w.Combo1_Click();
            w.cmdCom_Click();
        });
    return app.exec();
}
