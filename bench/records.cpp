// The records window's costs, and a harness that shows it for screenshots.
//   bench_records closed [SECONDS]  polling at 50 ms with the recorder attached
//                                   and detached, in turns, window closed
//   bench_records open [SECONDS]    an hour of history, then polling at 50 ms
//                                   with the window open and following
//   bench_records save [full]       100,000 log rows and 24 h of readings (at 1 s;
//                                   full: also at 50 ms) saved
//   bench_records flood             the log at its cap: noise in 1 KiB blocks
//                                   against polling rows, each in a fresh log
//   bench_records show TAB [SIM OPTIONS...]  polls the simulator at 200 ms with
//                                   the records window on tab TAB (0..2); before
//                                   the simulator's options, --period MS polls at
//                                   MS, --4800-after S switches to 4800 baud after
//                                   S seconds, --bad-crc-after S moves the line to
//                                   a second simulator giving bad CRCs on COM2,
//                                   --station-after S N asks station N after S seconds
#include "bench_support.h"

#include "tests/support/row_registers.h"
#include "serial/comm_control.h"
#include "app_setup.h"
#include "background_save.h"
#include "frm_main.h"
#include "frm_records.h"
#include "records_recorder.h"
#include "trend_chart.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <map>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPeriodMs = 50;

// A 13-register request and a reply from the steady simulator.
const QByteArray kRequest = QByteArray::fromHex("01030000000D840F");
const QByteArray kReply = QByteArray::fromHex("01031A09E6177000000BB807D000640000"
                                              "1B580FA000C80000000125801831");

// Faked clock for laying down history: each call returns the set time.
zpv::rec::TimeUs g_fakeNow = 0;
zpv::rec::TimeUs fakeClock() { return g_fakeNow; }

// The registers of the texts the boxes show, as a read that wrote them would report them.
std::array<std::uint16_t, 13> shownRegisters(const frmMain &w)
{
    std::array<std::uint16_t, 13> registers{};
    for (std::size_t k = 0; k < registers.size(); ++k)
        registers[k] = registerFor(int(k), w.txtValue[k]->text());
    return registers;
}

// Tells the records of a read that wrote all thirteen rows with these
// registers, from station 1 on the window's line; gathered only for a
// listener, as the session does.
void reportRows(frmMain &w, const std::array<std::uint16_t, 13> &registers)
{
    if (!w.feed->rowsWatched())
        return;
    RowsShown shown;
    shown.mask = 0x1FFF;
    shown.registers = registers;
    shown.station = 1;
    shown.port = w.MSComm1->CommPort();
    shown.baud = w.MSComm1->baudRate();
    emit w.feed->rowsShown(shown);
}

// One poll's worth of records, as the window's signals carry them: the
// request, the reply, the thirteen rows set and shown. Rows drift like the
// simulator's climate so that no two rows share their texts.
void layDownCycle(frmMain &w, double seconds)
{
    emit w.MSComm1->bytesSent(kRequest);
    emit w.MSComm1->bytesArrived(kReply);
    emit w.MSComm1->blockTaken(kReply);
    const double t = 25 + 1.5 * std::sin(seconds / 38.2) + 0.2 * std::sin(seconds / 5.9);
    const double h = 60 + 4 * std::sin(seconds / 66.8 + 1) + 0.3 * std::sin(seconds / 8.4);
    w.txtValue[0]->setText(QString::number(t, 'f', 2));
    w.txtValue[1]->setText(QString::number(h, 'f', 2));
    w.txtValue[2]->setText(t > 25.5 ? QStringLiteral("1") : QStringLiteral("0"));
    reportRows(w, shownRegisters(w));
}

