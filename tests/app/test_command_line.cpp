// zpv4120's command line, run as a user runs it: the built program, against
// the simulator or a bare pseudo-terminal that the test plays itself.
#include "support/pty_pair.h"
#include "support/sim_process.h"
#include "support/window_helpers.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

// The environment of a login shell with no desktop session: nothing tells Qt
// which platform to use or where a display is.
QProcessEnvironment noDisplay()
{
    // A login has a private runtime directory; without one Qt warns on stderr.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return env;
}

void start(QProcess &p, const QStringList &args, const QProcessEnvironment &env)
{
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZPV_APP_PATH), args);
}

Run finish(QProcess &p)
{
    Run r;
    // A crash or a hang leaves the exit code at -1; what it printed still shows.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    else
        p.kill();
    p.waitForFinished(5000);
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

Run run(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    start(p, args, env);
    return finish(p);
}

QProcessEnvironment withPort1(QProcessEnvironment env, const QString &device)
{
    env.insert(QStringLiteral("ZPV4120_COM1"), device);
    return env;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void informationOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("offscreen");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("usage: zpv4120 [--read-once | --help | --version]\n");
        // --help and --version must work where no window can be shown.
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{"--version"} << false << 0
                                   << QStringLiteral("zpv4120 " ZPV_VERSION "\n") << QString();
        QTest::newRow("help wins over the rest") << QStringList{"--read-once", "--bogus", "--help"} << false << 0
                                                 << usage << QString();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << QString()
                                        << QStringLiteral("zpv4120: unknown option --bogus\n") + usage;
        QTest::newRow("stray argument") << QStringList{"COM1"} << true << 2 << QString()
                                        << QStringLiteral("zpv4120: unknown option COM1\n") + usage;
        // Read before anything needs a display: no platform is chosen here.
        QTest::newRow("unknown option without a display")
            << QStringList{"--bogus"} << false << 2 << QString() << QStringLiteral("zpv4120: unknown option --bogus\n") + usage;
        QTest::newRow("unknown option after --read-once without a display")
            << QStringList{"--read-once", "COM1"} << false << 2 << QString()
            << QStringLiteral("zpv4120: unknown option COM1\n") + usage;
        const QString conflict = QStringLiteral("zpv4120: --read-once and --version cannot go together\n") + usage;
        QTest::newRow("--read-once --version") << QStringList{"--read-once", "--version"} << false << 2 << QString()
                                               << conflict;
        QTest::newRow("--version --read-once") << QStringList{"--version", "--read-once"} << false << 2 << QString()
                                               << conflict;
    }
    void informationOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, offscreen);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = noDisplay();
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(args, env);
        QCOMPARE(r.exitCode, exitCode);
        // Whole first lines: the usage goes on with the option list.
        QCOMPARE(r.out.left(out.size()), out);
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QCOMPARE(r.err.left(err.size()), err);
        if (out.startsWith(QLatin1String("usage:")))
            QVERIFY(r.out.contains(QLatin1String("\n  --read-once ")));
        else
            QCOMPARE(r.out, out);
    }

    // The single read of the window, printed: the simulator's settled rows.
    void readOnceFromSimulator()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        const Run r = run({QStringLiteral("--read-once")}, withPort1(noDisplay(), sim.path()));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, kSteadyRows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    // A reply of the test's own, so the rows cannot come from anywhere else.
    void readOnceSendsTheWindowsRequestAndPrintsTheReply()
    {
        PtyPair line;
        QVERIFY(line.ok());
        QProcess p;
        start(p, {QStringLiteral("--read-once")}, withPort1(noDisplay(), line.path()));
        QCOMPARE(line.readBytes(8, 20000).toHex(' '), QByteArray("01 03 00 00 00 0d 84 0f"));
        // The 13 registers, none of them the simulator's.
        QVERIFY(line.write(hexBytes("01031A" "0B1D" "04D2" "0003" "0BB8" "07D0" "0064" "0000"
                                    "1B58" "1388" "00C8" "0000" "0002" "12C0" "0000")));
        const Run r = finish(p);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split(QLatin1Char('\n')),
                 (QStringList{"28.45", "12.34", "3", "30.00", "20.00", "1.00", "0.00", "70.00", "50.00", "2.00",
                              "0.00", "2", "4800", ""}));
    }

    void readOnceFailures_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such device") << 0 << QStringLiteral("could not be opened");
        QTest::newRow("nobody answers") << 1 << QStringLiteral("gave no reply");
        QTest::newRow("line closes after the request") << 2 << QStringLiteral("gave no reply");
    }
    void readOnceFailures()
    {
        QFETCH(int, line);
        QFETCH(QString, reason);
        PtyPair pty;
        QVERIFY(pty.ok());
        const QString device = line == 0 ? QStringLiteral("/nonexistent/ttyUSB9") : pty.path();
        QProcess p;
        start(p, {QStringLiteral("--read-once")}, withPort1(noDisplay(), device));
        if (line > 0)
            QCOMPARE(pty.readBytes(8, 20000).size(), 8);
        if (line == 2)
            pty.closeMaster();
        const Run r = finish(p);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("zpv4120: COM1 (") + device + QLatin1String(")")), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
