// The window benches' shared parts, and the write(2) and read(2) wrappers
// that stamp a request leaving and a reply arriving.
#include "bench/window_bench.h"

namespace winbench {

std::atomic<bool> g_watchWrites{false};
std::vector<std::int64_t> g_requestTimes;
std::atomic<bool> g_watchReads{false};
std::int64_t g_replyReadAt = 0;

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

} // namespace winbench

using namespace winbench;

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
