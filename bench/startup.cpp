// Start-up: from process start to the window shown, and resident memory then,
// beside a bare Qt Widgets window started the same way.
//   bench_startup [RUNS]   starts itself RUNS times (default 10) as the tool,
//                          each with a fresh pty as COM1, and as many times as
//                          the bare window, taking turns, and reports medians
//   bench_startup --child  the tool's main() with a report once it is shown
//   bench_startup --bare   an empty QWidget of the window's size, shown the
//                          same way, with the same report
//   bench_startup --bare-text  the same with one caption in the tool's font:
//                          what any window with text pays (the font database
//                          and the CJK face), the yardstick of the verdict
// The parent stamps the monotonic clock just before posix_spawn; the child
// stamps it once the window has been exposed and painted its first frame,
// and reads VmRSS then. Both clocks are CLOCK_MONOTONIC on one machine. Both
// children are this one program, so loading it costs both the same.
#include "bench/bench_support.h"
#include "app_setup.h"
#include "frm_main.h"
#include "tests/support/pty_pair.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Waits for the first paint of the window, then reports from the next turn
// of the event loop, when that paint has been done.
class ShownReporter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                std::printf("SHOWN %lld %ld\n", static_cast<long long>(bench::nowNs()), bench::vmRssKb());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

// app/main.cpp, with the reporter added before show.
int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();

    frmMain w;
    ShownReporter reporter;
    w.installEventFilter(&reporter);
    // A failed open shows a modal box that nobody closes here.
    QTimer::singleShot(10000, [] { std::_Exit(3); });
    showCentred(w);
    return app.exec();
}

// The yardstick: what any Qt Widgets program pays to show a window, with
// one caption in the tool's font or none.
int bare(int argc, char **argv, bool withText)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(652, 567); // the tool's window
    if (withText) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"),
                          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
        font.setPointSize(9);
        QApplication::setFont(font);
        (new QLabel(QStringLiteral("ZPV-4120温湿度控制器测试软件"), &w))->move(10, 10);
    }
    ShownReporter reporter;
    w.installEventFilter(&reporter);
    QTimer::singleShot(10000, [] { std::_Exit(3); });
    if (const QScreen *screen = w.screen())
        w.move(screen->availableGeometry().center() - w.rect().center());
    w.show();
    return app.exec();
}

struct Run {
    double ms = -1;
    long rssKb = -1;
};

Run runOnce(const char *self, const char *mode)
{
    Run r;
    PtyPair pty; // the port the window opens at start-up
    if (!pty.ok())
        return r;
    pty.mapPort(1);
    int out[2];
    if (pipe(out) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char *argv[] = {const_cast<char *>(self), const_cast<char *>(mode), nullptr};
    pid_t pid = -1;
    const std::int64_t t0 = bench::nowNs();
    const int rc = posix_spawn(&pid, self, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return r;
    }
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long shownNs = 0;
    long rss = -1;
    const auto at = text.find("SHOWN ");
    if (at != std::string::npos && std::sscanf(text.c_str() + at, "SHOWN %lld %ld", &shownNs, &rss) == 2) {
        r.ms = double(shownNs - t0) / 1e6;
        r.rssKb = rss;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bare(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--bare-text") == 0)
        return bare(argc, argv, true);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string self = "/proc/self/exe";
    char path[4096] = {};
    const ssize_t n = readlink(self.c_str(), path, sizeof path - 1);
    if (n <= 0)
        return 1;

    std::vector<double> ms, rssMb, bareMs, textMs;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(path, "--child");
        for (const auto &[mode, into] : {std::pair<const char *, std::vector<double> *>{"--bare-text", &textMs},
                                         std::pair<const char *, std::vector<double> *>{"--bare", &bareMs}}) {
            const Run b = runOnce(path, mode);
            if (b.ms >= 0)
                into->push_back(b.ms);
            else
                ++failed;
        }
        if (r.ms < 0) {
            ++failed;
            continue;
        }
        ms.push_back(r.ms);
        // VmRSS counts KiB; MB here is 10^6 bytes, the stricter reading.
        rssMb.push_back(double(r.rssKb) * 1024.0 / 1e6);
    }
    const std::string b = "4 start-up";
    const bool ok = failed == 0;
    const std::string of = " (median of " + std::to_string(ms.size()) + (ok ? ")" : ", some runs failed)");
    const double msMed = bench::percentile(ms, 50), rssMed = bench::percentile(rssMb, 50);
    const double bareMed = bench::percentile(bareMs, 50), textMed = bench::percentile(textMs, 50);
    bench::row(b, "process start -> window shown" + of, bench::fmt("%.1f ms", msMed), "< 300 ms",
               bench::verdict(ok && msMed < 300));
    bench::row(b, "slowest run", bench::fmt("%.1f ms", bench::percentile(ms, 100)), "-", "info");
    bench::row(b, "bare window with a caption in the tool's font, taking turns", bench::fmt("%.1f ms", textMed), "-",
               "info");
    bench::row(b, "bare window without text, taking turns", bench::fmt("%.1f ms", bareMed), "-", "info");
    const double ratio = textMed > 0 ? msMed / textMed : 0;
    bench::row(b, "ours / bare window with a caption (medians)", bench::fmt("%.2f", ratio), "<= 1.50",
               bench::verdict(ok && ratio > 0 && ratio <= 1.5));
    bench::row(b, "ours / bare window without text (medians)", bench::fmt("%.2f", bareMed > 0 ? msMed / bareMed : 0),
               "-", "info");
    bench::row(b, "resident memory once shown" + of, bench::fmt("%.1f MB", rssMed), "< 60 MB",
               bench::verdict(ok && rssMed < 60));
    return 0;
}
