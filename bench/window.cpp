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
#include "bench/bench_support.h"
#include "app_setup.h"
#include "tests/support/pty_pair.h"
#include "codec/reply_decoder.h"
#include "serial/comm_control.h"
#include "frm_main.h"
#include "records_recorder.h"
#include "text_display.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <array>
#include <map>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// The window's read request with its defaults: station 1, function 3, start 0, 13 registers.
const std::uint8_t kRequest[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x84, 0x0F};

// Request departures, taken where the bytes leave the process: this program
// wraps write(2), which QSerialPort calls, and stamps every request it sees.
std::atomic<bool> g_watchWrites{false};
std::vector<std::int64_t> g_requestTimes;
// When the process last read the start of a register reply: splits the reply
// bench's figure into the pty's delivery and the window's own work.
std::atomic<bool> g_watchReads{false};
std::int64_t g_replyReadAt = 0;

} // namespace

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    using WriteFn = ssize_t (*)(int, const void *, size_t);
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    // Only the GUI thread writes requests, so the vector needs no lock; it is
    // reserved up front so that the stamp never allocates.
    if (g_watchWrites.load(std::memory_order_relaxed) && count == sizeof kRequest
        && std::memcmp(buf, kRequest, sizeof kRequest) == 0 && g_requestTimes.size() < g_requestTimes.capacity())
        g_requestTimes.push_back(bench::nowNs());
    return real(fd, buf, count);
}

extern "C" ssize_t read(int fd, void *buf, size_t count)
{
    using ReadFn = ssize_t (*)(int, void *, size_t);
    static const ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    const ssize_t got = real(fd, buf, count);
    if (g_watchReads.load(std::memory_order_relaxed) && got >= 3 && std::memcmp(buf, "\x01\x03\x1a", 3) == 0)
        g_replyReadAt = bench::nowNs();
    return got;
}

namespace {

constexpr int kPeriodMs = 50;

// Counts paint events per widget while polling: which controls repaint in a
// cycle explains the CPU figure.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (on && event->type() == QEvent::Paint)
            ++counts[watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                      : watched->objectName()];
        return false;
    }
    bool on = false;
    std::map<QString, long> counts;
};

const std::array<std::string, 13> kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                                 "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

// The simulator's steady reply to kRequest.
const std::uint8_t kSteadyReply[31] = {0x01, 0x03, 0x1A, 0x09, 0xE6, 0x17, 0x70, 0x00, 0x00, 0x0B, 0xB8,
                                       0x07, 0xD0, 0x00, 0x64, 0x00, 0x00, 0x1B, 0x58, 0x13, 0x88, 0x00,
                                       0xC8, 0x00, 0x00, 0x00, 0x01, 0x25, 0x80, 0x27, 0x9A};

bool rowsAre(const frmMain &w, const std::array<std::string, 13> &rows)
{
    // Compared as they stand, without a conversion each: the check is the
    // bench's, not the tool's, and runs inside the CPU figure.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (w.txtValue[r]->text() != QLatin1String(rows[r].data(), qsizetype(rows[r].size())))
            return false;
    return true;
}

void clearRows(frmMain &w)
{
    for (QLineEdit *box : w.txtValue)
        box->setText(QString());
}

// A run that hangs (a modal box, a lost line) ends the program rather than
// the whole bench; timers still fire inside a modal box's loop.
void armDeadline(int seconds, const char *what)
{
    auto *t = new QTimer(qApp);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, [what] {
        std::fprintf(stderr, "bench_window: %s did not finish in time\n", what);
        std::fflush(stdout);
        std::_Exit(1);
    });
    t->start(seconds * 1000);
}

