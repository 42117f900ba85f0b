#include "records/trend_series.h"

#include "codec/reply_decoder.h"

#include <algorithm>
#include <cmath>

namespace zpv::rec {

namespace {

double secondsOf(TimeUs t) { return double(t) / 1e6; }

bool drawn(const Reading &r, int station, int row)
{
    return r.verdict == Verdict::Good && (station == kAllStations || r.station == station) && (r.written >> row & 1u);
}

bool anyDrawn(const Reading &r, int station)
{
    return r.verdict == Verdict::Good && (station == kAllStations || r.station == station) && (r.written & 7u);
}

} // namespace

std::size_t firstRowFrom(const ReadingsTable &table, double seconds)
{
    const auto it = std::lower_bound(table.rows.begin(), table.rows.end(), seconds,
                                     [](const Reading &r, double s) { return secondsOf(r.time) < s; });
    return std::size_t(it - table.rows.begin());
}

TrendLine trendLine(const ReadingsTable &table, int station, int row, double x0, double x1, int columns,
                    double gapSeconds)
{
    TrendLine line;
    line.lo = INFINITY;
    line.hi = -INFINITY;
    if (table.rows.empty() || !(x1 > x0))
        return line;
    MinMaxDecimator d(x0, x1, columns, gapSeconds);
    std::size_t i = firstRowFrom(table, x0);
    // The station's last point before the span, to carry the line in.
    for (std::size_t j = i; j-- > 0;)
        if (drawn(table.rows[j], station, row)) {
            i = j;
            break;
        }
    for (; i < table.rows.size() && !d.done(); ++i) {
        const Reading &r = table.rows[i];
        if (!drawn(r, station, row))
            continue;
        const double x = secondsOf(r.time), y = zpv::rowValue(row, r.registers[std::size_t(row)]);
        if (x >= x0 && x <= x1) {
            line.lo = std::min(line.lo, y);
            line.hi = std::max(line.hi, y);
        }
        d.add(x, y);
    }
    line.points = d.finish();
    line.lone = d.lonePoints();
    return line;
}

TrendSpan trendSpan(const ReadingsTable &table, int station)
{
    TrendSpan s;
    const auto &rows = table.rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (anyDrawn(rows[i], station)) {
            s.any = true;
            s.first = secondsOf(rows[i].time);
            break;
        }
    if (!s.any)
        return s;
    for (std::size_t i = rows.size(); i-- > 0;)
        if (anyDrawn(rows[i], station)) {
            s.last = secondsOf(rows[i].time);
            break;
        }
    return s;
}

double gapSeconds(const ReadingsTable &table, int station, double x0)
{
    std::vector<double> spacings;
    double last = NAN;
    for (std::size_t i = firstRowFrom(table, x0); i < table.rows.size() && spacings.size() < 64; ++i) {
        const Reading &r = table.rows[i];
        if (!anyDrawn(r, station))
            continue;
        const double x = secondsOf(r.time);
        if (!std::isnan(last))
            spacings.push_back(x - last);
        last = x;
    }
    if (spacings.size() < 2)
        return INFINITY;
    std::nth_element(spacings.begin(), spacings.begin() + std::ptrdiff_t(spacings.size() / 2), spacings.end());
    return std::max(0.3, 3.5 * spacings[spacings.size() / 2]);
}

} // namespace zpv::rec
