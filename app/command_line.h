#pragma once
#include <optional>

// zpv4120's few options. Without any it opens the window as always.
enum class RunMode { Window, ReadOnce };

// Reads every argument before the application exists, so it needs no
// display: --help and --version print and give the exit status 0, an unknown
// argument or options that cannot go together print the usage to stderr and
// give 2. Otherwise empty, with the mode in `mode`; --read-once then picks
// the offscreen platform unless one is chosen already.
std::optional<int> readCommandLine(int argc, char **argv, RunMode *mode);
