// Round trip of one 13-register read against zpv4120-sim --steady: through
// CommControl and the codec exactly as the window's read path drives them,
// and through libmodbus's modbus_read_registers, side by side in one run.
// Both sides hold the simulator's line at once and take turns read by read,
// each read started by a timer's tick as Timer2 starts the window's: so a
// move of either process to another core, a change of CPU clock or of load
// falls on both alike, not on one side's block of reads.
#include "bench/bench_support.h"
#include "app_setup.h"
#include "codec/reply_decoder.h"
#include "codec/request_frame.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#ifdef ZPV_BENCH_LIBMODBUS
#include <modbus.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sched.h>

namespace {

constexpr int kDefaultReads = 50000; // timed, per side: enough for a steady p99
constexpr int kWarmup = 20;   // per side, untimed: first-touch costs are not the steady state
constexpr int kCount = 13;
constexpr int kReplyTimeoutMs = 1000;

const std::array<const char *, 13> kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                                  "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

#ifdef ZPV_BENCH_LIBMODBUS
// libmodbus on its own descriptor of the same line. It is opened before the
// serial control, whose exclusive mode then keeps out further opens only.
struct ModbusSide {
    modbus_t *ctx = nullptr;
    std::array<std::uint16_t, kCount> expected{};

    bool open(const std::string &path)
    {
        ctx = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0)
            return false;
        modbus_set_response_timeout(ctx, kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000);
        return true;
    }
    ~ModbusSide()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};
#endif

struct Side {
    std::vector<double> samples;
    int good = 0, bad = 0;
};

// Runs the reads in turns: ours, libmodbus, ours, ... Each turn starts from
// a timer's tick. Ours sends the request from the tick and ends in the
// serial control's receive notification; libmodbus's call runs inside the
// tick and returns with the registers. Timed: the tick's start to the
// decoded rows (ours) or to the call's return (libmodbus).
class Turns : public QObject {
public:
    explicit Turns(CommControl &comm) : m_comm(comm)
    {
        connect(&m_comm, &CommControl::OnComm, this, &Turns::onComm);
        m_tick.setSingleShot(true);
        m_tick.setInterval(0);
        connect(&m_tick, &QTimer::timeout, this, &Turns::onTick);
        // A bound on every read without a timer armed and disarmed inside
        // each timed read: some read must have ended within each second.
        m_watchdog.setInterval(kReplyTimeoutMs);
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            if (m_ended != m_endedAtLastCheck) {
                m_endedAtLastCheck = m_ended;
                return;
            }
            stalled = true;
            m_loop.quit();
        });
    }

    // n turns of each side (of ours alone unless withModbus); timed ones add
    // their microseconds to the sides.
    void run(int n, bool timed, bool withModbus)
    {
        m_withModbus = withModbus;
        m_oursNext = true;
        m_left = m_withModbus ? 2 * n : n;
        m_timed = timed;
        m_endedAtLastCheck = m_ended;
        m_watchdog.start();
        m_tick.start();
        m_loop.exec();
        m_watchdog.stop();
    }

    Side ours, theirs;
    bool stalled = false;
    std::vector<std::uint8_t> lastReply;
#ifdef ZPV_BENCH_LIBMODBUS
    ModbusSide modbus;
#endif

private:
    void onTick()
    {
        m_t0 = bench::nowNs();
        if (m_oursNext)
            sendOurs();
        else
            readModbus();
    }

    void sendOurs()
    {
        // The window's receive reset, then its request and threshold.
        m_comm.setInBufferCount(0);
        m_comm.setInputLen(0);
        m_comm.setInputMode(1);
        m_comm.setRThreshold(0);
        zpv::Frame frame = zpv::readRegistersFrame(1, 3, 0, kCount);
        zpv::completeFrame(frame);
        m_comm.setRThreshold(2 * kCount + 5);
        m_comm.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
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
        bool ok = true;
        for (std::size_t r = 0; r < update.rows.size(); ++r)
            ok = ok && update.rows[r] && *update.rows[r] == kSteadyRows[r];
        lastReply.assign(block.constData(), block.constData() + block.size());
        ended(ours, t1, ok);
    }

    void readModbus()
    {
#ifdef ZPV_BENCH_LIBMODBUS
        std::array<std::uint16_t, kCount> regs{};
        const int rc = modbus_read_registers(modbus.ctx, 0, kCount, regs.data());
        const std::int64_t t1 = bench::nowNs();
        ended(theirs, t1, rc == kCount && regs == modbus.expected);
#endif
    }

    void ended(Side &side, std::int64_t t1, bool ok)
    {
        ++m_ended;
        if (m_timed) {
            side.samples.push_back(double(t1 - m_t0) / 1000.0);
            ++(ok ? side.good : side.bad);
        }
        if (m_withModbus)
            m_oursNext = !m_oursNext;
        if (--m_left > 0)
            m_tick.start();
        else
            m_loop.quit();
    }

    CommControl &m_comm;
    bool m_withModbus = false;
    QEventLoop m_loop;
    QTimer m_tick, m_watchdog;
    const std::string m_start = "0"; // the start-address box's text
    int m_left = 0;
    bool m_timed = false;
    bool m_oursNext = true;
    std::int64_t m_t0 = 0;
    long m_ended = 0, m_endedAtLastCheck = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string b = "1 round trip";

    bench::Sim sim({"--steady"});
    if (!sim.ok()) {
        std::fprintf(stderr, "roundtrip: the simulator did not start\n");
        return 1;
    }
#ifdef ZPV_BENCH_LIBMODBUS
    const bool withModbus = true;
#else
    const bool withModbus = false;
