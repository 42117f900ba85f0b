// The application as main() sets it up: Qt's own texts come in Chinese, as
// the windows are, whatever language the system speaks.
#include "app_setup.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestAppSetup : public QObject {
    Q_OBJECT
private slots:
    void qtTextsAreChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("OK") << "QPlatformTheme" << "OK" << QStringLiteral("确定");
        QTest::newRow("Cancel") << "QPlatformTheme" << "Cancel" << QStringLiteral("取消");
        QTest::newRow("file name") << "QFileDialog" << "File &name:" << QStringLiteral("文件名称(&N)：");
    }
    void qtTextsAreChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setUpApplication();
        setUpApplication(); // a second call changes nothing
        const QString got = QCoreApplication::translate(context.toLatin1().constData(), english.toLatin1().constData());
        // The catalogue's own spelling may differ in its punctuation, never in being Chinese.
        QVERIFY2(got != english, qPrintable(got));
        QCOMPARE(got.left(2), chinese.left(2));
    }

    void messageBoxButton()
    {
        setUpApplication();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    }
};

QTEST_MAIN(TestAppSetup)
#include "test_app_setup.moc"
