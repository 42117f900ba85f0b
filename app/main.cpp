#include "app_setup.h"
#include "command_line.h"
#include "frm_main.h"
#include "read_once.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    RunMode mode = RunMode::Window;
    if (const auto status = readCommandLine(argc, argv, &mode))
        return *status;
    QApplication app(argc, argv);
    setUpApplication();
    // Wayland desktops find the window's menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZPV_APP_ID));
    if (mode == RunMode::ReadOnce)
        return readRegistersOnce();
    frmMain w;
    showCentred(w);
    return app.exec();
}
