#include "command_line.h"

#include <QByteArray>

#include <cstdio>

namespace {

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
    "COMn opens the device named by the environment variable ZPV4120_COMn,\n"
    "else /dev/ttyS<n-1>.\n";

bool isOption(const char *arg, const char *name)
{
    return QByteArray(arg) == name;
}

} // namespace

std::optional<int> runInformationOptions(int argc, char **argv)
{
    bool readOnce = false;
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--help") || isOption(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (isOption(argv[i], "--version")) {
            std::printf("zpv4120 %s\n", ZPV_VERSION);
            return 0;
        }
        readOnce = readOnce || isOption(argv[i], "--read-once");
    }
    // It shows no window, so it must not need a desktop session.
    if (readOnce && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::nullopt;
}

std::optional<Invocation> chosenMode(const QStringList &arguments)
{
    Invocation run;
    bool readOptions = false;
    const auto refuse = [](const QString &what) -> std::optional<Invocation> {
        std::fprintf(stderr, "zpv4120: %s\n%s", what.toLocal8Bit().constData(), kUsage);
        return std::nullopt;
    };
    const QStringList args = arguments.mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--read-once")) {
            run.mode = RunMode::ReadOnce;
            continue;
        }
        if (arg == QLatin1String("--labels")) {
            run.readOnce.labels = readOptions = true;
            continue;
        }
        const bool valued = arg == QLatin1String("--port") || arg == QLatin1String("--station")
            || arg == QLatin1String("--baud");
        if (!valued)
            return refuse(QStringLiteral("unknown option %1").arg(arg));
        if (i + 1 >= args.size())
            return refuse(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = args[++i];
        readOptions = true;
        bool number = false;
        const int n = value.toInt(&number);
        if (arg == QLatin1String("--port")) {
            if (number && (n < 1 || n > 25))
                return refuse(QStringLiteral("--port %1: ports are COM1 to COM25").arg(value));
            if (number)
                run.readOnce.port = n;
            else
                run.readOnce.device = value;
        } else if (arg == QLatin1String("--station")) {
            if (!number || n < 1 || n > 249)
                return refuse(QStringLiteral("--station %1: stations are 1 to 249").arg(value));
            run.readOnce.station = n;
        } else {
            if (!number || !(n == 2400 || n == 4800 || n == 9600 || n == 19200 || n == 38400))
                return refuse(QStringLiteral("--baud %1: the controller runs at 2400, 4800, 9600, 19200 or 38400").arg(value));
            run.readOnce.baud = n;
        }
    }
    if (readOptions && run.mode != RunMode::ReadOnce)
        return refuse(QStringLiteral("--port, --station, --baud and --labels go with --read-once"));
    return run;
}
