// The rack window polling several simulated controllers in turn, through the
// real windows, against the simulator with --pace (replies at line speed).
//   bench_rack round        32 stations at 9600: a round's time against the sum
//                           of request, reply and turnaround; then one dead
//                           station's cost against its time-out and retries
//   bench_rack big SECONDS  247 stations at 38400 for SECONDS (600): the
//                           event loop's longest stall and the memory the run
//                           adds, the records detached as in the soak
//   bench_rack hours N      the rack core alone, N hours of 247-station rounds
//                           on a faked clock: its memory hour by hour
//   bench_rack report PATH  a report of 32 stations (some drifting, one dead)
//                           saved at PATH, to look at its pages
//   bench_rack show [SIM OPTIONS...]
//                           the windows with a run going, for screenshots
#include "main_on_sim.h"

#include "codec/crc16.h"
#include "codec/line_format.h"
#include "rack/rack_run.h"
#include "serial/comm_control.h"
#include "app_setup.h"
#include "frm_rack.h"
#include "rack_runner.h"
#include "records_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

using namespace zpv::rack;

std::string stationsText(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(i);
    return s;
}

struct Windows : bench::MainOnSim {
    Windows(const std::vector<std::string> &simOptions, int rate) : MainOnSim(simOptions)
    {
        // The rate as the operator picks it in the baud list.
        w->Combo2->setCurrentIndex(w->Combo2->findText(QString::number(rate)));
        w->Combo2_Click();
        w->cmdRack->click();
        r = w->findChild<frmRack *>(QStringLiteral("frmRack"));
    }
    bool ok(int rate) const
    {
        return sim.ok() && r && w->MSComm1->Settings().startsWith(QString::number(rate) + QLatin1Char(','));
    }
    frmRack *r = nullptr;
};

