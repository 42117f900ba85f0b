/*
 * Turns the command line into an Options value, or into an error text for the first thing found
 * wrong. parseOptions() walks the arguments once, trying flags, then the list and pair options,
 * then a table of bounded numbers, and takes what is left as the device. The number parsing ends
 * in parseBounded(), which the station list and the station pairs use too. Checks that depend on
 * several options together, such as whether a drifting station is on the line, wait until the walk
 * is over.
 */
#include "sim/options.h"

#include "sim/registers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zpvsim {

namespace {

// A whole decimal number within lo..hi, nothing else around it.
bool parseBounded(const std::string &text, unsigned long lo, unsigned long hi, unsigned &out)
{
    // strtoul alone would accept leading blanks and a sign, and would wrap "-1" to a huge number,
    // so anything but digits is refused first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoul reports overflow only through errno and leaves errno alone on success, so an old
    // value has to be cleared or a good number would be refused.
    errno = 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    // Written only on success, so a refused text leaves the caller's value as it was. The callers'
    // upper bounds go no higher than 1000000, so the cast loses nothing.
    out = static_cast<unsigned>(v);
    return true;
}

// "1,7,42": distinct addresses 1..250.
bool parseStations(const std::string &text, std::vector<std::uint8_t> &out)
{
    // The list is replaced, not extended: a second --stations overrides the first. After a failure
    // it may hold the addresses read so far, which does not matter because parseOptions() then
    // gives up the whole result.
    out.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        unsigned a = 0;
        // For "1,7,42" the pieces start at 0, 2 and 4, and the last one runs to the end of the
        // text. An empty piece, as in "1,,7" or "1,", fails in parseBounded().
        if (!parseBounded(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 1, 250, a))
            return false;
        for (std::uint8_t b : out)
            if (b == a)
                return false;
        out.push_back(static_cast<std::uint8_t>(a));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// "7:-15": a station 1..250 and a whole number within lo..hi, signed.
bool parseStationPair(const std::string &text, long lo, long hi, std::uint8_t &station, long &value)
{
    const auto colon = text.find(':');
    unsigned a = 0;
    if (colon == std::string::npos || !parseBounded(text.substr(0, colon), 1, 250, a))
        return false;
    // The sign is taken off here because parseBounded() accepts digits only. "-15" becomes
    // magnitude 15 and value -15; a lone "-" leaves nothing and fails, and so does "--15".
    std::string v = text.substr(colon + 1);
    const bool negative = !v.empty() && v[0] == '-';
    if (negative)
        v.erase(0, 1);
    unsigned magnitude = 0;
    // The magnitude is held to the wider side of the range, so that the sign can be put back
    // without overflow. The exact limits are tested afterwards: with 0..1000000, "-5" passes here
    // as 5 and is refused below as -5.
    if (!parseBounded(v, 0, static_cast<unsigned long>(std::max(-lo, hi)), magnitude))
        return false;
    value = negative ? -long(magnitude) : long(magnitude);
    if (value < lo || value > hi)
        return false;
    station = static_cast<std::uint8_t>(a);
    return true;
}

} // namespace

std::vector<std::uint8_t> stationAddresses(const Options &o)
{
    // A non-empty --stations list wins outright: the single address is not added to it.
    return o.stations.empty() ? std::vector<std::uint8_t>{o.address} : o.stations;
}

// The loop index moves on by itself when an option takes its value from the next argument.
// Repeating a numeric option keeps the last value, while --drift and --die add an entry each time.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error)
{
    struct Numeric {
        const char *name;
        unsigned long lo, hi;
        unsigned *target;
    };
    Options o;
    // The table writes through unsigned pointers, but o.address is a single byte, so the number is
    // collected here and copied over after the loop.
    unsigned address = o.address;
    const Numeric numerics[] = {
        {"--address", 1, 250, &address},
        {"--baud", 0, 1000000, &o.baud}, // the five rates are checked below
        {"--delay", 0, 10000, &o.delayMs},
        {"--split", 1, 64, &o.split},
        {"--split-gap", 0, 1000, &o.splitGapMs},
        {"--noise", 0, 65536, &o.noise},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only names starting with "--" are split at "=": "--baud=9600" becomes name "--baud" and
        // value "9600", while a device path containing "=" stays whole.
        if (name.rfind("--", 0) == 0) {
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }

        bool flag = true;
        if (name == "--help" || name == "-h")
            o.help = true;
        else if (name == "--pace")
            o.pace = true;
        else if (name == "--bad-crc")
            o.badCrc = true;
        else if (name == "--steady")
            o.steady = true;
        else if (name == "--stay")
            o.stay = true;
        else if (name == "--match-speed")
            o.matchSpeed = true;
        else
            flag = false;
        if (flag) {
            // Without this test "--pace=0" would switch pacing on. --help is an ordinary flag too,
            // so a later mistake in the arguments is still reported.
            if (inlineValue) {
                error = name + " takes no value";
                return std::nullopt;
            }
            continue;
        }

        // The option's value, inline or the next argument.
        const auto takeValue = [&](std::string &value) {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like. "--delay --pace" therefore
                // tries "--pace" as the number and fails, instead of switching pacing on.
                value = args[++i];
                return true;
            }
            error = name + " needs a value";
            return false;
        };

        if (name == "--stations") {
            std::string value;
            if (!takeValue(value))
                return std::nullopt;
            if (!parseStations(value, o.stations)) {
                error = "--stations takes distinct addresses 1..250 separated by commas, not '" + value + "'";
                return std::nullopt;
            }
            continue;
        }

        if (name == "--drift" || name == "--die") {
            std::string value;
            if (!takeValue(value))
                return std::nullopt;
            const bool drift = name == "--drift";
            std::uint8_t station = 0;
            long v = 0;
            // One parser serves both options with different limits: a drift may be negative, a
            // count of reads may not.
            if (!parseStationPair(value, drift ? -1000 : 0, drift ? 1000 : 1000000, station, v)) {
                error = drift ? "--drift takes STATION:RATE, a station 1..250 and hundredths of a degree per read "
                                "-1000..1000, not '" + value + "'"
                              : "--die takes STATION:AFTER, a station 1..250 and reads 0..1000000, not '" + value + "'";
                return std::nullopt;
            }
            if (drift)
                o.drifts.emplace_back(station, int(v));
            else
                o.deaths.emplace_back(station, unsigned(v));
            continue;
        }

        const Numeric *numeric = nullptr;
        for (const auto &n : numerics)
            if (name == n.name)
                numeric = &n;
        if (numeric) {
            std::string value;
            if (!takeValue(value))
                return std::nullopt;
            if (!parseBounded(value, numeric->lo, numeric->hi, *numeric->target)) {
                error = name + " must be a whole number in " + std::to_string(numeric->lo) + ".."
                      + std::to_string(numeric->hi) + ", not '" + value + "'";
                return std::nullopt;
            }
            continue;
        }

        // A lone "-" is not treated as an option and falls through to the device.
        if (name.size() > 1 && name[0] == '-') {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!o.device.empty()) {
            error = "only one device may be given";
            return std::nullopt;
        }
        o.device = name;
    }

