// The port lookup and the reasons for a failed open, timed on this machine:
//   a lookup of the system's ports (QSerialPortInfo and /dev/serial/by-id)
//   dropping the port list down in the window, which looks the ports up again
//   the reason for a port another process holds, which scans /proc
#include "bench/bench_support.h"
#include "tests/support/pty_pair.h"
#include "serial/comm_control.h"
#include "serial/open_failure.h"
#include "serial/port_map.h"
#include "frm_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <sys/file.h>

namespace {

constexpr int kRuns = 50;

template <typename F>
std::vector<double> timeMs(int runs, F step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const std::int64_t t0 = bench::nowNs();
        step();
        ms.push_back(double(bench::nowNs() - t0) / 1e6);
    }
    return ms;
}

void report(const char *figure, const std::vector<double> &ms, double targetMs)
{
    const double median = bench::percentile(ms, 50);
    bench::row("6 ports", std::string(figure) + " (median of " + std::to_string(ms.size()) + ")",
               bench::fmt("%.2f ms", median), bench::fmt("< %.0f ms", targetMs), bench::verdict(median < targetMs));
    bench::row("6 ports", std::string(figure) + ", slowest", bench::fmt("%.2f ms", bench::percentile(ms, 100)), "-",
               "info");
}

// flock(1) holding the device as another program would; ended by the caller.
pid_t holdDevice(const std::string &path)
{
    std::vector<std::string> args{"flock", "--no-fork", "-x", path, "sleep", "60"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "flock", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    // Until the lock is taken by sleep, bounded at 5 s.
    const std::int64_t deadline = bench::nowNs() + 5000000000LL;
    while (bench::nowNs() < deadline) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        // flock takes the lock before it becomes sleep.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (held && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep")
            return pid;
        usleep(5000);
    }
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (int n = 1; n <= 25; ++n)
        qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());

    PortMap map(makeSystemPortLister());
    map.lookup();
    report("lookup of the system's ports", timeMs(kRuns, [&] { map.lookup(); }), 50);
    bench::row("6 ports", "ports found", std::to_string(map.listNow().size()), "-", "info");

    PtyPair pty;
    pty.mapPort(1);
    {
        frmMain w;
        w.show();
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            const std::int64_t t0 = bench::nowNs();
            w.Combo1->showPopup();
            QApplication::processEvents();
            ms.push_back(double(bench::nowNs() - t0) / 1e6);
            w.Combo1->hidePopup();
            QApplication::processEvents();
        }
        report("port list dropped down, with its lookup", ms, 100);
    }

    const pid_t holder = holdDevice(pty.path().toStdString());
    CommControl comm;
    comm.setDeviceResolver([&](int n) { return map.device(n); });
    comm.setCommPort(1);
    QString reason;
    const std::vector<double> ms = timeMs(20, [&] {
        comm.setPortOpen(true);
        reason = explainOpenFailure(comm.lastOpenAttempt(), map.listNow());
    });
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    const bool named = reason.contains(QStringLiteral("进程号 %1").arg(holder));
    report("reason for a port another program holds", ms, 100);
    bench::row("6 ports", "that reason names the holder", named ? "yes" : "no", "yes", bench::verdict(named));
    const auto processes = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size();
    bench::row("6 ports", "processes under /proc", std::to_string(processes), "-", "info");
    return 0;
}
