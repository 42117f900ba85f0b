// bench_paste [PASTES]: pastes of 1 MB of digits into a single-line box of
// the real window (offscreen), as Ctrl+V with every character selected. Per
// paste: the time until the window has handled it and painted, and is free
// again; over all of them: how much the process grew (the box keeps its
// 32,767-character cap, and an unbounded undo history would keep each paste).
#include "bench/bench_support.h"
#include "app_setup.h"
#include "frm_main.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Handles what is queued, painting included, until a zero timer posted now has run.
void settle()
{
    bool done = false;
    QTimer::singleShot(0, [&done] { done = true; });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUpApplication();
    const int pastes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::string b = "8 paste into a box";
    qputenv("ZPV4120_COM1", "/nonexistent/zpv-bench-port");
    frmMain w;
    showCentred(w);
    settle();
    QLineEdit *box = w.txtStationID;
    box->setFocus();
    // The digit changes from paste to paste, so that each paste shows in the
    // box: 1 MB of it, of which the box keeps its 32,767 characters.
    // Both texts are made once: the clipboard shares them, so changing it
    // allocates nothing that the growth below would count.
    const auto digit = [](int i) { return QLatin1Char(i % 2 ? '8' : '7'); };
    const QString clips[2] = {QString(1 << 20, digit(0)), QString(1 << 20, digit(1))};
    QGuiApplication::clipboard()->setText(clips[0]);
    settle();

    const long rss0 = bench::vmRssKb();
    std::vector<double> ms;
    int taken = 0;
    for (int i = 0; i < pastes; ++i) {
        if (i > 0)
            QGuiApplication::clipboard()->setText(clips[i % 2]);
        box->selectAll();
        settle();
        const std::int64_t t0 = bench::nowNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(box, &release);
        box->repaint();
        settle();
        ms.push_back(double(bench::nowNs() - t0) / 1e6);
        taken += box->text() == QString(32767, digit(i));
    }
    const long rss1 = bench::vmRssKb();
    const bool pasted = taken == pastes;

    bench::row(b, "pastes of 1 MB taken (32,767 characters each)", std::to_string(taken) + " of " + std::to_string(pastes),
               "all", bench::verdict(pasted));
    const double p50 = bench::percentile(ms, 50), worst = bench::percentile(ms, 100);
    bench::row(b, "paste -> handled, painted, window free: median / worst",
               bench::fmt("%.1f", p50) + bench::fmt(" / %.1f ms", worst), "< 100 ms", bench::verdict(pasted && worst < 100));
    // One paste's history is all a box keeps (some 65,534 steps of 20 bytes,
    // in a vector that may double): everything past that is growth per paste.
    const long growth = rss1 - rss0;
    bench::row(b, "RSS growth over the pastes", std::to_string(growth) + " KiB", "< 4 MB (3906 KiB)",
               bench::verdict(growth * 1024 < 4000000));
    return 0;
}