#endif
    // ZPV_ROUNDTRIP_CPUS=A,B runs this process on CPU A and the simulator on
    // CPU B, for a look at one placement of the two (A = B: one CPU for both).
    if (const char *cpus = std::getenv("ZPV_ROUNDTRIP_CPUS")) {
        int mine = -1, simulator = -1;
        cpu_set_t set;
        if (std::sscanf(cpus, "%d,%d", &mine, &simulator) != 2 || mine < 0 || simulator < 0
            || mine >= CPU_SETSIZE || simulator >= CPU_SETSIZE) {
            std::fprintf(stderr, "roundtrip: ZPV_ROUNDTRIP_CPUS wants two CPU numbers, A,B\n");
            return 1;
        }
        CPU_ZERO(&set);
        CPU_SET(mine, &set);
        const bool pinnedMe = sched_setaffinity(0, sizeof set, &set) == 0;
        CPU_ZERO(&set);
        CPU_SET(simulator, &set);
        if (!pinnedMe || sched_setaffinity(sim.pid(), sizeof set, &set) != 0) {
            std::fprintf(stderr, "roundtrip: could not place the processes on CPUs %s\n", cpus);
            return 1;
        }
    }
    // Port 9 stands for the simulator's pty, as ZPV4120_COM1 does in the tool.
    qputenv("ZPV4120_COM9", QByteArray::fromStdString(sim.path()));
    CommControl comm;
    comm.setDeviceResolver(PortMap::fallbackDevice);
    comm.setCommPort(9);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    Turns turns(comm);
#ifdef ZPV_BENCH_LIBMODBUS
    if (!turns.modbus.open(sim.path())) {
        std::fprintf(stderr, "roundtrip: libmodbus could not open the simulator\n");
        return 1;
    }
#endif
    if (!comm.setPortOpen(true)) {
        std::fprintf(stderr, "roundtrip: %s\n", qPrintable(comm.lastError()));
        return 1;
    }

    // Ours alone first: the registers it receives are what libmodbus must read.
    turns.run(kWarmup, false, false);
    if (turns.stalled || turns.lastReply.size() != 2 * kCount + 5) {
        std::fprintf(stderr, "roundtrip: no steady reply from the simulator\n");
        return 1;
    }
#ifdef ZPV_BENCH_LIBMODBUS
    for (int i = 0; i < kCount; ++i)
        turns.modbus.expected[std::size_t(i)] =
            std::uint16_t(turns.lastReply[std::size_t(3 + 2 * i)] << 8 | turns.lastReply[std::size_t(4 + 2 * i)]);
#endif
    turns.run(kWarmup, false, withModbus);
    // ZPV_ROUNDTRIP_READS sets fewer for a look under callgrind.
    const int kReads = std::getenv("ZPV_ROUNDTRIP_READS") ? std::max(1, std::atoi(std::getenv("ZPV_ROUNDTRIP_READS")))
                                                          : kDefaultReads;
    turns.run(kReads, true, withModbus);
    if (turns.stalled)
        std::fprintf(stderr, "roundtrip: a read had no answer within %d ms\n", kReplyTimeoutMs);

    if (const char *dump = std::getenv("ZPV_ROUNDTRIP_SAMPLES")) {
        // Every timed read, one per line, for a closer look at the spread.
        if (FILE *f = std::fopen(dump, "w")) {
            for (double v : turns.ours.samples)
                std::fprintf(f, "ours\t%.2f\n", v);
            for (double v : turns.theirs.samples)
                std::fprintf(f, "libmodbus\t%.2f\n", v);
            std::fclose(f);
        }
    }

    const Side &ours = turns.ours;
    const double ourMed = bench::percentile(ours.samples, 50), ourP99 = bench::percentile(ours.samples, 99);
    bench::row(b, "ours: reads decoded right", std::to_string(ours.good) + "/" + std::to_string(kReads), "all",
        bench::verdict(ours.good == kReads));
    bench::row(b, "ours (CommControl+codec) median", bench::fmt("%.1f us", ourMed), "-", "info");
    bench::row(b, "ours p99", bench::fmt("%.1f us", ourP99), "-", "info");
#ifdef ZPV_BENCH_LIBMODBUS
    const Side &theirs = turns.theirs;
    const double modMed = bench::percentile(theirs.samples, 50), modP99 = bench::percentile(theirs.samples, 99);
    bench::row(b, "libmodbus: reads right", std::to_string(theirs.good) + "/" + std::to_string(kReads), "all",
        bench::verdict(theirs.good == kReads));
    bench::row(b, "libmodbus median", bench::fmt("%.1f us", modMed), "-", "info");
    bench::row(b, "libmodbus p99", bench::fmt("%.1f us", modP99), "-", "info");
    const bool allRight = ours.good == kReads && theirs.good == kReads;
    const double ratio = modMed > 0 ? ourMed / modMed : 0;
    bench::row(b, "ratio ours/libmodbus at median", bench::fmt("%.2f", ratio), "<= 1.10",
        bench::verdict(ratio > 0 && ratio <= 1.10 && allRight));
    const double ratio99 = modP99 > 0 ? ourP99 / modP99 : 0;
    bench::row(b, "ratio ours/libmodbus at p99", bench::fmt("%.2f", ratio99), "<= 1.10",
        bench::verdict(ratio99 > 0 && ratio99 <= 1.10 && allRight));
#else
    bench::row(b, "ratio ours/libmodbus at median", "not measured: built without libmodbus", "<= 1.10", "MISS");
    bench::row(b, "ratio ours/libmodbus at p99", "not measured: built without libmodbus", "<= 1.10", "MISS");
#endif
    return 0;
}
