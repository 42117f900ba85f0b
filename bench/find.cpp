// The controller search against the simulator with --pace (replies at line
// speed) and --match-speed, through the real windows.
//   bench_find scan     a full scan of 1..249 at 9600 with a 50 ms time-out,
//                       nothing in the range: 249 silent tries
//   bench_find quick    the quick find over five rates, a controller at 2400
//   bench_find show quick|scan|results [SIM OPTIONS...]
//                       the windows with a search going (or done), for screenshots
#include "main_on_sim.h"

#include "find/line_timing.h"
#include "serial/comm_control.h"
#include "app_setup.h"
#include "frm_find.h"
#include "search_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace {

using namespace zpv::find;

struct Windows : bench::MainOnSim {
    explicit Windows(const std::vector<std::string> &simOptions) : MainOnSim(simOptions)
    {
        w->cmdFind->click();
        f = w->findChild<frmFind *>(QStringLiteral("frmFind"));
    }
    frmFind *f = nullptr;
};

// Runs the search the button starts until it ends (or a bound), in ms.
double timeSearch(frmFind *f, QPushButton *button, double boundMs)
{
    QElapsedTimer clock;
    clock.start();
    button->click();
    while (f->searching() && clock.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return double(clock.nsecsElapsed()) / 1e6;
}

int benchScan()
{
    const std::string name = "17 full scan";
    Windows win({"--steady", "--pace", "--match-speed", "--address", "250"});
    if (win.sim.path().empty() || !win.f)
        return bench::row(name, "simulator and windows", "not started", "-", "MISS"), 1;
    frmFind *f = win.f;
    for (std::size_t i = 0; i < kRates.size(); ++i)
        f->chkFindRate[i]->setChecked(kRates[i] == 9600);
    f->txtFindTimeout->setText(QStringLiteral("50"));
    f->txtFindRetries->setText(QStringLiteral("0"));
    bench::StallWatch stalls;
    const double ms = timeSearch(f, f->cmdFindScan, 60000);
    const double limit = 249 * (lineTimeMs(8, 9600) + 50);
    const int tries = f->runner().search().triesDone();
    bench::row(name, "stations 1-249 at 9600, 50 ms time-out: tries / found", std::to_string(tries) + " / "
               + std::to_string(f->tblFind->rowCount()), "249 / 0", bench::verdict(tries == 249 && f->tblFind->rowCount() == 0));
    bench::row(name, "time to the end of the scan", bench::fmt("%.2f s", ms / 1000),
               bench::fmt("<= %.2f s", 1.1 * limit / 1000) + bench::fmt(" (249 x 58.3 ms = %.2f s + 10 %%)", limit / 1000),
               bench::verdict(ms <= 1.1 * limit));
    bench::row(name, "  against 249 x (8.3 + 50) ms", bench::fmt("%.3f", ms / limit), "-", "info");
    bench::row(name, "longest stall of the event loop during the scan", bench::fmt("%.1f ms", stalls.worstMs()),
               "< 50 ms", bench::verdict(stalls.worstMs() < 50));
    return 0;
}

int benchQuick()
{
    const std::string name = "18 quick find";
    Windows win({"--steady", "--pace", "--match-speed", "--address", "7", "--baud", "2400"});
    if (win.sim.path().empty() || !win.f)
        return bench::row(name, "simulator and windows", "not started", "-", "MISS"), 1;
    frmFind *f = win.f;
    bench::StallWatch stalls;
    const double ms = timeSearch(f, f->cmdFindQuick, 60000);
    // The tries it makes with the window at 9600: the address read at 9600,
    // 4800, 19200 and 38400 gets garbage and waits out its time-out; at 2400
    // the address read and the confirming read come back whole. Each try:
    // its frame gap, the request's line time, then the time-out or the reply.
    double limit = 0;
    for (int rate : ratesCurrentFirst(9600)) {
        const double request = std::ceil(lineTimeMs(8, rate));
        const int gap = rate == 9600 ? 0 : frameGapMs(rate);
        if (rate != 2400)
            limit += gap + request + defaultTimeoutMs(8, 7, rate);
        else
            limit += gap + request + lineTimeMs(7, rate) + frameGapMs(rate) + request + lineTimeMs(31, rate);
    }
    const bool found = f->tblFind->rowCount() == 1 && f->tblFind->item(0, 0)->text() == QStringLiteral("7")
                    && f->tblFind->item(0, 1)->text() == QStringLiteral("2400");
    bench::row(name, "controller 7 at 2400 found, window at 9600", found ? "yes" : "no", "yes", bench::verdict(found));
    bench::row(name, "tries", std::to_string(f->runner().search().triesDone()), "-", "info");
    bench::row(name, "time to the end of the quick find", bench::fmt("%.0f ms", ms),
               bench::fmt("<= %.0f ms", 1.1 * limit) + bench::fmt(" (%.0f ms + 10 %%)", limit),
               bench::verdict(ms <= 1.1 * limit));
    bench::row(name, "  against the sum of line times and time-outs", bench::fmt("%.3f", ms / limit), "-", "info");
    bench::row(name, "longest stall of the event loop", bench::fmt("%.1f ms", stalls.worstMs()), "< 50 ms",
               bench::verdict(stalls.worstMs() < 50));
    return 0;
}

int show(const std::string &what, const std::vector<std::string> &simOptions)
{
    auto win = std::make_unique<Windows>(simOptions);
    if (win->sim.path().empty() || !win->f)
        return 1;
    win->w->move(0, 0);
    win->f->move(win->w->frameGeometry().right() - 260, 40);
    if (what == "scan" || what == "results") {
        // results: a short scan at 9600 that ends before the picture.
        if (what == "results") {
            win->f->txtFindTo->setText(QStringLiteral("50"));
            win->f->txtFindRetries->setText(QStringLiteral("0"));
            for (std::size_t i = 0; i < kRates.size(); ++i)
                win->f->chkFindRate[i]->setChecked(kRates[i] == 9600);
        }
        QTimer::singleShot(300, win->f->cmdFindScan, &QPushButton::click);
    } else {
        QTimer::singleShot(300, win->f->cmdFindQuick, &QPushButton::click);
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan")
        return benchScan();
    if (mode == "quick")
        return benchQuick();
    if (mode == "show" && argc > 2)
        return show(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: bench_find scan | quick | show quick|scan|results [SIM OPTIONS...]\n");
    return 2;
}
