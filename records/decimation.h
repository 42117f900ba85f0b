#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace zpv::rec {

struct Point {
    double x, y;
};

// The points of (t, v), sorted by t, that draw the same line as all of them in
// [x0, x1] split into `columns` pixel columns: each column keeps its lowest
// and highest point, in time order; runs of equal values keep their ends
// only; one point each side of the span carries the line to the edge. Fewer
// points than two a column pass through as they are.
std::vector<Point> decimateMinMax(const std::deque<double> &t, const std::deque<double> &v, double x0, double x1,
                                  int columns);

} // namespace zpv::rec
