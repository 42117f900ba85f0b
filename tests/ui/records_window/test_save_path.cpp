// Where the records window's save dialogs start, and the name they hand back.
#include "save_path.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the slots in declaration order on one object, so what one test remembers is still
// stored for the next.
class TestSavePath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The settings of this run, never the user's.
        QVERIFY(m_config.isValid());
        // Reaches only QSettings objects created afterwards, so it has to run before the first
        // call that reads or stores a folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("want");
        QTest::newRow("bare name, CSV") << "/tmp/数据" << QStringLiteral("CSV 文件 (*.csv)") << "/tmp/数据.csv";
        QTest::newRow("bare name, text") << "/tmp/log" << QStringLiteral("文本文件 (*.txt)") << "/tmp/log.txt";
        QTest::newRow("bare name, PNG") << "/tmp/曲线" << QStringLiteral("PNG 图片 (*.png)") << "/tmp/曲线.png";
        // A typed extension wins over the chosen filter: .txt stays and .csv is not added.
        QTest::newRow("own extension kept") << "/tmp/log.txt" << QStringLiteral("CSV 文件 (*.csv)") << "/tmp/log.txt";
        // Only the file name counts; searching the whole path for a dot would find the one in a.b
        // and add nothing.
        QTest::newRow("dot in a folder name") << "/tmp/a.b/log" << QStringLiteral("CSV 文件 (*.csv)") << "/tmp/a.b/log.csv";
        QTest::newRow("no filter chosen") << "/tmp/log" << QString() << "/tmp/log";
        QTest::newRow("cancelled") << QString() << QStringLiteral("CSV 文件 (*.csv)") << QString();
    }
    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(QString, want);
        QCOMPARE(save_path::withFilterExtension(path, filter), want);
    }

    void startsInTheFolderLastUsed()
    {
        // Holds only while no folder has been remembered, so a test that calls remember() must not
        // run earlier.
        QCOMPARE(save_path::startFolder(), QDir::homePath());
        QTemporaryDir folder;
        // The file itself is never created; only its folder has to exist.
        save_path::remember(folder.filePath(QStringLiteral("数据.csv")));
        QCOMPARE(save_path::startFolder(), QDir(folder.path()).absolutePath());
        // A folder since removed sends the dialog home again.
        const QString gone = folder.path();
        folder.remove();
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(save_path::startFolder(), QDir::homePath());
    }

private:
    // A member rather than a local, so the settings folder outlasts every test.
    QTemporaryDir m_config;
};

QTEST_MAIN(TestSavePath)
#include "test_save_path.moc"