bool waitExposed(frmMain &w)
{
    const std::int64_t deadline = bench::nowNs() + 5000000000LL;
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && bench::nowNs() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

// ---- reply to screen -------------------------------------------------------

int replyBench()
{
    const std::string b = "2 reply to screen";
    constexpr int kReplies = 1000, kWarmup = 20;
    constexpr int kQuietMs = 5;
    PtyPair pty;
    if (!pty.ok())
        return 1;
    pty.mapPort(1);
    frmMain w;
    showCentred(w);
    if (!w.MSComm1->PortOpen() || !waitExposed(w)) {
        std::fprintf(stderr, "bench_window: the window did not open its port or show\n");
        return 1;
    }

    // A reply whose rows all differ from the empty boxes they land in, and
    // the rows an operator reads from it: bytes, CRC and texts written out
    // here, apart from the codec the window decodes them with.
    const std::vector<std::uint8_t> reply = {0x01, 0x03, 0x1A, 0x09, 0xE6, 0x17, 0x70, 0x00, 0x03, 0x0B, 0xB8,
                                             0x07, 0xD0, 0x00, 0x64, 0x00, 0x00, 0x1B, 0x58, 0x13, 0x88, 0x00,
                                             0xC8, 0x00, 0x0A, 0x00, 0x01, 0x25, 0x80, 0x8C, 0xA8};
    const std::array<std::string, 13> expected = {"25.34", "60.00", "3",    "30.00", "20.00", "1.00", "0.00",
                                                  "70.00", "50.00", "2.00", "0.10",  "1",     "9600"};

    std::vector<double> samples, delivery, window;
    int done = 0, wrong = 0, right = 0, badRequests = 0;
    std::int64_t t0 = 0;
    std::string request;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    int timeouts = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ++timeouts;
        loop.quit();
    });

    const auto startOne = [&] {
        clearRows(w);
        request.clear();
        t0 = 0;
        w.comDoOnce_Click();
        watchdog.start(1000);
    };
    QTimer replyTimer;
    replyTimer.setSingleShot(true);
    replyTimer.setTimerType(Qt::PreciseTimer);
    QSocketNotifier master(pty.master(), QSocketNotifier::Read);
    QObject::connect(&master, &QSocketNotifier::activated, [&] {
        char buf[64];
        ssize_t got;
        while ((got = ::read(pty.master(), buf, sizeof buf)) > 0)
            request.append(buf, std::size_t(got));
        if (request.size() < sizeof kRequest || t0 != 0)
            return;
        if (std::memcmp(request.data(), kRequest, sizeof kRequest) != 0)
            ++badRequests;
        t0 = -1; // answered once
        // On the wire the request and reply take over 40 ms at 9600 baud; the
        // window has long repainted by then. A short pause gives it that
        // quiet, so the figure is the reply's path, not the request's repaint.
        replyTimer.start(kQuietMs);
    });
    QObject::connect(&replyTimer, &QTimer::timeout, [&] {
        const ssize_t put = ::write(pty.master(), reply.data(), reply.size());
        t0 = bench::nowNs(); // the reply's last byte is in the pty now
        if (put != ssize_t(reply.size()))
            ++badRequests;
    });
    // Rows are set in order, so the last box changing means all thirteen have.
    QObject::connect(w.txtValue[12], &QLineEdit::textChanged, [&](const QString &text) {
        if (text.isEmpty() || t0 <= 0)
            return;
        const std::int64_t t1 = bench::nowNs();
        watchdog.stop();
        const bool rowsRight = rowsAre(w, expected);
        wrong += !rowsRight;
        if (done >= kWarmup) {
            right += rowsRight;
            samples.push_back(double(t1 - t0) / 1000.0);
            delivery.push_back(double(g_replyReadAt - t0) / 1000.0);
            window.push_back(double(t1 - g_replyReadAt) / 1000.0);
        }
        if (++done < kWarmup + kReplies)
            QTimer::singleShot(0, &w, startOne);
        else
            loop.quit();
    });
    g_watchReads = true;
    armDeadline(60, "the reply bench");
    QTimer::singleShot(0, &w, startOne);
    loop.exec();

    const bool complete = int(samples.size()) == kReplies && wrong == 0 && badRequests == 0 && timeouts == 0;
    bench::row(b, "replies shown right", std::to_string(right) + "/" + std::to_string(kReplies),
               "all", bench::verdict(complete));
    bench::row(b, "last reply byte -> 13 rows set, median", bench::fmt("%.1f us", bench::percentile(samples, 50)), "-",
               "info");
    const double p99 = bench::percentile(samples, 99);
    bench::row(b, "last reply byte -> 13 rows set, p99", bench::fmt("%.1f us", p99), "< 1000 us",
               bench::verdict(complete && p99 < 1000));
    bench::row(b, "  of which pty delivery (write -> read), median / p99",
               bench::fmt("%.1f", bench::percentile(delivery, 50)) + bench::fmt(" / %.1f us", bench::percentile(delivery, 99)),
               "-", "info");
    bench::row(b, "  of which the window (read -> rows), median / p99",
               bench::fmt("%.1f", bench::percentile(window, 50)) + bench::fmt(" / %.1f us", bench::percentile(window, 99)),
               "-", "info");
    return 0;
}

