#pragma once
#include "read_once.h"

#include <optional>

// zpv4120's few options. Without any it opens the window as always.
enum class RunMode { Window, ReadOnce };

struct Invocation {
    RunMode mode = RunMode::Window;
    ReadOnceOptions readOnce;
};

// Reads every argument before the application exists, so it needs no
// display: --help and --version print and give the exit status 0, an unknown
// argument, a missing or out-of-range value or options that cannot go
// together print the usage to stderr and give 2. Otherwise empty, with what
// to do in `run`; --read-once then picks the offscreen platform unless one is
// chosen already.
std::optional<int> readCommandLine(int argc, char **argv, Invocation *run);
