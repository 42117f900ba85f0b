#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zpv::rec {

// Writes a whole file; false with the reason in *errorText. The content goes
// to a new file beside the target, which takes the target's name only once
// all of it is on the disk: a failed save leaves an older file of that name
// as it was, and no piece of the new one behind. A device or a pipe given as
// the target is written in place, opened without waiting: a pipe nobody reads
// is refused, one that takes no more for now is waited on until *cancel is set.
bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText,
                    const std::atomic<bool> *cancel = nullptr);

// Content made a piece at a time, so that a large file is never held whole:
// each call puts the next piece into out (given empty) and returns false
// once nothing is left.
using NextPiece = std::function<bool(std::string &out)>;
// The same whole-or-nothing write, each piece written as it is made.
bool writeWholeFile(const std::filesystem::path &path, const NextPiece &next, std::string *errorText,
                    const std::atomic<bool> *cancel = nullptr);

// The hidden name a save writes beside `target` first: a dot, the target's
// name and `suffix` (ASCII), the name cut at a character's edge so that the
// whole stays within the 255 bytes (UTF-16 units on Windows) a folder takes.
std::filesystem::path hiddenNameBeside(const std::filesystem::path &target, std::string_view suffix);

} // namespace zpv::rec
