#pragma once
// Shared by the bench programs: a monotonic clock, percentiles, the simulator
// as a child process, a raw pseudo-terminal pair, and the result rows that
// bench/run gathers into its table.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

inline std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline std::int64_t cpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Nearest-rank percentile (p in 0..100) of the samples; 0 for none.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t rank = std::size_t(p / 100.0 * double(v.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, v.size());
    return v[rank - 1];
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when unread.
inline long procStatusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) {
            kb = std::strtol(line + n, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// Resident memory of this process in kB.
inline long vmRssKb() { return procStatusKb("VmRSS:"); }
// The most this process has held resident so far, in kB.
inline long vmPeakRssKb() { return procStatusKb("VmHWM:"); }

inline std::string fmt(const char *format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// One line of the table: bench/run picks out the lines that start with ROW.
// verdict is PASS, MISS or "info" for a figure printed without a target.
inline void row(const std::string &bench, const std::string &figure, const std::string &value,
                const std::string &target, const std::string &verdict)
{
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\n", bench.c_str(), figure.c_str(), value.c_str(), target.c_str(),
                verdict.c_str());
    std::fflush(stdout);
}
inline const char *verdict(bool pass) { return pass ? "PASS" : "MISS"; }

// zpv4120-sim as a child: started with its options, its pty path read from
// the first line it prints, ended with SIGTERM when this goes.
class Sim {
public:
    explicit Sim(const std::vector<std::string> &options)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        std::vector<std::string> args{ZPV_SIM_PATH};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const int rc = posix_spawn(&m_pid, ZPV_SIM_PATH, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        if (rc != 0) {
            m_pid = -1;
            ::close(out[0]);
            return;
        }
        // The path is the first line; give the simulator 5 s to print it.
        const std::int64_t deadline = nowNs() + 5000000000LL;
        std::string line;
        while (line.find('\n') == std::string::npos && nowNs() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t got = ::read(out[0], buf, sizeof buf);
            if (got <= 0)
                break;
            line.append(buf, std::size_t(got));
        }
        m_out = out[0]; // kept open so the simulator never writes into a closed pipe
        const auto nl = line.find('\n');
        if (nl != std::string::npos)
            m_path = line.substr(0, nl);
    }
    ~Sim()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 300 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                usleep(10000);
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    Sim(const Sim &) = delete;
    Sim &operator=(const Sim &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_path;
};

} // namespace bench
