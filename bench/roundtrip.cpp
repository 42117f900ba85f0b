// Round trip of one 13-register read against zpv4120-sim --steady: through
// CommControl and the codec exactly as the window's read path drives them,
// and through libmodbus's modbus_read_registers, side by side in one run.
// Both sides talk to one simulator, taking turns in blocks (each closes the
// line before the other opens it), so that neither gets a simulator better
// placed by the scheduler, and a change of CPU clock or load during the run
// falls on both alike.
#include "bench/bench_support.h"
#include "ui/app_setup.h"
#include "codec/reply_decoder.h"
#include "codec/request_frame.h"
#include "serial/comm_control.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#ifdef ZPV_BENCH_LIBMODBUS
#include <modbus.h>
#endif

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kReads = 2000;
constexpr int kWarmup = 20;   // per side, untimed: first-touch costs are not the steady state
constexpr int kRewarm = 5;    // untimed after each reopen: the simulator may still be pausing
constexpr int kBlocks = 8;    // turns per side
constexpr int kCount = 13;
constexpr int kReplyTimeoutMs = 1000;

const std::array<const char *, 13> kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                                  "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

// Reads through the serial control, one at a time, each started from a fresh
// turn of the event loop as a button press or timer tick starts the window's.
class OurReads : public QObject {
public:
    explicit OurReads(CommControl &comm) : m_comm(comm)
    {
        connect(&m_comm, &CommControl::OnComm, this, &OurReads::onComm);
        m_watchdog.setSingleShot(true);
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            ++timeouts;
            m_loop.quit();
        });
    }

    // Runs n reads; timed ones add their microseconds to samples.
    void run(int n, bool timed)
    {
        m_left = n;
        m_timed = timed;
        QTimer::singleShot(0, this, &OurReads::next);
        m_loop.exec();
    }

    std::vector<double> samples;
    int good = 0, bad = 0, timeouts = 0;
    std::vector<std::uint8_t> lastReply;

private:
    void next()
    {
        m_t0 = bench::nowNs();
        // The window's receive reset, then its request and threshold.
        m_comm.setInBufferCount(0);
        m_comm.setInputLen(0);
        m_comm.setInputMode(1);
        m_comm.setRThreshold(0);
        zpv::Frame frame = zpv::readRegistersFrame(1, 3, 0, kCount);
        zpv::completeFrame(frame);
        m_comm.setRThreshold(2 * kCount + 5);
        m_comm.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
        m_watchdog.start(kReplyTimeoutMs);
    }

    void onComm()
    {
        if (m_comm.CommEvent() != CommControl::EvReceive)
            return;
        const QByteArray block = m_comm.Input();
        m_comm.setInBufferCount(0);
        const zpv::ReplyUpdate update = zpv::decodeReply(reinterpret_cast<const std::uint8_t *>(block.constData()),
                                                         std::size_t(block.size()), zpv::kReplyRegisterRead, m_start);
        const std::int64_t t1 = bench::nowNs();
        m_watchdog.stop();

        bool ok = true;
        for (std::size_t r = 0; r < update.rows.size(); ++r)
            ok = ok && update.rows[r] && *update.rows[r] == kSteadyRows[r];
        if (m_timed) {
            samples.push_back(double(t1 - m_t0) / 1000.0);
            ++(ok ? good : bad);
        }
        lastReply.assign(block.constData(), block.constData() + block.size());
        if (--m_left > 0)
            QTimer::singleShot(0, this, &OurReads::next);
        else
            m_loop.quit();
    }

    CommControl &m_comm;
    QEventLoop m_loop;
    QTimer m_watchdog;
    const std::string m_start = "0"; // the start-address box's text
    int m_left = 0;
    bool m_timed = false;
    std::int64_t m_t0 = 0;
};

#ifdef ZPV_BENCH_LIBMODBUS
struct ModbusReads {
    modbus_t *ctx = nullptr;
    std::vector<double> samples;
    int good = 0, bad = 0;
    std::array<std::uint16_t, kCount> expected{};

    bool open(const std::string &path)
    {
        ctx = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0)
            return false;
        modbus_set_response_timeout(ctx, kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000);
        return true;
    }
    ~ModbusReads()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    void run(int n, bool timed)
    {
        std::array<std::uint16_t, kCount> regs{};
        for (int i = 0; i < n; ++i) {
            const std::int64_t t0 = bench::nowNs();
            const int rc = modbus_read_registers(ctx, 0, kCount, regs.data());
            const std::int64_t t1 = bench::nowNs();
            if (!timed)
                continue;
            samples.push_back(double(t1 - t0) / 1000.0);
            ++(rc == kCount && regs == expected ? good : bad);
        }
    }
};
#endif

} // namespace

