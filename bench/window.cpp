// The real window, offscreen, in this process:
//   bench_window reply            reply to screen: the bench plays the
//                                 controller on the master of its own pty
//   bench_window poll [SECONDS] [--count-paints]
//                                 polling zpv4120-sim at 50 ms for a time;
//                                 counting paint events costs CPU of its own
//   bench_window soak CYCLES      polling for a number of cycles, with memory
//   bench_window block            a 64 KiB block of noise shown as hex text
//   bench_window timer PERIOD TICKS
//                                 Timer2's ticks while polling at PERIOD ms,
//                                 and the same with a coarse timer beside them
// One bench to a file (window_*.cpp); this file reads the command line.
#include "bench/window_bench.h"

using namespace winbench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUpApplication();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("reply"))
        return replyBench();
    if (mode == QLatin1String("poll")) {
        int seconds = 30;
        bool countPaints = false, understood = true;
        for (int i = 2; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            bool isNumber = false;
            const int n = arg.toInt(&isNumber);
            if (arg == QLatin1String("--count-paints"))
                countPaints = true;
            else if (isNumber && n > 0)
                seconds = n;
            else
                understood = false;
        }
        if (understood)
            return pollBench(seconds, 0, countPaints);
    }
    if (mode == QLatin1String("block"))
        return blockBench();
    if (mode == QLatin1String("timer") && argc > 3 && std::atoi(argv[2]) >= 50 && std::atoi(argv[3]) > 1)
        return timerBench(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == QLatin1String("soak") && argc > 2 && std::atoi(argv[2]) > 0)
        return pollBench(0, std::atoi(argv[2]), false);
    std::fprintf(stderr, "usage: bench_window reply | poll [SECONDS] [--count-paints] | soak CYCLES | block | timer PERIOD TICKS\n");
    return 2;
}

