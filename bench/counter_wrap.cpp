// bench_wrap [POLLS]: the real window polling zpv4120-sim --steady past the
// wrap of its request count. Every poll is the window's own tick handler,
// run as soon as the previous reply has been shown rather than every 50 ms,
// so that 70,000 polls (the count wraps after 65,535) take a minute, not an hour.
#include "bench/bench_support.h"
#include "serial/comm_control.h"
#include "frm_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A tick whose request is not answered within this is taken as silent.
constexpr int kSilentMs = 1000;
// So many silent ticks in a row: polling has fallen silent.
constexpr int kSilentInARow = 5;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long polls = argc > 1 ? std::max(1L, std::atol(argv[1])) : 70000;
    const std::string b = "7 counter wrap";

    bench::Sim sim({"--steady"});
    if (!sim.ok())
        return 1;
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    frmMain w;
    if (!w.MSComm1->PortOpen()) {
        std::fprintf(stderr, "bench_wrap: the window did not open its port\n");
        return 1;
    }
    // Polling started as the operator starts it; its own timer is then
    // stopped, and this program runs the ticks.
    w.txtTimerSet->setText(QStringLiteral("60000"));
    w.cmdOneM_Click();
    w.Timer2->stop();

    long ticks = 0, answered = 0, silent = 0, silentInARow = 0, wraps = 0, afterWrap = 0;
    long lastCount = 0;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    const auto tick = [&] {
        if (ticks >= polls || silentInARow >= kSilentInARow)
            return loop.quit();
        ++ticks;
        w.Timer2_Timer();
        const long count = w.lblCounter->text().toLong();
        if (count < lastCount)
            ++wraps;
        lastCount = count;
        silence.start(kSilentMs);
    };
    QObject::connect(&silence, &QTimer::timeout, [&] {
        ++silent;
        ++silentInARow;
        tick();
    });
    QObject::connect(w.MSComm1, &CommControl::OnComm, &w, [&] {
        if (w.MSComm1->CommEvent() != CommControl::EvReceive || !silence.isActive())
            return;
        silence.stop();
        if (w.txtValue[0]->text() == QLatin1String("25.34") && w.txtState->toPlainText().startsWith(" 01 03 1A")) {
            ++answered;
            afterWrap += wraps > 0;
            silentInARow = 0;
        }
        QTimer::singleShot(0, &w, tick);
    });
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, [] {
        std::fprintf(stderr, "bench_wrap: the run did not finish in time\n");
        std::fflush(stdout);
        std::_Exit(1);
    });
    deadline.start(int(polls / 100 + 120) * 1000);

    const std::int64_t t0 = bench::nowNs();
    QTimer::singleShot(0, &w, tick);
    loop.exec();
    const double seconds = double(bench::nowNs() - t0) / 1e9;

    bench::row(b, "polls (ticks of the window)", std::to_string(ticks) + " of " + std::to_string(polls) +
                   bench::fmt(" in %.1f s", seconds), "all", bench::verdict(ticks == polls));
    bench::row(b, "wraps of the request count", std::to_string(wraps), polls > 65536 ? ">= 1" : "-",
               polls > 65536 ? bench::verdict(wraps >= 1) : "info");
    bench::row(b, "polls answered and shown", std::to_string(answered) + " (" + std::to_string(afterWrap) +
                   " after the wrap)", "every poll", bench::verdict(answered == ticks && silent == 0));
    bench::row(b, "silent polls", std::to_string(silent), "0", bench::verdict(silent == 0));
    return 0;
}