// `hours` of polls at periodMs ending `endsAgoHours` before now.
void layDownHistory(frmMain &w, double hours, int periodMs, double endsAgoHours = 0)
{
    const zpv::rec::TimeUs end = zpv::rec::nowUs() - zpv::rec::TimeUs(endsAgoHours * 3600e6);
    const long cycles = long(hours * 3600 * 1000 / periodMs);
    w.recorder->setClock(&fakeClock);
    for (long i = 0; i < cycles; ++i) {
        g_fakeNow = end - (cycles - i) * zpv::rec::TimeUs(periodMs) * 1000;
        layDownCycle(w, double(g_fakeNow) / 1e6);
    }
    w.recorder->setClock(nullptr);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool openOnSim(frmMain &w)
{
    showCentred(w);
    return w.MSComm1->PortOpen();
}

// ---- window closed: recorder attached vs detached, same run -----------------

int closedBench(int seconds)
{
    const std::string b = "9 records, window closed";
    bench::Sim sim({"--steady"});
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_records: the simulator did not start\n");
        return 1;
    }
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    frmMain w;
    if (!openOnSim(w)) {
        std::fprintf(stderr, "bench_records: COM1 did not open on the simulator: %s\n",
                     qPrintable(w.MSComm1->lastError()));
        return 1;
    }
    // The recorder's own work per poll, as the signals bring it: request,
    // reply chunk, block taken, thirteen rows shown; attached minus detached.
    const auto perPoll = [&](bool attached) {
        w.recorder->setAttached(attached);
        const int n = 20000;
        const auto registers = shownRegisters(w);
        const std::int64_t c0 = bench::cpuNs();
        for (int i = 0; i < n; ++i) {
            emit w.MSComm1->bytesSent(kRequest);
            emit w.MSComm1->bytesArrived(kReply);
            emit w.MSComm1->blockTaken(kReply);
            reportRows(w, registers);
        }
        return double(bench::cpuNs() - c0) / n / 1000;
    };
    perPoll(true); // warm
    const double usWith = perPoll(true), usBefore = perPoll(false);
    w.recorder->setAttached(true);
    const double usRecorder = usWith - usBefore;
    bench::row(b, "recorder's CPU per poll (20,000 polls)", bench::fmt("%.2f us", usRecorder) +
               bench::fmt(" = %.4f %% of one core at 50 ms", usRecorder / (kPeriodMs * 1000.0) * 100), "-", "info");

    w.txtTimerSet->setText(QString::number(kPeriodMs));
    w.cmdOneM_Click();
    spin(1000);

    // Turns of equal length, alternating, so drift in load falls on both.
    const int turns = 10;
    const int turnMs = std::max(2000, seconds * 1000 / turns);
    double cpuWith = 0, cpuBefore = 0, wallWith = 0, wallBefore = 0;
    std::vector<double> with, before;
    for (int i = 0; i < turns; ++i) {
        const bool recording = i % 2 == 1;
        w.recorder->setAttached(recording);
        const std::uint64_t gen0 = w.recorder->generation();
        const std::int64_t c0 = bench::cpuNs(), t0 = bench::nowNs();
        spin(turnMs);
        const double cpu = double(bench::cpuNs() - c0), wall = double(bench::nowNs() - t0);
        if (recording && w.recorder->generation() == gen0) {
            std::fprintf(stderr, "bench_records: the recorder recorded nothing\n");
            return 1;
        }
        (recording ? cpuWith : cpuBefore) += cpu;
        (recording ? wallWith : wallBefore) += wall;
        (recording ? with : before).push_back(cpu / wall * 100);
    }
    w.cmdStopOnce_Click();
    const double pctWith = cpuWith / wallWith * 100, pctBefore = cpuBefore / wallBefore * 100;
    const auto spread = [](const std::vector<double> &v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    const double noise = std::max(spread(with), spread(before));
    bench::row(b, "CPU, recorder detached (as before)", bench::fmt("%.2f %% of one core", pctBefore), "-", "info");
    bench::row(b, "CPU, recorder attached", bench::fmt("%.2f %% of one core", pctWith), "-", "info");
    // The recorder may cost at most a twentieth of the 10 % the open window is
    // allowed: 0.5 points of one core, 250 us of every 50 ms poll.
    bench::row(b, "difference (spread of the turns)",
               bench::fmt("%+.2f", pctWith - pctBefore) + bench::fmt(" (%.2f) points", noise), "< 0.5 points",
               bench::verdict(pctWith - pctBefore < 0.5));
    bench::row(b, "records held after the run (with the polls above)",
               std::to_string(w.recorder->log().size()) + " log rows, " +
                   std::to_string(w.recorder->readings().size()) + " readings",
               "-", "info");
    return 0;
}

// ---- window open with an hour of history ----------------------------------

int openBench(int seconds)
{
    const std::string b = "10 records, window open";
    bench::Sim sim({"--steady"});
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_records: the simulator did not start\n");
        return 1;
    }
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    frmMain w;
    if (!openOnSim(w)) {
        std::fprintf(stderr, "bench_records: COM1 did not open on the simulator: %s\n",
                     qPrintable(w.MSComm1->lastError()));
        return 1;
    }
    // 27 hours at 50 ms, oldest first: the log reaches its cap of 100,000
    // rows in the first hour, the readings and the chart theirs of 1,800,000
    // (25 hours) in the 26th, so the 27th hour adds rows past every cap.
    const long rss0 = bench::vmRssKb();
    layDownHistory(w, 1.0, kPeriodMs, 26.0);
    const long rssHour = bench::vmRssKb();
    layDownHistory(w, 1.0, kPeriodMs, 25.0);
    const long rss1 = bench::vmRssKb();
    layDownHistory(w, 24.0, kPeriodMs, 1.0);
    const long rssFull = bench::vmRssKb();
    const bool full = w.recorder->readings().size() == zpv::rec::ReadingsRecord::kDefaultCap &&
                      w.recorder->log().size() == zpv::rec::TrafficLog::kDefaultCap;
    layDownHistory(w, 1.0, kPeriodMs);
    const long rssPast = bench::vmRssKb();
    bench::row(b, "RSS growth at 50 ms: first hour / second hour",
               std::to_string(rssHour - rss0) + " / " + std::to_string(rss1 - rssHour) + " KiB", "-", "info");
    // A reading's cost: the resident slope from the second hour to the cap,
    // while the log, at its cap since the first hour, holds still. The least
    // a reading can be: thirteen 16-bit registers, an 8-byte time, a verdict
    // and a station byte.
    constexpr double kMinimalReading = 13 * 2 + 8 + 1 + 1;
    const double readingsAdded = double(zpv::rec::ReadingsRecord::kDefaultCap) - 2 * 3600 * 1000 / kPeriodMs;
    const double perReading = double(rssFull - rss1) * 1024 / readingsAdded;
    bench::row(b, "memory per reading at 50 ms (RSS slope, 2 h to the cap) / the minimal 36 B",
               bench::fmt("%.2f", perReading / kMinimalReading) + bench::fmt(" (%.1f B)", perReading), "<= 1.5",
               bench::verdict(full && perReading / kMinimalReading <= 1.5));
    const double capsMb = double(rssFull - rss0) * 1024 / 1e6;
    const double minimalMb = double(zpv::rec::ReadingsRecord::kDefaultCap) * kMinimalReading / 1e6;
    bench::row(b, "RSS the records reach at their caps (26 h at 50 ms) / 1.8 M minimal readings",
               bench::fmt("%.0f MB", capsMb) + bench::fmt(" / %.0f MB", minimalMb) +
                   bench::fmt(" = %.2f", capsMb / minimalMb) + (full ? "" : " (caps not reached)"),
               "-", "info");
    // Bounded: an hour past the caps drops as many rows as it adds. 1 MB
    // leaves room for the allocator, not for the 72,000 rows an hour brings
    // (some 8 MB, the second hour above).
    bench::row(b, "RSS growth in an hour past the caps", std::to_string(rssPast - rssFull) + " KiB",
               "< 1 MB (976 KiB)", bench::verdict(full && (rssPast - rssFull) * 1024 < 1000000));

    // The same process polling with the records window still closed.
    w.txtTimerSet->setText(QString::number(kPeriodMs));
    w.cmdOneM_Click();
    spin(1000);
    const std::int64_t cc0 = bench::cpuNs(), ct0 = bench::nowNs();
    spin(seconds * 500);
    const double closedPct = double(bench::cpuNs() - cc0) / double(bench::nowNs() - ct0) * 100;
    w.cmdStopOnce_Click();
    bench::row(b, "whole-process CPU, records window closed", bench::fmt("%.2f %% of one core", closedPct), "-",
               "info");

    w.cmdRecords_Click();
    frmRecords *r = w.records;
    r->cboSpan->setCurrentIndex(2); // the last hour
    spin(1000);
    w.txtTimerSet->setText(QString::number(kPeriodMs));
    w.cmdOneM_Click();
    spin(1000);
    int replots = 0;
    QObject::connect(r->plotTrend, &QCustomPlot::afterReplot, r, [&] { ++replots; });
    // Past the cap the record holds as many rows as ever: count those added.
    const auto added = [&] { return long(w.recorder->readings().size() + w.recorder->readings().dropped()); };
    const long held = added();
    const std::int64_t c0 = bench::cpuNs(), t0 = bench::nowNs();
    spin(seconds * 1000);
    const double pct = double(bench::cpuNs() - c0) / double(bench::nowNs() - t0) * 100;
    const long polls = added() - held;
    // The other tabs, for the record: the log (100,000 rows held) and the readings.
    double tabPct[2] = {0, 0};
    for (int tab = 1; tab <= 2; ++tab) {
        r->tabRecords->setCurrentIndex(tab);
        spin(500);
        const std::int64_t tc0 = bench::cpuNs(), tt0 = bench::nowNs();
        spin(seconds * 1000 / 3);
        tabPct[tab - 1] = double(bench::cpuNs() - tc0) / double(bench::nowNs() - tt0) * 100;
    }
    w.cmdStopOnce_Click();
    bench::row(b, "whole-process CPU, on the log tab / on the readings tab",
               bench::fmt("%.2f", tabPct[0]) + bench::fmt(" / %.2f %% of one core", tabPct[1]), "-", "info");
    // Drawing costs what a user meets only on a real display.
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    bench::row(b, "platform", QGuiApplication::platformName().toStdString(), "-", "info");
    // A pixel column of the hour stands for some seconds: a redraw a column
    // shows every change there is to see.
    const int redrawMs = r->plotTrend->redrawIntervalMs(w.recorder->readings());
    bench::row(b, "polls during the run / chart redraws",
               std::to_string(polls) + " / " + std::to_string(replots) + " in " + std::to_string(seconds) + " s" +
                   bench::fmt(" (a column: %.1f s)", redrawMs / 1000.0),
               ">= 90 % of the polls due, a redraw a column at least",
               bench::verdict(polls * kPeriodMs >= seconds * 900 && (replots + 1) * redrawMs >= seconds * 900));
    bench::row(b, "points drawn for the hour (3 graphs)", std::to_string(r->plotTrend->pointsShown()), "-", "info");
    bench::row(b, "whole-process CPU, following the last hour",
               bench::fmt("%.2f %% of one core", pct) + (onX ? "" : " (not on X)"), "<= 10 % on X",
               bench::verdict(onX && pct <= 10));
    // What one redraw of the hour costs: the points taken from the record,
    // then the painting (the queued replot and the repaint), with the lines
    // drawn in strips and, in alternate turns, each as one polyline.
    {
        r->tabRecords->setCurrentIndex(0);
        QCoreApplication::processEvents();
        std::vector<double> data, paint[2];
        for (int i = 0; i < 20; ++i) {
            const bool strips = i % 2 == 0;
            r->plotTrend->setLinesInStrips(strips);
            const std::int64_t c0 = bench::cpuNs();
            r->plotTrend->refresh(w.recorder->readings());
            const std::int64_t c1 = bench::cpuNs();
            QCoreApplication::processEvents();
            data.push_back(double(c1 - c0) / 1e6);
            paint[strips].push_back(double(bench::cpuNs() - c1) / 1e6);
        }
        const auto spread = [](const std::vector<double> &v) {
            return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
        };
        bench::row(b, "one redraw of the hour: points from the record / painting (CPU, medians of 20 / 10)",
                   bench::fmt("%.2f", bench::percentile(data, 50)) +
                       bench::fmt(" / %.2f ms", bench::percentile(paint[1], 50)) +
                       bench::fmt(" (lines each as one polyline: %.2f ms;", bench::percentile(paint[0], 50)) +
                       bench::fmt(" spreads %.2f", spread(paint[1])) + bench::fmt(" / %.2f ms)", spread(paint[0])),
                   "-", "info");
        // The same data drawn both ways: the window's pixels.
        const auto grabbed = [&](bool strips) {
            r->plotTrend->setLinesInStrips(strips);
            r->plotTrend->replot(QCustomPlot::rpImmediateRefresh);
            return r->grab().toImage();
        };
        const QImage whole = grabbed(false), strips = grabbed(true);
        bench::row(b, "the window drawn with the lines in strips / each as one polyline",
                   whole == strips ? "the same pixels" : "pixels differ", "the same pixels",
                   bench::verdict(!whole.isNull() && whole == strips));
    }
    // Open on the chart against closed, in turns of equal length, so that a
    // change of load falls on both.
    r->tabRecords->setCurrentIndex(0);
    w.txtTimerSet->setText(QString::number(kPeriodMs));
    w.cmdOneM_Click();
    std::vector<double> openTurns, closedTurns;
    const int turnMs = std::max(3000, seconds * 1000 / 4);
    // A turn sees one or two of the chart's redraws (one a pixel column's
    // time), so five turns a side, for a median that a turn's luck moves less.
    constexpr int kTurnsEach = 5;
    // What the records window repaints, and its timers, while open: paint
    // events per widget of the records window over the open turns.
    struct Counter : QObject {
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (on && o->isWidgetType() && static_cast<QWidget *>(o)->window() == window &&
                (e->type() == QEvent::Paint || e->type() == QEvent::Timer))
                ++counts[(e->type() == QEvent::Timer ? "timer " : "") +
                         (o->objectName().isEmpty() ? std::string(o->metaObject()->className()) : o->objectName().toStdString())];
            else if (on && e->type() == QEvent::Timer && o->parent() == window)
                ++counts["timer " + o->objectName().toStdString()];
            return false;
        }
        QWidget *window = nullptr;
        bool on = false;
        std::map<std::string, long> counts;
    } counter;
    counter.window = r;
    qApp->installEventFilter(&counter);
    for (int i = 0; i < 2 * kTurnsEach; ++i) {
        const bool open = i % 2 == 1;
        if (open)
            w.cmdRecords_Click();
        else
            r->close();
        spin(1000);
        const std::int64_t tc0 = bench::cpuNs(), tt0 = bench::nowNs();
        counter.on = open;
        spin(turnMs);
        counter.on = false;
        if (qEnvironmentVariableIsSet("ZPV_BENCH_TURNS")) // CLOCK_MONOTONIC, to split a profile
            std::fprintf(stderr, "turn %s %.6f %.6f\n", open ? "open" : "closed", double(tt0) / 1e9,
                         double(bench::nowNs()) / 1e9);
        (open ? openTurns : closedTurns).push_back(double(bench::cpuNs() - tc0) / double(bench::nowNs() - tt0) * 100);
    }
    w.cmdStopOnce_Click();
    std::string repaints;
    for (const auto &[name, n] : counter.counts)
        repaints += (repaints.empty() ? "" : ", ") + name + bench::fmt(" %.1f", double(n) / (kTurnsEach * turnMs / 1000.0));
    bench::row(b, "records window open on the chart: paints and timer events a second, by widget", repaints, "-", "info");
    const double openMedian = bench::percentile(openTurns, 50), closedMedian = bench::percentile(closedTurns, 50);
    bench::row(b, "CPU polling at 50 ms, records window open on the chart / closed (medians of 5 turns each)",
               bench::fmt("%.2f", openMedian / closedMedian) + bench::fmt(" (%.2f", openMedian) +
                   bench::fmt(" / %.2f %% of one core)", closedMedian) + (onX ? "" : " (not on X)"),
               "<= 1.10 on X", bench::verdict(onX && openMedian <= 1.10 * closedMedian));
    const long rss2 = bench::vmRssKb();
    bench::row(b, "RSS: before history / with 2 h / after the open run",
               std::to_string(rss0) + " / " + std::to_string(rss1) + " / " + std::to_string(rss2) + " KiB", "-",
               "info");
    return 0;
}

