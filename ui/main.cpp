/*
 * Starts the program; the event loop is chosen before QApplication creates it.
 */
#include "ui/app_setup.h"
#include "ui/frm_main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    chooseEventLoop();
    QApplication app(argc, argv);
    setUpApplication();
    frmMain w;
    showCentred(w);
    return app.exec();
}
