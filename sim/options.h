#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zpvsim {

struct Options {
    std::string device;          // empty: make a pseudo-terminal
    std::uint8_t address = 1;    // 1..250
    // Several controllers on the line, each with its own registers; empty:
    // the one at `address`.
    std::vector<std::uint8_t> stations;
    bool matchSpeed = false;     // answer only at the speed the tool set
    unsigned baud = 9600;        // one of the five rates
    unsigned delayMs = 0;        // 0..10000, before each reply
    unsigned split = 1;          // 1..64 pieces per reply
    unsigned splitGapMs = 5;     // 0..1000 between pieces
    bool pace = false;           // write at line speed
    bool badCrc = false;         // corrupt every reply's CRC
    unsigned noise = 0;          // 0..65536 random bytes before each reply
    bool steady = false;         // fixed climate: byte-exact replies
    bool stay = false;           // outlive closes of the other end; end with the parent
    bool help = false;
    // --drift STATION:RATE, hundredths of a degree more at each read.
    std::vector<std::pair<std::uint8_t, int>> drifts;
    // --die STATION:AFTER, reads answered before it falls silent.
    std::vector<std::pair<std::uint8_t, unsigned>> deaths;
};

// The options, or empty with the reason in `error` (the caller prints usage
// and exits 2). Every number has a bound, so no option can stall a test run.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);

std::string usageText(const std::string &program);

// The addresses of the controllers on the line: --stations, else --address.
std::vector<std::uint8_t> stationAddresses(const Options &o);

} // namespace zpvsim
