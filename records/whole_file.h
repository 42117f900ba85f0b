#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace zpv::rec {

// Writes a whole file; false with the reason in *errorText. The content goes
// to a new file beside the target, which takes the target's name only once
// all of it is on the disk: a failed save leaves an older file of that name
// as it was, and no piece of the new one behind. A device or a pipe given as
// the target is written in place.
bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText);

// Content made a piece at a time, so that a large file is never held whole:
// each call puts the next piece into out (given empty) and returns false
// once nothing is left.
using NextPiece = std::function<bool(std::string &out)>;
// The same whole-or-nothing write, each piece written as it is made.
bool writeWholeFile(const std::filesystem::path &path, const NextPiece &next, std::string *errorText);

} // namespace zpv::rec
