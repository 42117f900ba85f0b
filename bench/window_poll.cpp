// The window bench of polling zpv4120-sim at 50 ms, for a time or for a
// number of cycles with memory.
#include "bench/window_bench.h"

namespace winbench {

// seconds > 0: poll for that long; cycles > 0: poll for that many requests.
int pollBench(int seconds, int cycles, bool countPaints)
{
    const bool soak = cycles > 0;
    const std::string b = soak ? "5 soak" : "3 polling";
    bench::Sim sim({"--steady"});
    if (!sim.ok())
        return 1;
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    frmMain w;
    // The soak looks for memory the window's own path keeps; the records fill
    // their bounded stores on purpose, and bench_records states that growth.
    if (soak)
        w.recorder->setAttached(false);
    showCentred(w);
    if (!w.MSComm1->PortOpen() || !waitExposed(w)) {
        std::fprintf(stderr, "bench_window: the window did not open its port or show\n");
        return 1;
    }

    // What start-up leaves for the turns after the first paint (the port
    // lookup for the list's tooltips) is done before the clock starts: the
    // figure is polling's. bench_floor waits the same.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    const int expectedCycles = soak ? cycles : seconds * 1000 / kPeriodMs;
    g_requestTimes.reserve(std::size_t(expectedCycles) * 2 + 100);
    long shown = 0, notifications = 0, wrong = 0;
    long rssAt1000 = -1, rssMax = 0;
    bool stopped = false;
    PaintCounter paints;
    std::int64_t wall0 = 0, wall1 = 0, cpu0 = 0, cpu1 = 0;
    QEventLoop loop;
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        paints.on = false;
        w.cmdStopOnce_Click();
        wall1 = bench::nowNs();
        cpu1 = bench::cpuNs();
        // The request in flight still gets its answer.
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
    };

    // After the window's own handler (connected first): the block it shows
    // must be this reply and the rows the simulator's. Every steady reply is
    // the same, so the boxes are only read, never cleared: clearing them would
    // add a repaint per cycle that the tool does not do.
    QString replyText;
    for (int i = 0; i < 31; ++i)
        replyText += QStringLiteral(" %1").arg(kSteadyReply[i], 2, 16, QLatin1Char('0')).toUpper();
    QObject::connect(w.MSComm1, &CommControl::OnComm, &w, [&] {
        ++notifications;
        if (w.MSComm1->CommEvent() != CommControl::EvReceive)
            return;
        if (w.txtState->toPlainText() == replyText && rowsAre(w, kSteadyRows))
            ++shown;
        else
            ++wrong;
        if (soak) {
            const long rss = bench::vmRssKb();
            rssMax = std::max(rssMax, rss);
            if (shown == 1000)
                rssAt1000 = rss;
            if (long(g_requestTimes.size()) >= cycles)
                stop();
        }
    });

    armDeadline(soak ? cycles * kPeriodMs / 1000 + 120 : seconds + 30, soak ? "the soak" : "the polling bench");
    w.txtTimerSet->setText(QString::number(kPeriodMs));
    g_watchWrites = true;
    if (countPaints)
        qApp->installEventFilter(&paints);
    wall0 = bench::nowNs();
    cpu0 = bench::cpuNs();
    paints.on = true;
    w.cmdOneM_Click();
    if (!soak)
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &w, stop);
    loop.exec();
    g_watchWrites = false;
    const long rssEnd = bench::vmRssKb();

    const std::vector<std::int64_t> &t = g_requestTimes;
    const long sent = long(t.size());
    double meanMs = 0, worstMs = 0;
    if (sent > 1) {
        meanMs = double(t.back() - t.front()) / 1e6 / double(sent - 1);
        for (std::size_t i = 1; i < t.size(); ++i)
            worstMs = std::max(worstMs, std::fabs(double(t[i] - t[i - 1]) / 1e6 - kPeriodMs));
    }
    const double meanErrPct = std::fabs(meanMs - kPeriodMs) / kPeriodMs * 100;
    const bool allShown = sent > 0 && shown == sent && wrong == 0;

    if (!soak) {
        bench::row(b, "cycles expected (30000/50)", std::to_string(expectedCycles), "-", "info");
        bench::row(b, "requests sent", std::to_string(sent), "-", "info");
        bench::row(b, "replies shown", std::to_string(shown) + " of " + std::to_string(sent) + " (" +
                                           std::to_string(notifications) + " notifications)",
                   "every reply", bench::verdict(allShown));
        bench::row(b, "mean period (error)", bench::fmt("%.3f ms", meanMs) + bench::fmt(" (%.2f %%)", meanErrPct),
                   "within 1 % of 50 ms", bench::verdict(sent > 1 && meanErrPct <= 1.0));
        bench::row(b, "worst period error", bench::fmt("%.2f ms", worstMs), "-", "info");
        const double cpuPct = wall1 > wall0 ? double(cpu1 - cpu0) / double(wall1 - wall0) * 100 : 0;
        if (countPaints) {
            // Widgets painted at start-up only are left out.
            QString painted;
            for (const auto &[name, n] : paints.counts)
                if (double(n) / double(std::max(1L, sent)) >= 0.5)
                    painted += QStringLiteral("%1%2 %3")
                                   .arg(painted.isEmpty() ? "" : ", ", name)
                                   .arg(double(n) / double(std::max(1L, sent)), 0, 'f', 1);
            bench::row(b, "paint events per cycle", painted.toStdString(), "-", "info");
        }
        bench::row(b, "CPU time / wall time", bench::fmt("%.2f %% of one core", cpuPct), "< 1 %",
                   bench::verdict(wall1 > wall0 && cpuPct < 1.0));
        // For the side-by-side comparison with bench_floor in bench/run.
        std::printf("CPUPCT\t%.4f\t%ld\t%ld\n", cpuPct, shown, sent);
    } else {
        bench::row(b, "cycles (requests sent)", std::to_string(sent) + " of " + std::to_string(cycles), "all",
                   bench::verdict(sent >= cycles));
        bench::row(b, "replies lost", std::to_string(sent - shown) + " (" + std::to_string(wrong) + " wrong)", "0",
                   bench::verdict(allShown));
        bench::row(b, "mean period", bench::fmt("%.3f ms", meanMs), "-", "info");
        if (cycles > 1000) {
            const long growth = rssEnd - rssAt1000;
            bench::row(b, "RSS after 1000 cycles / at end / max",
                       std::to_string(rssAt1000) + " / " + std::to_string(rssEnd) + " / " + std::to_string(rssMax) +
                           " KiB",
                       "-", "info");
            // VmRSS counts KiB; 1 MB is taken as 10^6 bytes, the stricter reading.
            bench::row(b, "RSS growth after the first 1000 cycles", std::to_string(growth) + " KiB", "< 1 MB (976 KiB)",
                       bench::verdict(rssAt1000 > 0 && growth * 1024 < 1000000));
        } else {
            bench::row(b, "RSS growth after the first 1000 cycles", "not measured: fewer than 1001 cycles",
                       "< 1 MB (976 KiB)", "MISS");
        }
    }
    return 0;
}

} // namespace winbench
