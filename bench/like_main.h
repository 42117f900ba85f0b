#pragma once
// The start-up steps of ui/main.cpp, line for line, so that the benches run
// the window as the tool starts it. Keep in step with ui/main.cpp.
#include "ui/frm_main.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

namespace bench {

inline void setUpApplicationLikeMain()
{
    QApplication::setApplicationName(QStringLiteral("zpv4120"));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    QApplication::setFont(font);
}

inline void showLikeMain(frmMain &w)
{
    if (const QScreen *screen = w.screen())
        w.move(screen->availableGeometry().center() - w.rect().center());
    w.show();
}

} // namespace bench
