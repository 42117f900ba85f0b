#include "app_setup.h"
#include "command_line.h"
#include "frm_main.h"
#include "read_once.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto status = runInformationOptions(argc, argv))
        return *status;
    chooseEventLoop();
    QApplication app(argc, argv);
    setUpApplication();
    // Wayland desktops find the window's menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZPV_APP_ID));
    const auto run = chosenMode(QApplication::arguments());
    if (!run)
        return 2;
    if (run->mode == RunMode::ReadOnce)
        return readRegistersOnce(run->readOnce);
    frmMain w;
    showCentred(w);
    return app.exec();
}
