#include "command_line.h"

#include <QByteArray>

#include <cstdio>

namespace {

// The last lines say what a port opens, in the port map's own rule.
const char kUsage[] =
    "usage: zpv4120 [--read-once | --help | --version]\n"
    "A test tool for the ZPV-4120 temperature and humidity controller (Modbus RTU).\n"
    "Without options it opens its window, with COM1 open at 9600 baud.\n"
    "  --read-once  open COM1, read the 13 registers once, print one row value per\n"
    "               line and exit; 1 when COM1 cannot be opened or does not reply\n"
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
    std::fprintf(stderr, "zpv4120: %s%s\n%s", what, arg, kUsage);
    return 2;
}

} // namespace

std::optional<int> readCommandLine(int argc, char **argv, RunMode *mode)
{
    bool readOnce = false, version = false;
    const char *unknown = nullptr;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version")
            version = true;
        else if (arg == "--read-once")
            readOnce = true;
        else if (!unknown)
            unknown = argv[i];
    }
    if (unknown)
        return usageError("unknown option ", unknown);
    if (version && readOnce)
        return usageError("--read-once and --version cannot go together", "");
    if (version) {
        std::printf("zpv4120 %s\n", ZPV_VERSION);
        return 0;
    }
    *mode = readOnce ? RunMode::ReadOnce : RunMode::Window;
    // It shows no window, so it must not need a desktop session.
    if (readOnce && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::nullopt;
}