    // The table's range for --baud is only a coarse bound: 5000 passes there and is refused here.
    if (!isSupportedBaud(o.baud)) {
        error = "--baud must be 2400, 4800, 9600, 19200 or 38400";
        return std::nullopt;
    }
    // This copy has to come before stationAddresses(), which falls back on o.address; otherwise
    // the checks below would compare with the default address.
    o.address = static_cast<std::uint8_t>(address);
    const auto onLine = stationAddresses(o);
    const auto known = [&](std::uint8_t st) { return std::find(onLine.begin(), onLine.end(), st) != onLine.end(); };
    // Checked after the loop so that the order of options does not matter: "--drift 7:5 --stations
    // 1,7" is as good as the reverse.
    for (const auto &d : o.drifts)
        if (!known(d.first)) {
            error = "--drift names station " + std::to_string(d.first) + ", which is not on the line";
            return std::nullopt;
        }
    for (const auto &d : o.deaths)
        if (!known(d.first)) {
            error = "--die names station " + std::to_string(d.first) + ", which is not on the line";
            return std::nullopt;
        }
    return o;
}

// The ranges and defaults in this text are typed by hand. They repeat the table in parseOptions()
// and the initial values in Options, so a change there has to be made here as well.
std::string usageText(const std::string &program)
{
    return "usage: " + program + " [options] [device]\n"
           "A simulated ZPV-4120 controller (Modbus RTU slave). Without a device it makes a\n"
           "pseudo-terminal and prints the path to open as the first line of its output.\n"
           "  --address N     station address, 1..250 (1)\n"
           "  --stations LIST several controllers on the line, such as 1,7,42, each with\n"
           "                  its own registers; the address read then comes back as a\n"
           "                  collision (overlaid bytes with a broken CRC)\n"
           "                  Without --steady each controller after the first reads the\n"
           "                  room a little off (within 0.12 C and 0.3 %RH), as real\n"
           "                  sensors do\n"
           "  --drift S:RATE  controller S reads RATE hundredths of a degree more at each\n"
           "                  read of its registers, -1000..1000 (may be repeated)\n"
           "  --die S:AFTER   controller S answers AFTER reads of its registers, then\n"
           "                  nothing at all, 0..1000000 (may be repeated)\n"
           "  --baud N        start line speed: 2400, 4800, 9600, 19200 or 38400 (9600)\n"
           "  --steady        fixed 25.34 C and 60.00 %RH, for byte-exact tests\n"
           "  --delay MS      wait before each reply, 0..10000 (0)\n"
           "  --split N       send each reply in N pieces, 1..64 (1)\n"
           "  --split-gap MS  pause between pieces, 0..1000 (5)\n"
           "  --pace          write at line speed, 10 bits per byte\n"
           "  --bad-crc       corrupt the CRC of every reply\n"
           "  --noise N       send N random bytes before each reply, 0..65536 (0)\n"
           "  --match-speed   answer only when the speed the tool set on the pseudo-terminal\n"
           "                  is the controller's own; at another speed send a few garbage\n"
           "                  bytes instead, as a UART at the wrong rate delivers\n"
           "  --stay          keep running however long the other end stays closed, and\n"
           "                  end when the process that started it ends (./run uses this)\n"
           "  --help          show this text\n"
           "It ends on SIGTERM or SIGINT. Without --stay it also ends by itself when the\n"
           "other end, once opened, stays closed for more than a second.\n";
}

} // namespace zpvsim
