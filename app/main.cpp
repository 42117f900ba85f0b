#include "app_setup.h"
#include "command_line.h"
#include "frm_main.h"
#include "read_once.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Invocation run;
    if (const auto status = readCommandLine(argc, argv, &run))
        return *status;
    QApplication app(argc, argv);
    setUpApplication();
    // Wayland desktops find the window's menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZPV_APP_ID));
    if (run.mode == RunMode::ReadOnce)
        return readRegistersOnce(run.readOnce);
    frmMain w;
    showCentred(w);
    return app.exec();
}
