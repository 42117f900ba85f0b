#pragma once
#include "records/line_time.h"

#include <cstddef>
#include <cstdint>

namespace zpv::rec {

// A request past its reply time-out counts as unanswered ("无应答").
// Turnaround allowance: the controller's own plus what an adapter and the
// scheduler add; a time-out from the line is never under the floor, which
// leaves room for a busy machine.
constexpr int kReplyTurnaroundMs = 25;
constexpr int kMinReplyTimeoutMs = 300;
constexpr int kMaxReplyTimeoutMs = 60000;

// The request's and its reply's line time with their frame gaps plus the
// turnaround allowance, whole milliseconds up, at least kMinReplyTimeoutMs.
int defaultReplyTimeoutMs(const std::uint8_t *request, std::size_t len, const LineFormat &line);

} // namespace zpv::rec
