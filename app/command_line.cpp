#include "command_line.h"

#include <QByteArray>

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: zpv4120 [--read-once | --help | --version]\n"
    "A test tool for the ZPV-4120 temperature and humidity controller (Modbus RTU).\n"
    "Without options it opens its window, with COM1 open at 9600 baud.\n"
    "  --read-once  open COM1, read the 13 registers once, print one row value per\n"
    "               line and exit; 1 when COM1 cannot be opened or does not reply\n"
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

std::optional<RunMode> chosenMode(const QStringList &arguments)
{
    RunMode mode = RunMode::Window;
    for (const QString &arg : arguments.mid(1)) {
        if (arg == QLatin1String("--read-once")) {
            mode = RunMode::ReadOnce;
            continue;
        }
        std::fprintf(stderr, "zpv4120: unknown option %s\n%s", arg.toLocal8Bit().constData(), kUsage);
        return std::nullopt;
    }
    return mode;
}
