// Why an open failed, told from real files: missing paths, nodes that are no
// serial port, a pty another process holds, a pty whose mode shuts the user out.
#include "serial/comm_control.h"
#include "serial/open_failure.h"
#include "support/port_holders.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cause = OpenFailureFacts::Cause;

// Tries the open the way the window does; the attempt when it fails.
bool failsToOpen(const QString &device, OpenAttempt *attempt)
{
    CommControl comm;
    comm.setDeviceResolver([&](int) { return device; });
    if (comm.setPortOpen(true))
        return false;
    *attempt = comm.lastOpenAttempt();
    return true;
}

PortRecord adapter(const QString &node)
{
    PortRecord r;
    r.systemLocation = node;
    r.portName = QStringLiteral("ttyUSB0");
    r.description = QStringLiteral("USB-Serial CH340");
    r.hasIds = true;
    r.vendorId = 0x1a86;
    r.productId = 0x7523;
    return r;
}

} // namespace

Q_DECLARE_METATYPE(OpenFailureFacts)

class OpenFailureTest : public QObject {
    Q_OBJECT
private slots:
    void missingDeviceListsWhatThereIs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
        OpenAttempt attempt;
        QVERIFY(failsToOpen(missing, &attempt));
        const OpenFailureFacts facts = probeOpenFailure(attempt, {adapter(QStringLiteral("/dev/ttyUSB0"))});
        QCOMPARE(facts.cause, Cause::Missing);
        const QString reason = describeOpenFailure(facts);
        QVERIFY2(reason.startsWith(QStringLiteral("找不到设备 ") + missing), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("系统中找到的串口：/dev/ttyUSB0（USB-Serial CH340 (1a86:7523)）")),
                 qPrintable(reason));
        QVERIFY2(describeOpenFailure(probeOpenFailure(attempt, {})).contains(QStringLiteral("没有找到任何串口")),
                 qPrintable(reason));
    }

    void notASerialPort_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << "directory";
        QTest::newRow("plain file") << "file";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("/dev/null") << "null";
    }

    // The system's own words, and that the path is no serial port.
    void notASerialPort()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("thing"));
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // A node of its own for the null device where we may make one: the
            // device lock is taken on the node, and other suites running at the
            // same time open /dev/null through the serial control too.
            struct stat null {};
            QCOMPARE(::stat("/dev/null", &null), 0);
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, null.st_rdev) != 0)
                path = QStringLiteral("/dev/null");
        }
        OpenAttempt attempt;
        QVERIFY(failsToOpen(path, &attempt));
        QVERIFY(!attempt.systemText.isEmpty());
        const OpenFailureFacts facts = probeOpenFailure(attempt, {});
        QCOMPARE(facts.cause, Cause::Other);
        const QString reason = describeOpenFailure(facts);
        QCOMPARE(reason, QStringLiteral("无法打开 %1：%2。该路径不是串口设备。").arg(path, attempt.systemText));
    }

    // Another program holds the device with a lock, as a second copy of this
    // tool would: the reason names it and its process id.
    void heldByAnotherProgram()
    {
        PtyPair pty; // a slave nobody has open, as an unused adapter's node
        QVERIFY(!pty.path().isEmpty());
        QProcess holder;
        if (!startHolder(holder, pty.path()))
            QSKIP("flock(1) or sleep(1) is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(holderReady(holder, pty.path()), 10000);

        OpenAttempt attempt;
        QVERIFY(failsToOpen(pty.path(), &attempt));
        const OpenFailureFacts facts = probeOpenFailure(attempt, {});
        QCOMPARE(facts.cause, Cause::InUse);
        const QString reason = describeOpenFailure(facts);
        QVERIFY2(reason.startsWith(pty.path() + QStringLiteral(" 正被其他程序占用：")), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("sleep（进程号 %1）").arg(holder.processId())), qPrintable(reason));
        QVERIFY2(!reason.contains(QStringLiteral("进程号 %1）").arg(::getpid())), qPrintable(reason));

        holder.kill();
        QVERIFY(holder.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!lockedElsewhere(pty.path()), 10000);
        CommControl comm;
        comm.setDeviceResolver([&](int) { return pty.path(); });
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.lastError())); // free again
    }

    // A pty of the dialout group, mode 0660, opened by a user outside it.
    void modeShutsTheUserOut()
    {
        PtyPair pty; // a slave nobody has open, as an unused adapter's node
        QVERIFY(!pty.path().isEmpty());
        const QByteArray node = QFile::encodeName(pty.path());
        if (::geteuid() != 0) {
            // Not root: the pty is ours; a mode of nothing shuts even us out.
            QCOMPARE(::chmod(node.constData(), 0), 0);
            OpenAttempt attempt;
            QVERIFY(failsToOpen(pty.path(), &attempt));
            const OpenFailureFacts facts = probeOpenFailure(attempt, {});
            QCOMPARE(facts.cause, Cause::Permission);
            QCOMPARE(facts.mode, QStringLiteral("c---------"));
            QVERIFY(describeOpenFailure(facts).startsWith(QStringLiteral("没有权限打开 ") + pty.path()));
            return;
        }
        const passwd *nobody = ::getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!nobody || setpriv.isEmpty())
            QSKIP("running as root, and there is no user nobody or no setpriv(1) to open the pty as another user");
        const group *dialout = ::getgrnam("dialout");
        const QString groupName = dialout ? QStringLiteral("dialout") : QStringLiteral("tty");
        const gid_t gid = dialout ? dialout->gr_gid : ::getgrnam("tty")->gr_gid;
        QCOMPARE(::chown(node.constData(), 0, gid), 0);
        QCOMPARE(::chmod(node.constData(), 0660), 0);

        // The probe runs from a place the other user can reach.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString probe = dir.filePath(QStringLiteral("open_probe"));
        QVERIFY(QFile::copy(QStringLiteral(OPEN_PROBE), probe));
        QVERIFY(QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

        QProcess run;
        run.setProgram(setpriv);
        run.setArguments({QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), probe, pty.path()});
        run.start();
        QVERIFY(run.waitForFinished(60000));
        const QString reason = QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
        QVERIFY2(run.exitCode() == 0, qPrintable(QString::fromLocal8Bit(run.readAllStandardError())));
        QVERIFY2(reason.startsWith(QStringLiteral("没有权限打开 %1（crw-rw----，属主 root，用户组 %2）")
                                       .arg(pty.path(), groupName)),
                 qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("sudo usermod -aG %1 nobody").arg(groupName)), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("重新登录")), qPrintable(reason));
    }

    // The fixes each reason names, from facts as the probe gathers them.
    void reasonsNameTheirFix_data()
    {
        QTest::addColumn<OpenFailureFacts>("facts");
        QTest::addColumn<QStringList>("mentions");
        OpenFailureFacts mm;
        mm.cause = Cause::InUse;
        mm.device = QStringLiteral("/dev/ttyACM0");
        mm.holders = {{812, QStringLiteral("ModemManager")}};
        QTest::newRow("ModemManager") << mm
                                      << QStringList{"ModemManager（进程号 812）", "sudo systemctl stop ModemManager",
                                                     "ID_MM_DEVICE_IGNORE"};
        // A name is any bytes its program chose, place markers too.
        OpenFailureFacts marked = mm;
        marked.holders = {{4242, QStringLiteral("run%2%1")}, {7, QStringLiteral("%0")}};
        QTest::newRow("names with place markers")
            << marked << QStringList{"run%2%1（进程号 4242）、%0（进程号 7）"};
        OpenFailureFacts unseen = mm;
        unseen.holders.clear();
        QTest::newRow("holder out of sight") << unseen << QStringList{"sudo fuser -v /dev/ttyACM0"};
        OpenFailureFacts brl;
        brl.cause = Cause::Missing;
        brl.device = QStringLiteral("/dev/ttyUSB0");
        brl.grabbers = {{633, QStringLiteral("brltty")}};
        QTest::newRow("brltty") << brl << QStringList{"brltty（进程号 633）", "sudo apt remove brltty"};
        OpenFailureFacts login;
        login.cause = Cause::Permission;
        login.device = QStringLiteral("/dev/ttyUSB0");
        login.mode = QStringLiteral("crw-rw----");
        login.owner = QStringLiteral("root");
        login.group = QStringLiteral("dialout");
        login.user = QStringLiteral("op");
        login.groupMayReadWrite = true;
        login.userInGroup = true;
        QTest::newRow("in the group, not yet in this login")
            << login << QStringList{"用户 op 已在 dialout 组中", "注销并重新登录"};
        OpenFailureFacts ownerOnly = login;
        ownerOnly.groupMayReadWrite = false;
        ownerOnly.mode = QStringLiteral("crw-------");
        QTest::newRow("owner only") << ownerOnly << QStringList{"只允许属主 root"};
    }

    void reasonsNameTheirFix()
    {
        QFETCH(OpenFailureFacts, facts);
        QFETCH(QStringList, mentions);
        const QString reason = describeOpenFailure(facts);
        for (const QString &m : mentions)
            QVERIFY2(reason.contains(m), qPrintable(reason + QStringLiteral(" / ") + m));
    }

    // A device lost under an open port, in words: whether its node went with
    // it decides between a pulled-out adapter and a hung-up line.
    void deviceLossInWords_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("nodeGone");
        QTest::addColumn<QString>("words");
        QTest::newRow("node gone") << "/dev/ttyUSB0" << true
                                   << "设备 /dev/ttyUSB0 已断开，设备文件已不在（转换器被拔出，或线路另一端已关闭）。";
        QTest::newRow("node still there") << "/dev/ttyS0" << false
                                          << "设备 /dev/ttyS0 已挂断（线路另一端已关闭或断开），设备文件还在。";
        QTest::newRow("nothing lost") << "" << true << "";
    }
    void deviceLossInWords()
    {
        QFETCH(QString, device);
        QFETCH(bool, nodeGone);
        QFETCH(QString, words);
        QCOMPARE(describeDeviceLoss({device, nodeGone}), words);
    }
};

QTEST_GUILESS_MAIN(OpenFailureTest)
#include "test_open_failure.moc"
