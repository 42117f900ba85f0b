/*
 * Turns the argument list into either an exit status or a filled Invocation. One pass over the
 * arguments collects flags, values and the first complaint of each kind; only after it are the
 * complaints and the combinations of options judged, so their order on the line does not matter.
 * takeValue checks a single value and stores it, and both usageError forms end in the same message
 * and status.
 */
#include "command_line.h"

#include "codec/line_format.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace {

// The last lines say what a port opens, in the port map's own rule.
const char kUsage[] =
    "usage: zpv4120 [--read-once | --help | --version]\n"
    "       zpv4120 --read-once [--port N|DEVICE] [--station N] [--baud N] [--labels]\n"
    "A test tool for the ZPV-4120 temperature and humidity controller (Modbus RTU).\n"
    "Without options it opens its window, with COM1 open at 9600 baud.\n"
    "  --read-once  open COM1, read the 13 registers once, print one row value per\n"
    "               line and exit; 0 only for a whole, CRC-correct reply from the\n"
    "               station asked, else 1 with what came back on stderr\n"
    "  --port N|DEVICE  read on COMn (1..25), or on DEVICE as COM1 (1)\n"
    "  --station N  the station to read, 1..249 (1)\n"
    "  --baud N     line speed: 2400, 4800, 9600, 19200 or 38400 (9600)\n"
    "  --labels     print \"name=value unit\" lines\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
#ifdef Q_OS_WIN
    "Port n is the system's COMn.\n";
#else
    "COMn opens the device named by the environment variable ZPV4120_COMn; the\n"
    "other ports take the serial ports the system has, USB and ACM adapters\n"
    "first; a port with nothing behind it opens /dev/ttyS<n-1>.\n";
#endif

int usageError(const char *what, const char *arg)
{
    // The two parts are joined with nothing between them, so a caller that passes an argument ends
    // its text with a space, as "unknown option " does.
    std::fprintf(stderr, "zpv4120: %s%s\n%s", what, arg, kUsage);
    return 2;
}

// The converted bytes are a temporary that lives until the inner call returns, long enough for the
// pointer to be printed.
int usageError(const QString &what) { return usageError(what.toLocal8Bit().constData(), ""); }

// The value of --port, --station or --baud into `o`; a reason when it does not fit.
QString takeValue(const QByteArray &option, const QByteArray &value, ReadOnceOptions &o)
{
    bool number = false;
    const int n = value.toInt(&number);
    const QString v = QString::fromLocal8Bit(value);
    // An empty or blank value names nothing: never a device to open.
    if (v.trimmed().isEmpty())
        return QStringLiteral("%1 needs a value").arg(QString::fromLatin1(option));
    if (option == "--port") {
        // "--port 5" sets port 5, while "--port /dev/ttyUSB0" is no number, so it sets the device
        // and leaves the port at its default of 1.
        if (!number) {
            o.device = v;
            return {};
        }
        if (n < 1 || n > 25)
            return QStringLiteral("--port %1: ports are COM1 to COM25").arg(v);
        o.port = n;
    } else if (option == "--station") {
        if (!number || n < 1 || n > 249)
            return QStringLiteral("--station %1: stations are 1 to 249").arg(v);
        o.station = n;
    } else {
        // Only --baud is left here, because the caller passes just the three options that take a
        // value.
        if (!number || !zpv::isControllerRate(n))
            return QStringLiteral("--baud %1: the controller runs at 2400, 4800, 9600, 19200 or 38400").arg(v);
        o.baud = n;
    }
    return {};
}

} // namespace

std::optional<int> readCommandLine(int argc, char **argv, Invocation *run)
{
    bool readOnce = false, version = false, readOptions = false;
    // Points into argv, so nothing is copied; the first unknown argument is the one reported.
    const char *unknown = nullptr;
    QString badValue;
    ReadOnceOptions o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Answers at once, so help is shown even when an earlier argument was wrong.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            version = true;
        } else if (arg == "--read-once") {
            readOnce = true;
        } else if (arg == "--labels") {
            o.labels = readOptions = true;
        } else if (arg == "--port" || arg == "--station" || arg == "--baud") {
            readOptions = true;
            if (i + 1 >= argc) {
                if (badValue.isEmpty())
                    badValue = QStringLiteral("%1 needs a value").arg(QString::fromLatin1(arg));
            } else {
                // The increment consumes the value, so the loop does not read it as an option.
                // Later values are still taken after a bad one, but the first reason is kept.
                const QString why = takeValue(arg, QByteArray(argv[++i]), o);
                if (badValue.isEmpty())
                    badValue = why;
            }
        } else if (!unknown) {
            unknown = argv[i];
        }
    }
    // An unknown option outranks a bad value: "--port 30 --foo" complains about --foo.
    if (unknown)
        return usageError("unknown option ", unknown);
    if (!badValue.isEmpty())
        return usageError(badValue);
    if (version && readOnce)
        return usageError("--read-once and --version cannot go together", "");
    // This also refuses "--version --baud 9600", since a read option counts even when its value is
    // fine.
    if (readOptions && !readOnce)
        return usageError("--port, --station, --baud and --labels go with --read-once", "");
    if (version) {
        std::printf("zpv4120 %s\n", ZPV_VERSION);
        return 0;
    }
    // The caller's Invocation is written only from here on; each earlier return leaves it
    // untouched.
    run->mode = readOnce ? RunMode::ReadOnce : RunMode::Window;
    run->readOnce = o;
    // It shows no window, so it must not need a desktop session.
    if (readOnce && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::nullopt;
}
