#include "app_setup.h"

#include "frm_main.h"
#include "lamps.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("zpv4120"));
    // Message boxes and any further window carry the tool's icon too.
    QApplication::setWindowIcon(::windowIcon());
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    QApplication::setFont(font);
}

void showCentred(frmMain &w)
{
    if (const QScreen *screen = w.screen())
        w.move(screen->availableGeometry().center() - w.rect().center());
    w.show();
}