// Runs the stations given until `rounds` rounds are done (or a bound);
// each round's time but the first, which waits for a late reply first.
std::vector<double> roundTimes(frmRack *r, const QString &stations, int rounds, int timeoutMs, int retries)
{
    r->txtRackStations->setText(stations);
    r->txtRackPeriod->setText(QStringLiteral("10"));
    r->txtRackTimeout->setText(timeoutMs ? QString::number(timeoutMs) : QString());
    r->txtRackRetries->setText(QString::number(retries));
    std::vector<double> times;
    QMetaObject::Connection c = QObject::connect(&r->runner(), &RackRunner::roundDone, [&] {
        if (r->runner().run().roundsDone() > 1)
            times.push_back(double(r->runner().run().lastRoundMs()));
    });
    QElapsedTimer clock;
    clock.start();
    r->cmdRackStart->click();
    while (r->running() && int(times.size()) < rounds && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(c);
    r->cmdRackStop->click();
    while (r->running() && clock.elapsed() < 130000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return times;
}

int benchRound()
{
    const std::string name = "30 rack round";
    constexpr int kStations = 32, kRate = 9600, kTurnaround = 2, kTimeout = 50, kRetries = 1;
    const zpv::LineFormat line = zpv::controllerFormat(kRate);
    const double request = zpv::lineTimeMs(kRequestBytes, line);
    const double reply = zpv::lineTimeMs(kReplyBytes, line);
    const std::string turnaround = std::to_string(kTurnaround);
    {
        Windows win({"--steady", "--pace", "--delay", turnaround, "--stations", stationsText(1, kStations)}, kRate);
        if (!win.ok(kRate))
            return bench::row(name, "simulator and windows", "not started", "-", "MISS"), 1;
        const std::vector<double> times = roundTimes(win.r, QStringLiteral("1-%1").arg(kStations), 10, 0, kRetries);
        const double round = bench::percentile(times, 50);
        const double sum = kStations * (request + reply + kTurnaround);
        // What a pty carries of it: no line time for the request, the paced
        // reply's last byte 30 character times after its first; the frame gap
        // the line needs between frames on top.
        const double pty = kStations * (zpv::frameGapMs(line) + kTurnaround + 30 * 10000.0 / kRate);
        bench::row(name, "rounds timed (32 stations at 9600, back to back)", std::to_string(times.size()), "10",
                   bench::verdict(times.size() == 10));
        bench::row(name, "a round of 32 (median)", bench::fmt("%.1f ms", round),
                   bench::fmt("<= %.1f ms", 1.05 * sum) + " (32 x (8.33 + 32.29 + " + turnaround + " ms) = "
                       + bench::fmt("%.1f ms + 5 %%)", sum),
                   bench::verdict(round <= 1.05 * sum));
        bench::row(name, "  against the sum", bench::fmt("%.3f", round / sum), "-", "info");
        bench::row(name, "  against what the pty carries (32 x (4 gap + 2 + 31.25 ms))",
                   bench::fmt("%.3f", round / pty) + bench::fmt(" of %.1f ms", pty), "-", "info");
    }
    // The last controller never answers.
    Windows win({"--steady", "--pace", "--delay", turnaround, "--stations", stationsText(1, kStations), "--die",
                 std::to_string(kStations) + ":0"},
                kRate);
    if (!win.ok(kRate))
        return bench::row(name, "simulator and windows", "not started", "-", "MISS"), 1;
    const std::vector<double> withDead = roundTimes(win.r, QStringLiteral("1-%1").arg(kStations), 6, kTimeout, kRetries);
    const Station &dead = win.r->runner().run().stations().back();
    const bool allDead = dead.good == 0 && dead.byState[int(State::NoReply)].count == dead.reads;
    const std::vector<double> without = roundTimes(win.r, QStringLiteral("1-%1").arg(kStations - 1), 6, kTimeout,
                                                   kRetries);
    const double added = bench::percentile(withDead, 50) - bench::percentile(without, 50);
    // Each try's wait: its request's line time, whole ms up, then the time-out.
    const double waits = (1 + kRetries) * (std::ceil(request) + kTimeout);
    bench::row(name, "rounds timed with station 32 dead / without it", std::to_string(withDead.size()) + " / "
               + std::to_string(without.size()), "6 / 6",
               bench::verdict(allDead && withDead.size() == 6 && without.size() == 6));
    bench::row(name, "a dead station adds (time-out 50 ms, 1 retry)", bench::fmt("%.1f ms", added),
               bench::fmt("%.1f", 0.95 * waits) + bench::fmt(" to %.1f ms", 1.05 * waits)
                   + bench::fmt(" (2 x (9 + 50) ms = %.0f ms, 5 %%)", waits),
               bench::verdict(added <= 1.05 * waits && added >= 0.95 * waits));
    bench::row(name, "  against time-out x (1 + retries) = 100 ms", bench::fmt("%.3f", added / ((1 + kRetries) * kTimeout)),
               "-", "info");
    return 0;
}

int benchBig(int seconds)
{
    const std::string name = "31 rack of 247";
    constexpr int kStations = 247, kRate = 38400;
    Windows win({"--steady", "--pace", "--baud", std::to_string(kRate), "--stations", stationsText(1, kStations)}, kRate);
    if (!win.ok(kRate))
        return bench::row(name, "simulator and windows", "not started", "-", "MISS"), 1;
    // The records grow by design up to their caps; what the run itself adds is measured.
    win.w->recorder->setAttached(false);
    frmRack *r = win.r;
    r->txtRackStations->setText(QStringLiteral("1-247"));
    r->txtRackPeriod->setText(QStringLiteral("1000"));
    r->txtRackTimeout->clear();
    r->txtRackRetries->setText(QStringLiteral("1"));
    std::vector<double> rounds;
    long rssAfterFirst = -1, rssAtTenth = -1;
    QElapsedTimer clock;
    QObject::connect(&r->runner(), &RackRunner::roundDone, [&] {
        rounds.push_back(double(r->runner().run().lastRoundMs()));
        if (rounds.size() == 1)
            rssAfterFirst = bench::vmRssKb();
        if (rssAtTenth < 0 && clock.elapsed() >= seconds * 100)
            rssAtTenth = bench::vmRssKb();
    });
    bench::StallWatch stalls;
    clock.start();
    r->cmdRackStart->click();
    while (r->running() && clock.elapsed() < qint64(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const long rssEnd = bench::vmRssKb();
    const bool ran = r->running();
    r->cmdRackStop->click();
    while (r->running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    int bad = 0, reads = 0;
    std::array<int, kStateCount> byKind{};
    for (const Station &st : r->runner().run().stations()) {
        bad += st.reads - st.good;
        reads += st.reads;
        for (State s : {State::NoReply, State::BadReply, State::CrcError})
            byKind[std::size_t(s)] += st.byState[int(s)].count;
    }
    const std::string kinds = " (no reply " + std::to_string(byKind[std::size_t(State::NoReply)]) + ", bad "
                            + std::to_string(byKind[std::size_t(State::BadReply)]) + ", CRC "
                            + std::to_string(byKind[std::size_t(State::CrcError)]) + ")";
    bench::row(name, bench::fmt("rounds in %.0f s; reads; failed reads", double(seconds)),
               std::to_string(rounds.size()) + "; " + std::to_string(reads) + "; " + std::to_string(bad)
                   + (bad ? kinds : std::string()),
               "-; -; 0", bench::verdict(ran && bad == 0 && !rounds.empty()));
    bench::row(name, "a round of 247 at 38400 (median)", bench::fmt("%.0f ms", bench::percentile(rounds, 50)), "-", "info");
    bench::row(name, "longest stall of the event loop", bench::fmt("%.1f ms", stalls.worstMs()), "< 50 ms",
               bench::verdict(stalls.worstMs() < 50));
    bench::row(name, "RSS after the first round, at a tenth, at the end",
               std::to_string(rssAfterFirst) + " / " + std::to_string(rssAtTenth) + " / " + std::to_string(rssEnd) + " kB",
               "-", "info");
    bench::row(name, "RSS growth from a tenth of the run to its end", std::to_string(rssEnd - rssAtTenth) + " KiB",
               "-", "info");
    return 0;
}

// A good reply of the thirteen registers from `station`.
std::vector<std::uint8_t> goodReply(int station, int tenthsUp)
{
    std::vector<std::uint8_t> r = {std::uint8_t(station), 3, 2 * kRows};
    for (int k = 0; k < kRows; ++k) {
        const int v = k == 0 ? 2534 + tenthsUp : k == 1 ? 6000 : 0;
        r.push_back(std::uint8_t(v >> 8));
        r.push_back(std::uint8_t(v & 0xFF));
    }
    const std::uint16_t crc = zpv::crc16Modbus(r.data(), r.size());
    r.push_back(std::uint8_t(crc & 0xFF));
    r.push_back(std::uint8_t(crc >> 8));
    return r;
}

int benchHours(int hours)
{
    const std::string name = "31 rack of 247";
    constexpr int kStations = 247;
    constexpr TimeMs kRoundMs = 2600; // 247 stations at 38400, as the window runs them
    Plan plan;
    for (int s = 1; s <= kStations; ++s)
        plan.stations.push_back(s);
    plan.rate = 38400;
    plan.periodMs = 1000;
    plan.limits[0] = {Limit::Median, -0.5, 0.5};
    RackRun run(plan);
    std::vector<std::vector<std::uint8_t>> replies;
    for (int s = 1; s <= kStations; ++s)
        replies.push_back(goodReply(s, s % 7));
    TimeMs now = 1767225600000;
    std::vector<long> rss{bench::vmRssKb()};
    const long roundsPerHour = 3600000 / kRoundMs;
    for (int h = 0; h < hours; ++h) {
        for (long i = 0; i < roundsPerHour; ++i) {
            run.startRound(now);
            for (int s = 0; s < kStations; ++s) {
                now += kRoundMs / kStations;
                run.answer(replies[std::size_t(s)].data(), replies[std::size_t(s)].size(), 8.1, now);
            }
        }
        rss.push_back(bench::vmRssKb());
    }
    std::string hourly;
    for (std::size_t i = 0; i < rss.size(); ++i)
        hourly += (i ? " / " : "") + std::to_string(rss[i]);
    bench::row(name, "rack core, faked clock: RSS at the start and after each hour", hourly + " kB", "-", "info");
    const long growth = rss.back() - rss[1];
    bench::row(name, bench::fmt("  its growth after the first hour (to hour %.0f)", double(hours)), std::to_string(growth) + " KiB",
               "0 KiB", bench::verdict(hours >= 2 && growth <= 0));
    return 0;
}

// A run of 32 stations, 12 of them drifting and one dead, its report saved
// at `path` (PDF, and CSV beside it): the pages to look at.
int report(const QString &path)
{
    std::vector<std::string> options{"--steady", "--pace", "--stations", stationsText(1, 32), "--die", "32:2"};
    for (int s = 3; s <= 25; s += 2)
        options.insert(options.end(), {"--drift", std::to_string(s) + ":" + std::to_string(s % 4 == 1 ? -7 : 9)});
    Windows win(options, 9600);
    if (!win.ok(9600))
        return 1;
    win.r->cboRackLimit[0]->setCurrentIndex(2);
    win.r->tblRackLimits->item(0, frmRack::LimLow)->setText(QStringLiteral("-0.5"));
    win.r->tblRackLimits->item(0, frmRack::LimHigh)->setText(QStringLiteral("0.5"));
    roundTimes(win.r, QStringLiteral("1-32"), 12, 0, 1);
    return win.r->saveReport(path) ? 0 : 1;
}

int show(const std::vector<std::string> &simOptions)
{
    auto win = std::make_unique<Windows>(simOptions, 9600);
    if (!win->ok(9600))
        return 1;
    win->closer.stop();
    win->w->move(0, 0);
    win->r->move(win->w->frameGeometry().right() - 540, 40);
    win->r->txtRackStations->setText(QStringLiteral("1,7,42"));
    win->r->txtRackPeriod->setText(QStringLiteral("100"));
    win->r->cboRackLimit[0]->setCurrentIndex(1);
    win->r->tblRackLimits->item(0, frmRack::LimLow)->setText(QStringLiteral("24"));
    win->r->tblRackLimits->item(0, frmRack::LimHigh)->setText(QStringLiteral("26"));
    QTimer::singleShot(300, win->r->cmdRackStart, &QPushButton::click);
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The window's settings go to a folder of the bench's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    setUpApplication();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "round")
        return benchRound();
    if (mode == "big")
        return benchBig(argc > 2 ? std::max(10, std::atoi(argv[2])) : 600);
    if (mode == "hours")
        return benchHours(argc > 2 ? std::max(2, std::atoi(argv[2])) : 3);
    if (mode == "report" && argc > 2)
        return report(QString::fromLocal8Bit(argv[2]));
    if (mode == "show")
        return show(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "usage: bench_rack round | big [SECONDS] | hours [N] | report PATH | show [SIM OPTIONS...]\n");
    return 2;
}
