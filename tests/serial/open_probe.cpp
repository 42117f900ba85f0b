// Tries to open one device as the window would and prints why it failed, so
// a test can run the open as another user. Exit 0: it failed, as expected.
#include "serial/comm_control.h"
#include "serial/open_failure.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 64;
    const QString device = QString::fromLocal8Bit(argv[1]);
    CommControl comm;
    comm.setDeviceResolver([&](int) { return device; });
    if (comm.setPortOpen(true))
        return 2;
    QTextStream(stdout) << explainOpenFailure(comm.lastOpenAttempt(), {}) << Qt::endl;
    return 0;
}
