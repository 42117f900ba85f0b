#pragma once
#include <QStringList>

#include <optional>

// zpv4120's few options. Without any it opens the window as always.
enum class RunMode { Window, ReadOnce };

// Runs before the application exists, so it needs no display: --help and
// --version print and give the exit status; --read-once picks the offscreen
// platform unless one is chosen already.
std::optional<int> runInformationOptions(int argc, char **argv);

// The arguments Qt left over (the program first). Empty, after printing the
// usage to stderr, when one of them is not an option of the tool.
std::optional<RunMode> chosenMode(const QStringList &arguments);