// ---- polling ---------------------------------------------------------------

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

// ---- a 64 KiB block shown ---------------------------------------------------

// The largest block the receive buffer hands over at once (its cap), as
// noise: about 192 KB of hex text in the received-data box. Each trial times
// the reply handler's display part, from the bytes to the box repainted:
// the hex text, showing it, and the paint; then the next request's emptying
// of the box, repainted. The same with setPlainText is shown beside it.
int blockBench()
{
    const std::string b = "12 64 KiB block shown";
    constexpr int kTrials = 9;
    qputenv("ZPV4120_COM1", "/nonexistent/zpv-bench-port"); // the window needs no line here
    frmMain w;
    showCentred(w);
    if (!waitExposed(w))
        return 1;
    std::vector<std::uint8_t> noise(64 * 1024);
    std::uint32_t x = 12345;
    for (auto &byte : noise) {
        x = x * 1103515245u + 12345u;
        byte = std::uint8_t(x >> 16);
    }
    std::vector<double> show, empty, plainShow, plainEmpty;
    bool right = true;
    for (int i = 0; i < kTrials; ++i) {
        for (bool inPlace : {true, false}) {
            std::int64_t t0 = bench::nowNs();
            const zpv::ReplyUpdate update = zpv::decodeReply(noise.data(), noise.size(), 1, "0");
            const QString text = QString::fromStdString(update.receivedText);
            if (inPlace)
                showText(w.txtState, text);
            else
                w.txtState->setPlainText(text);
            w.txtState->viewport()->repaint();
            std::int64_t t1 = bench::nowNs();
            right = right && w.txtState->toPlainText().size() == 3 * int(noise.size());
            (inPlace ? show : plainShow).push_back(double(t1 - t0) / 1e6);
            t0 = bench::nowNs();
            if (inPlace)
                showText(w.txtState, QString());
            else
                w.txtState->clear();
            w.txtState->viewport()->repaint();
            t1 = bench::nowNs();
            right = right && w.txtState->toPlainText().isEmpty();
            (inPlace ? empty : plainEmpty).push_back(double(t1 - t0) / 1e6);
            QApplication::processEvents();
        }
    }
    const double worstShow = *std::max_element(show.begin(), show.end());
    const double worstEmpty = *std::max_element(empty.begin(), empty.end());
    bench::row(b, "shown whole, then emptied", right ? "yes" : "no", "yes", bench::verdict(right));
    bench::row(b, "bytes -> hex text shown and painted, median / worst",
               bench::fmt("%.1f", bench::percentile(show, 50)) + bench::fmt(" / %.1f ms", worstShow), "< 100 ms",
               bench::verdict(right && worstShow < 100));
    bench::row(b, "the next request empties it, median / worst",
               bench::fmt("%.1f", bench::percentile(empty, 50)) + bench::fmt(" / %.1f ms", worstEmpty), "< 100 ms",
               bench::verdict(right && worstEmpty < 100));
    bench::row(b, "  with setPlainText and clear instead, medians",
               bench::fmt("%.1f", bench::percentile(plainShow, 50)) +
                   bench::fmt(" / %.1f ms", bench::percentile(plainEmpty, 50)),
               "-", "info");
    return 0;
}

// ---- Timer2's ticks ----------------------------------------------------------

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

} // namespace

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
