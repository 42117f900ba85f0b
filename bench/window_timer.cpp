// The window bench of Timer2's ticks while polling, beside a coarse timer's.
#include "bench/window_bench.h"

namespace winbench {

// Timer2 while the window polls the simulator at `periodMs`, with the timer
// of the kind given: how far each of `ticks` ticks fell from its due time
// (the start plus k periods, in ms; below 0: early), and the mean period.
struct Ticks {
    std::vector<double> offsets;
    double meanMs = 0;
};

Ticks timerTicks(int periodMs, int ticks, Qt::TimerType type)
{
    bench::Sim sim({"--steady"});
    if (!sim.ok())
        return {};
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    frmMain w;
    showCentred(w);
    if (!w.MSComm1->PortOpen() || !waitExposed(w))
        return {};
    w.Timer2->setTimerType(type);
    std::vector<std::int64_t> at;
    at.reserve(std::size_t(ticks));
    QEventLoop loop;
    QObject::connect(w.Timer2, &QTimer::timeout, &loop, [&] {
        at.push_back(bench::nowNs());
        if (int(at.size()) >= ticks)
            loop.quit();
    });
    // Bounded: twice the run's length and a second.
    QTimer::singleShot(2 * periodMs * ticks + 1000, &loop, &QEventLoop::quit);
    w.txtTimerSet->setText(QString::number(periodMs));
    const std::int64_t start = bench::nowNs();
    w.cmdOneM_Click();
    loop.exec();
    w.cmdStopOnce_Click();
    if (int(at.size()) < ticks)
        return {};
    Ticks t;
    for (std::size_t k = 0; k < at.size(); ++k)
        t.offsets.push_back(double(at[k] - start) / 1e6 - double(k + 1) * periodMs);
    t.meanMs = double(at.back() - at.front()) / 1e6 / double(at.size() - 1);
    return t;
}

int timerBench(int periodMs, int ticks)
{
    const std::string b = "17 Timer2 ticks";
    const Ticks precise = timerTicks(periodMs, ticks, Qt::PreciseTimer);
    const Ticks coarse = timerTicks(periodMs, ticks, Qt::CoarseTimer);
    if (precise.offsets.empty() || coarse.offsets.empty()) {
        std::fprintf(stderr, "bench_window: Timer2 did not tick %d times\n", ticks);
        return 1;
    }
    const auto earliest = [](const Ticks &t) { return *std::min_element(t.offsets.begin(), t.offsets.end()); };
    const double p = periodMs;
    const std::string at = bench::fmt("at %.0f ms, ", p) + std::to_string(ticks) + " ticks: ";
    bench::row(b, at + "mean period", bench::fmt("%.3f ms", precise.meanMs), "within 1 %",
               bench::verdict(std::abs(precise.meanMs - p) <= p / 100));
    bench::row(b, at + "earliest tick against its due time", bench::fmt("%+.3f ms", earliest(precise)),
               bench::fmt(">= -%.1f ms (1 %%)", p / 100), bench::verdict(earliest(precise) >= -p / 100));
    bench::row(b, at + "coarse timer (as before): mean / earliest",
               bench::fmt("%.3f", coarse.meanMs) + bench::fmt(" / %+.3f ms", earliest(coarse)), "-", "info");
    return 0;
}

} // namespace winbench