// ---- saving -----------------------------------------------------------------

// Saves through the window and times it; the UI's longest stall is the
// longest gap between ticks of a 5 ms timer while the save runs.
struct SaveFigures {
    double ms = 0, stallMs = 0;
    bool ok = false;
};

SaveFigures timeSave(frmRecords &r, const std::function<void()> &save)
{
    SaveFigures f;
    QEventLoop loop;
    std::int64_t last = bench::nowNs(), worst = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::int64_t now = bench::nowNs();
        worst = std::max(worst, now - last);
        last = now;
    });
    const auto c = QObject::connect(r.saver(), &BackgroundSave::finished, &loop,
                                    [&](const QString &, bool ok, const QString &) {
                                        f.ok = ok;
                                        loop.quit();
                                    });
    ticker.start(5);
    spin(50);
    const std::int64_t t0 = bench::nowNs();
    last = t0;
    worst = 0;
    QTimer::singleShot(0, [&] { save(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    f.ms = double(bench::nowNs() - t0) / 1e6;
    const std::int64_t now = bench::nowNs();
    f.stallMs = double(std::max(worst, now - last)) / 1e6;
    QObject::disconnect(c);
    return f;
}

// The resident peak (VmHWM) starts again from the present size.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// dd writing as many bytes to path, with fsync, as a separate process: the
// limit a save is held against, on the same disk.
double ddFsyncMs(const QString &path, qint64 bytes)
{
    QProcess dd;
    const std::int64_t t0 = bench::nowNs();
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + path, QStringLiteral("bs=1M"),
                                    QStringLiteral("count=%1").arg(bytes), QStringLiteral("iflag=count_bytes"),
                                    QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
    if (!dd.waitForFinished(300000) || dd.exitStatus() != QProcess::NormalExit || dd.exitCode() != 0)
        return -1;
    const double ms = double(bench::nowNs() - t0) / 1e6;
    QFile::remove(path);
    return ms;
}

// A save against dd of the same bytes, in turns (save, dd, save, dd...), so
// that a change of load falls on both: the medians' ratio, and the most the
// save added to the resident peak over the size just before it.
void saveAgainstDd(const std::string &b, const std::string &what, frmRecords &r, const std::function<void()> &save,
                   const QString &path, int turns)
{
    std::vector<double> saves, dds, stalls;
    double peakMb = 0;
    bool ok = true, peakRead = true;
    for (int i = 0; i < turns; ++i) {
        const long before = bench::vmRssKb();
        peakRead = resetPeak() && peakRead;
        const SaveFigures f = timeSave(r, save);
        peakMb = std::max(peakMb, double(bench::vmPeakRssKb() - before) * 1024 / 1e6);
        ok = ok && f.ok;
        saves.push_back(f.ms);
        stalls.push_back(f.stallMs);
        dds.push_back(ddFsyncMs(path + QStringLiteral(".dd"), QFileInfo(path).size()));
        ok = ok && dds.back() > 0;
    }
    const double saveMs = bench::percentile(saves, 50), dd = bench::percentile(dds, 50);
    const double ratio = saveMs / dd;
    bench::row(b, what + ": save / dd with fsync, same bytes (medians of " + std::to_string(turns) + ")",
               bench::fmt("%.2f", ratio) + bench::fmt(" (%.0f", saveMs) + bench::fmt(" / %.0f ms", dd) +
                   bench::fmt(", %.1f MB)", double(QFileInfo(path).size()) / 1e6),
               "<= 3.0", bench::verdict(ok && ratio <= 3.0));
    bench::row(b, what + ": peak added over the size before the save",
               peakRead ? bench::fmt("+%.1f MB", peakMb) : std::string("not read (no clear_refs)"), "<= 150 MB",
               bench::verdict(ok && peakRead && peakMb <= 150));
    bench::row(b, what + ": longest UI stall", bench::fmt("%.1f ms", *std::max_element(stalls.begin(), stalls.end())),
               "< 100 ms", bench::verdict(ok && *std::max_element(stalls.begin(), stalls.end()) < 100));
}

int saveBench(bool full)
{
    const std::string b = "11 records, saving";
    qputenv("ZPV4120_COM1", "/nonexistent");
    frmMain w;
    showCentred(w);
    layDownHistory(w, 50000.0 * kPeriodMs / 3600 / 1000, kPeriodMs); // 100,000 log rows
    w.cmdRecords_Click();
    frmRecords &r = *w.records;
    // Beside the bench, on the disk it was built on (a temporary folder may be in memory).
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/save-XXXXXX"));
    const auto report = [&](const std::string &what, const SaveFigures &f, const QString &path) {
        const QFileInfo info(path);
        bench::row(b, what + ": time to file written", bench::fmt("%.0f ms", f.ms) +
                   bench::fmt(" (%.1f MB)", double(info.size()) / 1e6), "< 1000 ms", bench::verdict(f.ok && f.ms < 1000));
        bench::row(b, what + ": longest UI stall", bench::fmt("%.1f ms", f.stallMs), "< 100 ms",
                   bench::verdict(f.ok && f.stallMs < 100));
    };
    const QString logCsv = dir.filePath(QStringLiteral("log.csv"));
    bench::row(b, "log rows held", std::to_string(w.recorder->log().size()), "100000",
               bench::verdict(w.recorder->log().size() == 100000));
    report("100,000 log rows as CSV", timeSave(r, [&] { r.saveLogTo(logCsv); }), logCsv);
    const QString logTxt = dir.filePath(QStringLiteral("log.txt"));
    report("100,000 log rows as text", timeSave(r, [&] { r.saveLogTo(logTxt); }), logTxt);

    // 24 hours at 1 s: a fresh window, so the record holds exactly that.
    frmMain day;
    layDownHistory(day, 24, 1000);
    day.cmdRecords_Click();
    const QString dayCsv = dir.filePath(QStringLiteral("day.csv"));
    bench::row(b, "readings held (24 h at 1 s)", std::to_string(day.recorder->readings().size()), "-", "info");
    report("24 h of readings at 1 s", timeSave(*day.records, [&] { day.records->saveDataTo(dayCsv); }), dayCsv);
    if (!full)
        return 0;

    saveAgainstDd(b, "100,000 log rows as CSV", r, [&] { r.saveLogTo(logCsv); }, logCsv, 5);
    saveAgainstDd(b, "100,000 log rows as text", r, [&] { r.saveLogTo(logTxt); }, logTxt, 5);

    // The record at its cap: 25 hours at the shortest period, 50 ms, every
    // row filled as polling fills them.
    const long rssBefore = bench::vmRssKb();
    frmMain fast;
    layDownHistory(fast, 25, kPeriodMs);
    const long rssHeld = bench::vmRssKb();
    fast.cmdRecords_Click();
    const QString fastCsv = dir.filePath(QStringLiteral("fast.csv"));
    bench::row(b, "readings held (25 h at 50 ms) / their resident size",
               std::to_string(fast.recorder->readings().size()) +
                   bench::fmt(" / %.0f MB", double(rssHeld - rssBefore) * 1024 / 1e6),
               "-", "info");
    saveAgainstDd(b, "the full record (25 h at 50 ms)", *fast.records, [&] { fast.records->saveDataTo(fastCsv); },
                  fastCsv, 5);
    return 0;
}

// ---- screenshots ------------------------------------------------------------

int show(int tab, std::vector<std::string> args)
{
    int periodMs = 200, slowAfter = -1, badAfter = -1, stationAfter = -1, station = 0;
    while (args.size() >= 2 && (args[0] == "--period" || args[0] == "--4800-after" || args[0] == "--bad-crc-after"
                                || (args[0] == "--station-after" && args.size() >= 3))) {
        const int v = std::atoi(args[1].c_str());
        if (args[0] == "--station-after") {
            stationAfter = v;
            station = std::atoi(args[2].c_str());
            args.erase(args.begin());
        } else {
            (args[0] == "--period" ? periodMs : args[0] == "--4800-after" ? slowAfter : badAfter) = v;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    static bench::Sim sim(args);
    static bench::Sim bad({"--bad-crc"});
    if (!sim.ok() || !bad.ok()) {
        std::fprintf(stderr, "bench_records: the simulator did not start\n");
        return 1;
    }
    qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
    qputenv("ZPV4120_COM2", QByteArray::fromStdString(bad.path()));
    static frmMain w;
    showCentred(w);
    w.move(0, 0);
    w.txtTimerSet->setText(QString::number(periodMs));
    w.cmdOneM->click();
    w.cmdRecords->click();
    // The chart beside the main window; the log over it, wide enough for its notes.
    w.records->move(tab == 0 ? 300 : 10, 40);
    w.records->resize(tab == 0 ? 720 : 1000, 700);
    w.records->cboSpan->setCurrentIndex(0);
    w.records->tabRecords->setCurrentIndex(tab);
    if (slowAfter >= 0)
        QTimer::singleShot(slowAfter * 1000, &w, [] {
            const int i = w.Combo2->findText(QStringLiteral("4800"));
            w.Combo2->setCurrentIndex(i);
            emit w.Combo2->activated(i);
        });
    if (stationAfter >= 0)
        QTimer::singleShot(stationAfter * 1000, &w, [station] { w.txtStationID->setText(QString::number(station)); });
    // Between two ticks: the port is closed and opened again in one go.
    if (badAfter >= 0)
        QTimer::singleShot(badAfter * 1000, &w, [] {
            w.Command1_Click();
            w.Combo1->setCurrentIndex(1);
            w.Combo1_Click();
            w.cmdCom_Click();
        });
    return QApplication::exec();
}

// ---- the log under noise: bounded by bytes as well as rows -------------------

int floodBench()
{
    const std::string b = "20 records, log under noise";
    using zpv::rec::TrafficLog;
    struct Held {
        long rows = 0, rssKb = 0, bytes = 0;
    };
    // Each kind in a process of its own, so that neither reuses what the
    // other freed: what the log holds once far past its caps.
    const auto heldBy = [](const std::vector<std::uint8_t> &block, int blocks, bool withRequests,
                           std::size_t byteCap = TrafficLog::kDefaultByteCap) {
        int fds[2];
        Held h;
        if (::pipe(fds) != 0)
            return h;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            TrafficLog log(TrafficLog::kDefaultCap, byteCap);
            const long before = bench::vmRssKb();
            zpv::rec::TimeUs t = 0;
            const auto request = reinterpret_cast<const std::uint8_t *>(kRequest.constData());
            for (int i = 0; i < blocks; ++i) {
                t += 50'000;
                if (withRequests)
                    log.addSent(t, request, std::size_t(kRequest.size()));
                log.addReceived(t + 20'000, block.data(), block.size());
            }
            const Held mine{long(log.size()), bench::vmRssKb() - before, long(log.bytesHeld())};
            const ssize_t n = ::write(fds[1], &mine, sizeof mine);
            ::_exit(n == ssize_t(sizeof mine) ? 0 : 1);
        }
        ::close(fds[1]);
        if (child > 0) {
            if (::read(fds[0], &h, sizeof h) != ssize_t(sizeof h))
                h = Held{};
            ::waitpid(child, nullptr, 0);
        }
        ::close(fds[0]);
        return h;
    };
    const std::vector<std::uint8_t> reply(kReply.begin(), kReply.end());
    std::vector<std::uint8_t> noise(1024);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::uint8_t(i * 37 + 11);
    const Held poll = heldBy(reply, 150'000, true);
    const Held flood = heldBy(noise, 150'000, false);
    const Held rowsOnly = heldBy(noise, 150'000, false, SIZE_MAX);
    const auto mb = [](long kb) { return bench::fmt("%.1f MB", double(kb) * 1024 / 1e6); };
    bench::row(b, "polling rows held / RSS they take",
               std::to_string(poll.rows) + " / " + mb(poll.rssKb) + " (" + mb(poll.bytes / 1024) + " counted)", "-", "info");
    bench::row(b, "1 KiB noise blocks held / RSS they take",
               std::to_string(flood.rows) + " / " + mb(flood.rssKb) + " (" + mb(flood.bytes / 1024) + " counted)",
               "<= 30 MB (the 24 MiB byte cap)", bench::verdict(flood.rows > 0 && double(flood.rssKb) * 1024 <= 30e6));
    bench::row(b, "1 KiB noise blocks, rows capped only / RSS they take",
               std::to_string(rowsOnly.rows) + " / " + mb(rowsOnly.rssKb), "-", "info");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("closed"))
        return closedBench(argc > 2 ? std::max(6, std::atoi(argv[2])) : 60);
    if (mode == QLatin1String("open"))
        return openBench(argc > 2 ? std::max(5, std::atoi(argv[2])) : 30);
    if (mode == QLatin1String("save"))
        return saveBench(argc > 2 && QLatin1String(argv[2]) == QLatin1String("full"));
    if (mode == QLatin1String("flood"))
        return floodBench();
    if (mode == QLatin1String("show") && argc > 2)
        return show(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: bench_records closed [S] | open [S] | save [full] | flood | show TAB [SIM OPTIONS...]\n");
    return 2;
}
