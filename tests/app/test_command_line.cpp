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

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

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
    // Already over before this is asked, waitForFinished says false.
    const bool over = p.state() == QProcess::NotRunning ? p.error() != QProcess::FailedToStart : p.waitForFinished(60000);
    if (over && p.exitStatus() == QProcess::NormalExit)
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

// A file standing in for COM1's device, watched for any open of it.
class WatchedNode {
public:
    WatchedNode()
    {
        QFile f(m_path);
        if (m_dir.isValid() && f.open(QIODevice::WriteOnly))
            m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, QFile::encodeName(m_path).constData(), IN_OPEN) < 0) {
            ::close(m_watch);
            m_watch = -1;
        }
    }
    ~WatchedNode()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }
    WatchedNode(const WatchedNode &) = delete;
    WatchedNode &operator=(const WatchedNode &) = delete;
    bool ok() const { return m_watch >= 0; }
    // Whether anything opened it since the last look.
    bool opened() const
    {
        char events[4096];
        return ::read(m_watch, events, sizeof events) > 0;
    }

    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    const QString m_path = m_dir.filePath(QStringLiteral("com1"));
    int m_watch = -1;
};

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
        QTest::newRow("two unknown options") << QStringList{"--bogus", "--other"} << true << 2 << QString()
                                             << QStringLiteral("zpv4120: unknown option --bogus\n") + usage;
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
    // The exit code of a tool that ended before it was asked for.
    void exitCodeOfAToolAlreadyGone_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--version") << QStringList{"--version"} << 0;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2;
    }
    void exitCodeOfAToolAlreadyGone()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QProcess p;
        start(p, args, noDisplay());
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 60000);
        QCOMPARE(finish(p).exitCode, exitCode);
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
        // The 13 registers, none of them the simulator's, and their CRC.
        QVERIFY(line.write(hexBytes("01031A" "0B1D" "04D2" "0003" "0BB8" "07D0" "0064" "0000"
                                    "1B58" "1388" "00C8" "0000" "0002" "12C0" "117B")));
        const Run r = finish(p);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split(QLatin1Char('\n')),
                 (QStringList{"28.45", "12.34", "3", "30.00", "20.00", "1.00", "0.00", "70.00", "50.00", "2.00",
                              "0.00", "2", "4800", ""}));
    }

    // What comes back decides the status: only a whole, CRC-correct reply
    // from the station asked succeeds; anything else is told on stderr with
    // the bytes that came. The test plays the controller on a bare pty.
    void readOnceJudgesTheReply_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hangUp"); // close the line after the reply
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // after "zpv4120: COM1 (device) "
        const QByteArray rows = "01031A0B1D04D200030BB807D0006400001B58138800C80000000212C0";
        QTest::newRow("whole and right") << QStringList() << rows + "117B" << false << 0 << QString();
        QTest::newRow("wrong CRC") << QStringList() << rows + "0000" << false << 1
                                   << QStringLiteral("sent a reply with a wrong CRC: 01 03 1A 0B 1D");
        QTest::newRow("exception reply") << QStringList() << QByteArray("0183 02C0F1") << false << 1
                                         << QStringLiteral("answered with exception 02 (非法数据地址): 01 83 02 C0 F1");
        QTest::newRow("exception reply with a wrong CRC") << QStringList() << QByteArray("0183 020000") << false << 1
                                                          << QStringLiteral("sent 5 bytes where a reply has 31: 01 83 02 00 00");
        QTest::newRow("short reply") << QStringList() << QByteArray("01031A09") << false << 1
                                     << QStringLiteral("sent 4 bytes where a reply has 31: 01 03 1A 09");
        QTest::newRow("hung up after 4 bytes") << QStringList() << QByteArray("01031A09") << true << 1
                                               << QStringLiteral("hung up after 4 bytes of the reply: 01 03 1A 09");
        QTest::newRow("bytes after the reply") << QStringList() << rows + "117B" + "5A5A" << false << 1
                                               << QStringLiteral("sent 33 bytes where a reply has 31");
        // "|": what follows goes 10 ms later.
        QTest::newRow("bytes 10 ms after the reply") << QStringList() << rows + "117B|5A5A" << false << 1
                                                     << QStringLiteral("sent 33 bytes where a reply has 31");
        // A right CRC over the 31 bytes too, as zeros after a whole frame keep it.
        QTest::newRow("31 bytes starting with an exception frame")
            << QStringList() << QByteArray("018302C0F1").append(QByteArray(52, '0')) << false << 1
            << QStringLiteral("sent a malformed exception reply: 01 83 02 C0 F1 00");
        QTest::newRow("another station") << QStringList() << QByteArray("07031A0B1D04D200030BB807D0006400001B58138800C80000000212C0917F")
                                         << false << 1 << QStringLiteral("was answered by station 7, not 1: 07 03 1A");
        QTest::newRow("--station 7") << QStringList{"--station", "7"}
                                     << QByteArray("07031A0B1D04D200030BB807D0006400001B58138800C80000000212C0917F")
                                     << false << 0 << QString();
    }
    void readOnceJudgesTheReply()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, reply);
        QFETCH(bool, hangUp);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        PtyPair line;
        QVERIFY(line.ok());
        QProcess p;
        start(p, QStringList{QStringLiteral("--read-once")} + options, withPort1(noDisplay(), line.path()));
        const QByteArray request = line.readBytes(8, 20000);
        QCOMPARE(request.size(), 8);
        QCOMPARE(int(std::uint8_t(request[0])), options.isEmpty() ? 1 : options[1].toInt());
        const QList<QByteArray> parts = reply.split('|');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                QTest::qWait(10);
            QVERIFY(line.write(QByteArray::fromHex(parts[i])));
        }
        if (hangUp) {
            // A pty drops what its slave has not read yet when the master closes.
            QTest::qWait(200);
            line.closeMaster();
        }
        const Run r = finish(p);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.out.count(QLatin1Char('\n')), 13);
        } else {
            const QString prefix = QLatin1String("zpv4120: COM1 (") + line.path() + QLatin1String(") ");
            QVERIFY2(r.err.startsWith(prefix + err), qPrintable(r.err));
            QCOMPARE(r.out, QString());
        }
    }

    // A reply is over once the line has been quiet a while: after a whole
    // reply what comes long after is no part of it, and a reply broken by a
    // long pause is cut where it paused.
    void readOnceEndsOnceTheLineIsQuiet_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // after "zpv4120: COM1 (device) "
        const QByteArray rows = "01031A0B1D04D200030BB807D0006400001B58138800C80000000212C0117B";
        QTest::newRow("bytes long after a whole reply") << rows << 500 << QByteArray("5A5A") << 0 << QString();
        QTest::newRow("a reply broken by a long pause") << rows.left(8) << 2500 << rows.mid(8) << 1
                                                        << QStringLiteral("sent 4 bytes where a reply has 31: 01 03 1A 0B");
    }
    void readOnceEndsOnceTheLineIsQuiet()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, pauseMs);
        QFETCH(QByteArray, rest);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        PtyPair line;
        QVERIFY(line.ok());
        QProcess p;
        start(p, QStringList{QStringLiteral("--read-once")}, withPort1(noDisplay(), line.path()));
        QCOMPARE(line.readBytes(8, 20000).size(), 8);
        QVERIFY(line.write(QByteArray::fromHex(first)));
        QTest::qWait(pauseMs);
        line.write(QByteArray::fromHex(rest)); // perhaps to a line the tool has closed
        const Run r = finish(p);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.out.count(QLatin1Char('\n')), 13);
        } else {
            const QString prefix = QLatin1String("zpv4120: COM1 (") + line.path() + QLatin1String(") ");
            QVERIFY2(r.err.startsWith(prefix + err), qPrintable(r.err));
        }
    }

    // The options a shell user reaches for, against the simulator: another
    // port entry, another station and speed, the device itself, labelled lines.
    void readOnceOptions_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("options"); // "DEV" stands for the simulator's device
        QTest::addColumn<int>("comEntry");        // the ZPV4120_COMn it is named by; 0: none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--port 3") << QStringList{"--steady"} << QStringList{"--port", "3"} << 3 << 0
                                  << QStringLiteral("25.34");
        QTest::newRow("--port DEVICE") << QStringList{"--steady"} << QStringList{"--port", "DEV"} << 0 << 0
                                       << QStringLiteral("25.34");
        // The last port and the last station there are.
        QTest::newRow("--port 25") << QStringList{"--steady"} << QStringList{"--port", "25"} << 25 << 0
                                   << QStringLiteral("25.34");
        QTest::newRow("--station 249") << QStringList{"--steady", "--address", "249"} << QStringList{"--station", "249"}
                                       << 1 << 0 << QStringLiteral("25.34");
        QTest::newRow("--station 7 --baud 4800") << QStringList{"--steady", "--address", "7", "--baud", "4800"}
                                                 << QStringList{"--station", "7", "--baud", "4800"} << 1 << 0
                                                 << QStringLiteral("25.34");
        // A controller that answers only at its own speed.
        QTest::newRow("--baud 4800, the line's speed") << QStringList{"--steady", "--baud", "4800", "--match-speed"}
                                                       << QStringList{"--baud", "4800"} << 1 << 0
                                                       << QStringLiteral("25.34");
        QTest::newRow("--labels") << QStringList{"--steady"} << QStringList{"--labels"} << 1 << 0
                                  << QStringLiteral("温度值=25.34 ℃");
        QTest::newRow("--bad-crc") << QStringList{"--steady", "--bad-crc"} << QStringList() << 1 << 1 << QString();
        QTest::newRow("--noise 7") << QStringList{"--steady", "--noise", "7"} << QStringList() << 1 << 1 << QString();
        QTest::newRow("station 1 asked, 7 there") << QStringList{"--steady", "--address", "7"} << QStringList() << 1 << 1
                                                  << QString();
    }
    void readOnceOptions()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, options);
        QFETCH(int, comEntry);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);
        SimProcess sim(simArgs);
        QVERIFY(sim.ok());
        options.replaceInStrings(QStringLiteral("DEV"), sim.path());
        QProcessEnvironment env = noDisplay();
        // COM1 leads nowhere unless the row names it.
        env.insert(QStringLiteral("ZPV4120_COM1"), QStringLiteral("/nonexistent/ttyUSB9"));
        if (comEntry > 0)
            env.insert(QStringLiteral("ZPV4120_COM%1").arg(comEntry), sim.path());
        const Run r = run(QStringList{QStringLiteral("--read-once")} + options, env);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(r.err, QString());
            const QStringList lines = r.out.split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 14);
            QCOMPARE(lines[0], firstLine);
            if (options.contains(QStringLiteral("--labels"))) {
                QCOMPARE(lines[12], QStringLiteral("波特率=9600 bit/s"));
                // A row without a unit ends at its value.
                QCOMPARE(lines[2], QStringLiteral("继电状态=0"));
            }
        } else {
            QVERIFY2(r.err.startsWith(QStringLiteral("zpv4120: COM%1 (").arg(comEntry)), qPrintable(r.err));
            QCOMPARE(r.out, QString());
        }
    }

    // A platform the user names is the one --read-once starts on; offscreen
    // is only its choice when none is named. One that does not exist fails
    // as Qt fails, before any port is opened.
    void readOnceKeepsThePlatformNamed()
    {
        const WatchedNode com1;
        QVERIFY(com1.ok());
        QProcessEnvironment env = noDisplay();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("zpv-no-such-platform"));
        env.insert(QStringLiteral("ZPV4120_COM1"), com1.path());
        QProcess p;
        // Qt aborts: no core file left behind.
        p.setChildProcessModifier([] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
        start(p, QStringList{QStringLiteral("--read-once")}, env);
        const Run r = finish(p);
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("zpv-no-such-platform")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY2(!com1.opened(), "COM1's device was opened");
    }

    // Another entry asked for: the start-up open of COM1 must not touch COM1's
    // device on the way (on a bench it may be another controller's line).
    void readOnceOpensOnlyThePortAsked()
    {
        SimProcess sim(QStringList{QStringLiteral("--steady")});
        QVERIFY(sim.ok());
        const WatchedNode com1;
        QVERIFY(com1.ok());
        QProcessEnvironment env = noDisplay();
        env.insert(QStringLiteral("ZPV4120_COM1"), com1.path());
        env.insert(QStringLiteral("ZPV4120_COM3"), sim.path());
        const Run r = run(QStringList{QStringLiteral("--read-once"), QStringLiteral("--port"), QStringLiteral("3")}, env);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split(QLatin1Char('\n')).value(0), QStringLiteral("25.34"));
        QVERIFY2(!com1.opened(), "COM1's device was opened");
    }

    void readOnceOptionErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("port out of range") << QStringList{"--read-once", "--port", "26"}
                                           << QStringLiteral("zpv4120: --port 26: ports are COM1 to COM25\n");
        QTest::newRow("station not a number") << QStringList{"--read-once", "--station", "x"}
                                              << QStringLiteral("zpv4120: --station x: stations are 1 to 249\n");
        QTest::newRow("station out of range") << QStringList{"--read-once", "--station", "250"}
                                              << QStringLiteral("zpv4120: --station 250: stations are 1 to 249\n");
        QTest::newRow("unsupported baud") << QStringList{"--read-once", "--baud", "115200"}
                                          << QStringLiteral("zpv4120: --baud 115200: the controller runs at 2400, 4800, 9600, 19200 or 38400\n");
        QTest::newRow("value missing") << QStringList{"--read-once", "--station"}
                                       << QStringLiteral("zpv4120: --station needs a value\n");
        QTest::newRow("without --read-once") << QStringList{"--labels"}
                                             << QStringLiteral("zpv4120: --port, --station, --baud and --labels go with --read-once\n");
        QTest::newRow("empty port") << QStringList{"--read-once", "--port", ""}
                                    << QStringLiteral("zpv4120: --port needs a value\n");
        QTest::newRow("blank port") << QStringList{"--read-once", "--port", " \t"}
                                    << QStringLiteral("zpv4120: --port needs a value\n");
        QTest::newRow("empty station") << QStringList{"--read-once", "--station", ""}
                                       << QStringLiteral("zpv4120: --station needs a value\n");
        QTest::newRow("blank baud") << QStringList{"--read-once", "--baud", " "}
                                    << QStringLiteral("zpv4120: --baud needs a value\n");
        QTest::newRow("an unknown option and a bad value") << QStringList{"--read-once", "--port", "26", "--bogus"}
                                                           << QStringLiteral("zpv4120: unknown option --bogus\n");
        // The first fault is the one told, whatever follows it.
        QTest::newRow("a fault, then a value missing") << QStringList{"--read-once", "--port", "26", "--station"}
                                                       << QStringLiteral("zpv4120: --port 26: ports are COM1 to COM25\n");
        QTest::newRow("a fault, then a good value") << QStringList{"--read-once", "--port", "26", "--station", "5"}
                                                    << QStringLiteral("zpv4120: --port 26: ports are COM1 to COM25\n");
    }
    void readOnceOptionErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        // A refused command line opens nothing.
        const WatchedNode com1;
        QVERIFY(com1.ok());
        QProcessEnvironment env = noDisplay();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZPV4120_COM1"), com1.path());
        const Run r = run(args, env);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(err + QStringLiteral("usage: zpv4120 ")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY2(!com1.opened(), "COM1's device was opened");
    }

    void readOnceFailures_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such device") << 0 << QStringLiteral("could not be opened");
        QTest::newRow("nobody answers") << 1 << QStringLiteral("gave no reply within 5 s");
        // The line's own error, not the wait, says why.
        QTest::newRow("line closes after the request") << 2 << QStringLiteral("gave no reply: ");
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
