#pragma once
#include "records/decimation.h"
#include "records/readings_record.h"

#include <array>
#include <optional>
#include <vector>

namespace zpv::rec {

// What the chart draws, read straight from the readings record: each
// station's good readings, rows 0 (temperature), 1 (humidity) and 2 (relay),
// in seconds since 1970 (the chart's time axis). A reading from a faulty
// frame draws nothing: its numbers are not the controller's and would only
// blow up the scale.

// Any station.
constexpr int kAllStations = -1;

struct TrendLine {
    std::vector<Point> points; // decimated, NaN where a gap breaks the line
    std::vector<Point> lone;   // points with no neighbour to join, to be marked
    double lo = 0, hi = 0;     // the values' range in the span (lo > hi when none)
};

// Row `row` of the station's good readings that wrote it, drawn in [x0, x1]
// on `columns` pixel columns; readings further apart than gapSeconds are not
// joined.
TrendLine trendLine(const ReadingsTable &table, int station, int row, double x0, double x1, int columns,
                    double gapSeconds);
// The lines of rows 0, 1 and 2 that `rows` names (bit k: row k), each as
// trendLine gives it, in one pass over the table; the others stay empty.
std::array<TrendLine, 3> trendLines(const ReadingsTable &table, int station, unsigned rows, double x0, double x1,
                                    int columns, double gapSeconds);

// The times of the first and last good reading of the station (or of any).
struct TrendSpan {
    bool any = false;
    double first = 0, last = 0;
};
TrendSpan trendSpan(const ReadingsTable &table, int station);

// "A few periods": three and a half times the usual spacing of the
// station's good readings around x0 (the median of up to 64), never under
// 0.3 s; infinite when there are too few to tell.
double gapSeconds(const ReadingsTable &table, int station, double x0);

// The first row at or after t (rows are in time order).
std::size_t firstRowFrom(const ReadingsTable &table, double seconds);

} // namespace zpv::rec
