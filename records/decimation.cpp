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
    if (end - i <= std::size_t(columns) * 4) {
        out.reserve(end - i);
        for (; i < end; ++i)
            out.push_back({t[i], v[i]});
        return out;
    }
    out.reserve(std::size_t(columns) * 4 + 2);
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
            if (v[j] > v[hi])
                hi = j;
            ++j;
        }
        const std::size_t lastInColumn = j - 1;
        std::size_t keep[4] = {i, lo, hi, lastInColumn};
        std::sort(keep, keep + 4);
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back({t[keep[k]], v[keep[k]]});
        i = j;
    }
    return out;
}

} // namespace zpv::rec
