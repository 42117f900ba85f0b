// The window bench of a reply to the screen: the bench plays the controller
// on the master of its own pty.
#include "bench/window_bench.h"

namespace winbench {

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

} // namespace winbench
