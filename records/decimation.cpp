#include "records/decimation.h"

#include <algorithm>

namespace zpv::rec {

std::vector<Point> decimateMinMax(const std::deque<double> &t, const std::deque<double> &v, double x0, double x1,
                                  int columns)
{
    std::vector<Point> out;
    if (t.empty() || x1 <= x0 || columns < 1)
        return out;
    auto first = std::lower_bound(t.begin(), t.end(), x0);
    auto last = std::upper_bound(first, t.end(), x1);
    std::size_t i = std::size_t(first - t.begin());
    std::size_t end = std::size_t(last - t.begin());
    if (i > 0)
        --i; // the point before the span, so the line reaches its left edge
    if (end < t.size())
        ++end;
    if (end - i <= std::size_t(columns) * 2) {
        out.reserve(end - i);
        for (; i < end; ++i)
            out.push_back({t[i], v[i]});
        return out;
    }
    out.reserve(std::size_t(columns) * 2 + 2);
    // A run of equal values is one flat segment: its inner points draw nothing.
    const auto push = [&](std::size_t k) {
        const Point p{t[k], v[k]};
        if (!out.empty() && out.back().x == p.x)
            return;
        if (out.size() >= 2 && out[out.size() - 1].y == p.y && out[out.size() - 2].y == p.y)
            out.back() = p;
        else
            out.push_back(p);
    };
    const double width = (x1 - x0) / columns;
    const auto columnOf = [&](double x) {
        if (x < x0)
            return -1L;
        if (x >= x1)
            return long(columns);
        return long((x - x0) / width);
    };
    while (i < end) {
        const long col = columnOf(t[i]);
        std::size_t j = i, lo = i, hi = i;
        while (j < end && columnOf(t[j]) == col) {
            if (v[j] < v[lo])
                lo = j;
            if (v[j] >= v[hi]) // the last of equal highs: a flat column keeps both its ends
                hi = j;
            ++j;
        }
        // The column's lowest and highest point, in time order.
        push(std::min(lo, hi));
        push(std::max(lo, hi));
        i = j;
    }
    return out;
}

} // namespace zpv::rec
