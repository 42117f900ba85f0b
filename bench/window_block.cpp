// The window bench of a 64 KiB block of noise shown as hex text.
#include "bench/window_bench.h"

namespace winbench {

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

} // namespace winbench
