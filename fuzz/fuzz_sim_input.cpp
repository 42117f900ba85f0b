// The simulator's two inputs from outside: its command line and the bytes
// of the line. Options taken are within their bounds (no option can stall a
// run); every request the frame buffer hands on is eight bytes with a right
// CRC, taken from the bytes in the order they came.
//
// Input: a first byte splitting the rest into the options (zero-separated)
// and the line's bytes, which arrive in chunks whose sizes the line's own
// bytes choose.
#include "sim/frame_buffer.h"
#include "sim/options.h"

#include "codec/crc16.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("simulator input", what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t split = std::min<std::size_t>(size - 1, data[0]);
    fuzzsupport::Reader opts(data + 1, split);
    std::vector<std::string> args;
    while (!opts.done())
        args.push_back(opts.piece());
    std::string error;
    if (const auto o = zpvsim::parseOptions(args, error)) {
        check(o->address >= 1 && o->address <= 250, "an address of 1 to 250");
        check(o->baud == 2400 || o->baud == 4800 || o->baud == 9600 || o->baud == 19200 || o->baud == 38400,
              "one of the five rates");
        check(o->delayMs <= 10000 && o->split >= 1 && o->split <= 64 && o->splitGapMs <= 1000 && o->noise <= 65536,
              "every number within its bound");
        const auto stations = zpvsim::stationAddresses(*o);
        check(!stations.empty(), "at least one controller on the line");
        for (std::uint8_t s : stations)
            check(s >= 1 && s <= 250, "each station 1 to 250");
    } else {
        check(!error.empty(), "a refused command line says why");
    }

    const std::uint8_t *line = data + 1 + split;
    const std::size_t lineSize = size - 1 - split;
    zpvsim::FrameBuffer buffer;
    std::string handed; // the frames handed on, one after the other
    std::size_t at = 0;
    while (at < lineSize) {
        const std::size_t chunk = std::min<std::size_t>(lineSize - at, 1 + line[at] % 16);
        buffer.append(line + at, chunk);
        at += chunk;
        while (const auto f = buffer.next()) {
            const std::uint16_t crc = zpv::crc16Modbus(f->data(), 6);
            check((*f)[6] == (crc & 0xFF) && (*f)[7] == (crc >> 8), "a request has its right CRC");
            handed.append(reinterpret_cast<const char *>(f->data()), f->size());
        }
    }
    // What was handed on is the line's bytes in order, some left out.
    std::size_t j = 0;
    for (std::size_t i = 0; i < lineSize && j < handed.size(); ++i)
        if (char(line[i]) == handed[j])
            ++j;
    check(j == handed.size(), "frames come from the bytes in the order they came");
    return 0;
}
