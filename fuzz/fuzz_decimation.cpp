// The chart's decimation for any series and span: what it keeps are points
// of the series, in time order, never more than there are, and every pixel
// column's lowest and highest point lies on the line drawn (a kept point, or
// inside a flat run whose inner points were left out).
//
// Input: one byte of columns (1..256), two bytes for the span's ends, then
// pairs of a time step byte and a value byte. Times rise, as the clock's do.
#include "records/decimation.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("decimation", what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    if (size < 3)
        return 0;
    fuzzsupport::Reader in(data, size);
    const int columns = 1 + in.byte();
    const double x0 = double(std::int8_t(in.byte())) * 4;
    const double x1 = x0 + 1 + double(in.byte()) * 4;
    std::deque<double> t, v;
    double now = -600;
    while (!in.done()) {
        now += 0.25 + double(in.byte() % 8);
        t.push_back(now);
        v.push_back(double(std::int8_t(in.byte())) / 4);
    }
    const std::vector<Point> kept = decimateMinMax(t, v, x0, x1, columns);
    check(kept.size() <= t.size(), "no more points than the series has");
    std::multiset<std::pair<double, double>> all;
    for (std::size_t i = 0; i < t.size(); ++i)
        all.insert({t[i], v[i]});
    std::vector<Point> line; // the points drawn; a gap mark (no value) breaks the line
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (std::isnan(kept[i].y)) {
            check(i > 0 && i + 1 < kept.size() && kept[i - 1].x < kept[i].x && kept[i].x < kept[i + 1].x,
                  "a gap mark lies between two points");
            continue;
        }
        check(all.count({kept[i].x, kept[i].y}) > 0, "each point kept is one of the series");
        if (i)
            check(kept[i - 1].x < kept[i].x, "in time order");
    }
    // Is (x, y) on the line drawn: a kept point, or on a flat stretch between two.
    const auto onLine = [&](double x, double y) {
        auto it = std::upper_bound(kept.begin(), kept.end(), x, [](double a, const Point &p) { return a < p.x; });
        if (it == kept.begin())
            return false;
        const Point &left = *(it - 1);
        if (left.x == x)
            return left.y == y;
        return it != kept.end() && left.y == y && it->y == y;
    };
    // Each column of the span: some point with its lowest, and some with its
    // highest value, is drawn.
    const double width = (x1 - x0) / columns;
    const auto column = [&](double x) { return long(std::min<double>(columns - 1, std::floor((x - x0) / width))); };
    std::map<long, std::pair<double, double>> extremes;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] < x0 || t[i] > x1)
            continue;
        auto [it, fresh] = extremes.try_emplace(column(t[i]), v[i], v[i]);
        if (!fresh)
            it->second = {std::min(it->second.first, v[i]), std::max(it->second.second, v[i])};
    }
    std::map<long, std::pair<bool, bool>> drawn;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] < x0 || t[i] > x1)
            continue;
        const long c = column(t[i]);
        const auto &e = extremes[c];
        auto &d = drawn[c];
        if (v[i] == e.first && onLine(t[i], v[i]))
            d.first = true;
        if (v[i] == e.second && onLine(t[i], v[i]))
            d.second = true;
    }
    for (const auto &[c, d] : drawn)
        check(d.first && d.second, "each column's lowest and highest point is drawn");
    return 0;
}
