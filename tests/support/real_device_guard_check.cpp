// The guard itself: the serial control opening a pty goes through; opening a
// machine's serial device, by its name or through a link to it, stops the
// program before the open with the device named. Each open runs in a child
// copy of this program, since a stopped program cannot report on itself.
#include "serial/comm_control.h"
#include "support/pty_pair.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// The child: opens `device` as the window does and says whether it opened.
int openAndSay(const QString &device)
{
    CommControl comm;
    comm.setDeviceResolver([&](int) { return device; });
    const bool opened = comm.setPortOpen(true);
    std::printf("%s\n", opened ? "opened" : "not opened");
    return 0;
}

struct ChildRun {
    QByteArray out;
    QByteArray err;
    bool crashed = false;
};

ChildRun openInChild(const QString &device)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), device});
    ChildRun run;
    if (!child.waitForFinished(kHangMs))
        return run;
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    return run;
}

} // namespace

class RealDeviceGuardCheck : public QObject {
    Q_OBJECT
private slots:
    void aPtyOpens()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        const ChildRun run = openInChild(pty.path());
        QVERIFY2(!run.crashed, run.err.constData());
        QCOMPARE(run.out, QByteArray("opened\n"));
    }

    // Names no machine has, so even a broken guard opens nothing real.
    void aRealDeviceStopsTheTest_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("linkTo");
        QTest::newRow("on-board UART") << QStringLiteral("/dev/ttyS987") << QString();
        QTest::newRow("USB adapter") << QStringLiteral("/dev/ttyUSB987") << QString();
        QTest::newRow("ACM adapter") << QStringLiteral("/dev/ttyACM987") << QString();
        QTest::newRow("by-id link to an adapter") << QStringLiteral("/dev/ttyUSB986") << QStringLiteral("by-id-link");
    }
    void aRealDeviceStopsTheTest()
    {
        QFETCH(QString, device);
        QFETCH(QString, linkTo);
        QTemporaryDir dir;
        QString opened = device;
        if (!linkTo.isEmpty()) {
            opened = dir.filePath(linkTo);
            QVERIFY(QFile::link(device, opened));
        }
        const ChildRun run = openInChild(opened);
        QVERIFY2(run.crashed, run.out.constData());
        QVERIFY2(run.err.contains("serial device " + device.toLocal8Bit() + " "), run.err.constData());
        QCOMPARE(run.out, QByteArray()); // stopped before the open returned
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        QCoreApplication app(argc, argv);
        return openAndSay(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    RealDeviceGuardCheck check;
    return QTest::qExec(&check, argc, argv);
}

#include "real_device_guard_check.moc"
