#include "read_once.h"

#include "serial/comm_control.h"
#include "frm_main.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// The window itself never gives up on a reply; a command line has to.
constexpr int kReplyWaitMs = 5000;

} // namespace

int readRegistersOnce()
{
    frmMain w; // start-up opens COM1 as it does for the window
    // The device the window's port map chose, as the open really tried it.
    const QByteArray device = w.MSComm1->device().toLocal8Bit();
    if (!w.MSComm1->PortOpen()) {
        std::fprintf(stderr, "zpv4120: COM1 (%s) could not be opened: %s\n", device.constData(),
                     w.MSComm1->lastError().toLocal8Bit().constData());
        return 1;
    }

    QEventLoop loop;
    // Connected after the window's own handler, so the rows are filled by then.
    QObject::connect(w.MSComm1, &CommControl::OnComm, &loop, [&] {
        if (w.MSComm1->CommEvent() == CommControl::EvReceive)
            loop.exit(0);
        else if (w.MSComm1->CommEvent() == CommControl::EvDeviceLost)
            loop.exit(1);
    });
    QTimer::singleShot(kReplyWaitMs, &loop, [&] { loop.exit(1); });
    w.comDoOnce->click();
    if (loop.exec() != 0) {
        std::fprintf(stderr, "zpv4120: COM1 (%s) gave no reply within %d s\n", device.constData(), kReplyWaitMs / 1000);
        return 1;
    }
    for (const QLineEdit *value : w.txtValue)
        std::printf("%s\n", value->text().toLocal8Bit().constData());
    return 0;
}
