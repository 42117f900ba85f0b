// The tool's command line, as any list of arguments: it ends with 0 or 2, or
// goes on with options that are all within their bounds and never a blank
// device to open.
//
// Input: the arguments, zero-separated.
#include "app/command_line.h"

#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("command line", what);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The usage and the version go nowhere: libFuzzer keeps its own stream
    // for its reports, taken before this runs.
    stdout = std::fopen("/dev/null", "w");
    stderr = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::Reader in(data, size);
    std::vector<std::string> args{"zpv4120"};
    while (!in.done() && args.size() < 64)
        args.push_back(in.piece());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Invocation run;
    const std::optional<int> status = readCommandLine(int(args.size()), argv.data(), &run);
    if (status) {
        check(*status == 0 || *status == 2, "it ends with 0 or 2");
        return 0;
    }
    if (run.mode == RunMode::ReadOnce) {
        const ReadOnceOptions &o = run.readOnce;
        check(o.station >= 1 && o.station <= 249, "a station of 1 to 249");
        check(o.baud == 2400 || o.baud == 4800 || o.baud == 9600 || o.baud == 19200 || o.baud == 38400,
              "one of the five rates");
        check(o.port >= 1 && o.port <= 25 && (o.device.isEmpty() || !o.device.trimmed().isEmpty()),
              "a port of 1 to 25 or a device that names something");
    }
    return 0;
}
