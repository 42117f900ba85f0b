// Shows the port list as an operator sees it, for a screenshot: two adapters
// (pseudo-terminals offered through the lookup interface) and what the
// tooltips say. Not a test; CTest does not run it.
//   port_list_shot list   the drop-down list open, the tooltip of COM2 shown
//   port_list_shot lamp   COM1 held by another program: the red lamp's tooltip
//   port_list_shot box    the same, after 打开串口: the warning with its reason
#include "serial/port_lookup.h"
#include "support/port_holders.h"
#include "support/pty_pair.h"
#include "app_setup.h"
#include "frm_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <QToolTip>

#include <memory>

namespace {

PortRecord adapter(const PtyPair &pty, const char *name, quint16 vid, quint16 pid, const char *description,
                   const char *maker, const char *serial, const char *byId)
{
    PortRecord r;
    r.systemLocation = pty.path();
    r.portName = QString::fromLatin1(name);
    r.description = QString::fromLatin1(description);
    r.manufacturer = QString::fromLatin1(maker);
    r.serialNumber = QString::fromLatin1(serial);
    r.hasIds = true;
    r.vendorId = vid;
    r.productId = pid;
    r.byIdName = QString::fromLatin1(byId);
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("list");
    for (int n = 1; n <= 25; ++n)
        qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());

    PtyPair ch340, ftdi;
    QProcess holder;
    if (mode != QLatin1String("list")) {
            startHolder(holder, ch340.path());
        while (!holderReady(holder, ch340.path()) && holder.state() == QProcess::Running)
            QThread::msleep(10);
    }
    QList<PortRecord> records{
        adapter(ch340, "ttyUSB0", 0x1a86, 0x7523, "USB-Serial CH340", "", "", "usb-1a86_USB_Serial-if00-port0"),
        adapter(ftdi, "ttyUSB1", 0x0403, 0x6001, "FT232R USB UART", "FTDI", "A50285BI",
                "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")};
    frmMain w(std::make_unique<TableLister>(&records));
    showCentred(w);

    QTimer::singleShot(700, &w, [&] {
        if (mode == QLatin1String("list")) {
            w.Combo1->showPopup();
            QTimer::singleShot(300, &w, [&] {
                QAbstractItemView *view = w.Combo1->view();
                const QModelIndex item = view->model()->index(1, 0);
                view->setCurrentIndex(item);
                const QRect r = view->visualRect(item);
                QToolTip::showText(view->viewport()->mapToGlobal(r.center() + QPoint(20, 6)),
                                   item.data(Qt::ToolTipRole).toString(), view->viewport());
            });
        } else if (mode == QLatin1String("lamp")) {
            QLabel *lamp = w.frontLamp();
            QToolTip::showText(lamp->mapToGlobal(QPoint(8, 14)), lamp->toolTip(), lamp);
        } else {
            w.cmdCom->click();
        }
    });
    QTimer::singleShot(600000, &app, [&] {
        holder.kill();
        QApplication::quit();
    });
    const int rc = app.exec();
    holder.kill();
    holder.waitForFinished();
    return rc;
}