int main(int argc, char **argv)
{
    chooseEventLoop(); // as main() does
    QCoreApplication app(argc, argv);
    const std::string b = "1 round trip";

    bench::Sim sim({"--steady"});
    if (!sim.ok()) {
        std::fprintf(stderr, "roundtrip: the simulator did not start\n");
        return 1;
    }
    // Port 9 stands for the simulator's pty, as ZPV4120_COM1 does in the tool.
    qputenv("ZPV4120_COM9", QByteArray::fromStdString(sim.path()));
    CommControl comm;
    comm.setCommPort(9);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    OurReads ours(comm);
    const auto openOurs = [&] {
        if (comm.setPortOpen(true))
            return true;
        std::fprintf(stderr, "roundtrip: %s\n", qPrintable(comm.lastError()));
        return false;
    };
    if (!openOurs())
        return 1;
    ours.run(kWarmup, false);

#ifdef ZPV_BENCH_LIBMODBUS
    // The registers our codec's side saw are what libmodbus must read too.
    ModbusReads theirs;
    if (ours.lastReply.size() == 2 * kCount + 5)
        for (int i = 0; i < kCount; ++i)
            theirs.expected[std::size_t(i)] =
                std::uint16_t(ours.lastReply[std::size_t(3 + 2 * i)] << 8 | ours.lastReply[std::size_t(4 + 2 * i)]);
    comm.setPortOpen(false);
    if (!theirs.open(sim.path())) {
        std::fprintf(stderr, "roundtrip: libmodbus could not open the simulator\n");
        return 1;
    }
    theirs.run(kWarmup, false);
#endif

    for (int block = 0; block < kBlocks; ++block) {
#ifdef ZPV_BENCH_LIBMODBUS
        modbus_close(theirs.ctx);
        if (!openOurs())
            return 1;
        ours.run(kRewarm, false);
#endif
        ours.run(kReads / kBlocks, true);
#ifdef ZPV_BENCH_LIBMODBUS
        comm.setPortOpen(false);
        if (modbus_connect(theirs.ctx) != 0) {
            std::fprintf(stderr, "roundtrip: libmodbus could not reopen the simulator\n");
            return 1;
        }
        theirs.run(kRewarm, false);
        theirs.run(kReads / kBlocks, true);
#endif
    }

    const double ourMed = bench::percentile(ours.samples, 50), ourP99 = bench::percentile(ours.samples, 99);
    bench::row(b, "ours: reads decoded right", std::to_string(ours.good) + "/" + std::to_string(kReads), "all",
        bench::verdict(ours.good == kReads));
    bench::row(b, "ours (CommControl+codec) median", bench::fmt("%.1f us", ourMed), "-", "info");
    bench::row(b, "ours p99", bench::fmt("%.1f us", ourP99), "-", "info");
#ifdef ZPV_BENCH_LIBMODBUS
    const double modMed = bench::percentile(theirs.samples, 50), modP99 = bench::percentile(theirs.samples, 99);
    bench::row(b, "libmodbus: reads right", std::to_string(theirs.good) + "/" + std::to_string(kReads), "all",
        bench::verdict(theirs.good == kReads));
    bench::row(b, "libmodbus median", bench::fmt("%.1f us", modMed), "-", "info");
    bench::row(b, "libmodbus p99", bench::fmt("%.1f us", modP99), "-", "info");
    const double ratio = modMed > 0 ? ourMed / modMed : 0;
    bench::row(b, "ratio ours/libmodbus at median", bench::fmt("%.2f", ratio), "<= 1.00",
        bench::verdict(ratio <= 1.0 && ours.good == kReads && theirs.good == kReads));
    const double ratio99 = modP99 > 0 ? ourP99 / modP99 : 0;
    bench::row(b, "ratio ours/libmodbus at p99", bench::fmt("%.2f", ratio99), "<= 1.00",
        bench::verdict(ratio99 > 0 && ratio99 <= 1.0 && ours.good == kReads && theirs.good == kReads));
#else
    bench::row(b, "ratio ours/libmodbus at median", "not measured: built without libmodbus", "<= 1.00", "MISS");
    bench::row(b, "ratio ours/libmodbus at p99", "not measured: built without libmodbus", "<= 1.00", "MISS");
#endif
    return 0;
}
