// zpv4120-sim: a ZPV-4120 temperature and humidity controller on a
// pseudo-terminal or a serial device, for testing the tool without hardware.
#include "sim/climate.h"
#include "sim/frame_buffer.h"
#include "sim/line.h"
#include "sim/modbus_slave.h"
#include "sim/options.h"
#include "sim/registers.h"
#include "sim/reply_sender.h"
#include "sim/station_bus.h"
#include "sim/wrong_speed.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int)
{
    g_stop = 1;
}

void installSignals()
{
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: poll and sleeps return so the loop sees the stop
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// The tool closes and reopens the port when the user picks another port or
// rate; only a close longer than this means it has gone.
constexpr milliseconds kPeerGrace{1000};
// Polling a pty whose other end is closed returns at once: these pauses keep
// the wait from spinning.
constexpr milliseconds kNeverOpenedPause{50};
constexpr milliseconds kClosedPause{20};
// Between tries to open a hung-up device again.
constexpr milliseconds kHungUpPause{200};
constexpr int kIdlePollMs = 200;
// A partial frame is dropped after 3.5 characters of silence, but never
// sooner than this: the scheduler may split a request written all at once.
constexpr int kSilenceFloorMs = 10;

int silenceMs(unsigned baud)
{
    return std::max(kSilenceFloorMs, static_cast<int>((35000 + baud - 1) / baud));
}

void pause(milliseconds d)
{
    timespec ts{static_cast<time_t>(d.count() / 1000), static_cast<long>(d.count() % 1000) * 1000000L};
    nanosleep(&ts, nullptr); // a signal cuts it short, which is what we want
}

} // namespace

int main(int argc, char **argv)
{
    using namespace zpvsim;
    const std::string program = argc > 0 ? argv[0] : "zpv4120-sim";
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), usageText(program).c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    installSignals();
    // With --stay the run belongs to the process that started it: once that
    // has gone (the child is handed to another parent), nobody will end it.
    const pid_t parent = getppid();
    const auto orphaned = [&] { return options->stay && getppid() != parent; };

    std::unique_ptr<Line> line;
    if (options->device.empty()) {
        std::string slavePath;
        line = Line::openPseudoTerminal(options->baud, slavePath, error);
        if (line) {
            // The first line of output is the path: tests and scripts read it.
            std::printf("%s\n", slavePath.c_str());
            std::fflush(stdout);
        }
    } else {
        line = Line::openDevice(options->device, options->baud, error);
    }
    if (!line) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }

    StationBus bus(stationAddresses(*options), options->baud);
    if (!options->steady)
        bus.spreadOffsets();
    for (const auto &[station, rate] : options->drifts)
        bus.setDrift(station, rate);
    for (const auto &[station, after] : options->deaths)
        bus.setDeath(station, after);
    FrameBuffer frames;
    ReplySender sender(*line, *options, g_stop);
    const auto start = Clock::now();
    auto lastByte = start;
    bool peerSeen = false; // the other end has been open at some point
    std::optional<Clock::time_point> closedSince;

    while (!g_stop) {
        if (orphaned()) {
            std::fprintf(stderr, "%s: the process that started it has ended; ending\n", program.c_str());
            return 0;
        }
        int timeout = kIdlePollMs;
        if (!frames.empty()) {
            const auto quietFor = Clock::now() - lastByte;
            const auto left = milliseconds(silenceMs(line->baud()))
                            - std::chrono::duration_cast<milliseconds>(quietFor);
            timeout = static_cast<int>(std::max<long long>(1, left.count()));
        }

        Line::Wait event = line->wait(timeout);
        std::uint8_t buffer[4096];
        long got = 0;
        if (event == Line::Wait::Readable) {
            got = line->readSome(buffer, sizeof buffer);
            if (got == Line::kClosed)
                event = Line::Wait::PeerClosed;
            else if (got < 0)
                event = Line::Wait::Failed;
        }

        if (event == Line::Wait::Interrupted)
            continue;
        if (event == Line::Wait::Failed) {
            std::fprintf(stderr, "%s: the line failed\n", program.c_str());
            return 1;
        }
        if (event == Line::Wait::PeerClosed && !line->isPseudoTerminal()) {
            // A hung-up device polls readable and reads nothing for good: the
            // run ends, or under --stay waits calmly for the device to return.
            if (!options->stay) {
                std::fprintf(stderr, "%s: the line hung up; ending\n", program.c_str());
                return 0;
            }
            frames.clear();
            pause(kHungUpPause);
            std::string reopenError;
            line->reopen(reopenError);
            continue;
        }
        if (event == Line::Wait::PeerClosed) {
            // On some kernels a master hangs up before the first open too:
            // only a close after the peer was seen can end the run, and with
            // --stay none does.
            if (!peerSeen) {
                pause(kNeverOpenedPause);
                continue;
            }
            const auto now = Clock::now();
            if (!closedSince) {
                closedSince = now;
                frames.clear();
                line->dropPendingOutput();
            } else if (!options->stay && now - *closedSince > kPeerGrace) {
                std::fprintf(stderr, "%s: the other end has closed; ending\n", program.c_str());
                return 0;
            }
            // A close under --stay may last: wait as calmly as before the first open.
            pause(options->stay ? kNeverOpenedPause : kClosedPause);
            continue;
        }

        // Readable or Timeout without a hang-up: the other end is open.
        peerSeen = true;
        closedSince.reset();
        const auto now = Clock::now();
        if (got > 0) {
            frames.append(buffer, static_cast<std::size_t>(got));
            lastByte = now;
        } else if (!frames.empty() && now - lastByte >= milliseconds(silenceMs(line->baud()))) {
            frames.clear();
        }

        while (!g_stop) {
            const auto request = frames.next();
            if (!request)
                break;
            const Climate climate = options->steady
                ? kSteadyClimate
                : driftingClimate(std::chrono::duration<double>(Clock::now() - start).count());
            bus.setClimate(climate.temperature, climate.humidity);
            // At a speed other than its own the controller makes nothing of
            // the request; the tool's UART gets garbage for the reply.
            const unsigned toolBaud = options->matchSpeed ? line->peerBaud() : 0;
            if (toolBaud != 0 && toolBaud != line->baud()) {
                if (!sender.send(wrongSpeedBytes(bus.wouldReply(*request), line->baud(), toolBaud)))
                    std::fprintf(stderr, "%s: a reply could not be sent\n", program.c_str());
                continue;
            }
            const SlaveReply reply = bus.handle(*request);
            if (!sender.send(reply.bytes))
                std::fprintf(stderr, "%s: a reply could not be sent\n", program.c_str());
            if (reply.newBaud) {
                // The echo goes out at the old rate; only then does the line change.
                line->drain();
                line->setBaud(reply.newBaud);
            }
        }
    }
    return 0;
}
