#include "app_setup.h"

#include "frm_main.h"
#include "lamps.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QFont>
#include <QScreen>

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("zpv4120"));
    // The windows are Chinese whatever the system's language: Qt's own texts
    // (file dialogs, the buttons of a message box) are too. Once per run.
    static QTranslator *qtChinese = nullptr;
    if (!qtChinese) {
        qtChinese = new QTranslator(qApp);
        if (qtChinese->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(qtChinese);
    }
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
