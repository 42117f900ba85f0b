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
    return std::move(trendLines(table, station, 1u << row, x0, x1, columns, gapSeconds)[std::size_t(row)]);
}

std::array<TrendLine, 3> trendLines(const ReadingsTable &table, int station, unsigned rows, double x0, double x1,
                                    int columns, double gapSeconds)
{
    std::array<TrendLine, 3> lines;
    for (TrendLine &line : lines) {
        line.lo = INFINITY;
        line.hi = -INFINITY;
    }
    rows &= 7u;
    if (table.rows.empty() || !(x1 > x0) || !rows)
        return lines;
    std::array<MinMaxDecimator, 3> d{MinMaxDecimator(x0, x1, columns, gapSeconds),
                                     MinMaxDecimator(x0, x1, columns, gapSeconds),
                                     MinMaxDecimator(x0, x1, columns, gapSeconds)};
    const std::size_t from = firstRowFrom(table, x0);
    // Each row from the station's last point of it before the span, to carry the line in.
    std::array<std::size_t, 3> start{from, from, from};
    for (int k = 0; k < 3; ++k)
        if (rows >> k & 1u)
            for (std::size_t j = from; j-- > 0;)
                if (drawn(table.rows[j], station, k)) {
                    start[std::size_t(k)] = j;
                    break;
                }
    std::size_t i = from;
    for (int k = 0; k < 3; ++k)
        if (rows >> k & 1u)
            i = std::min(i, start[std::size_t(k)]);
    // Rows still taking points: a line is done once a point past x1 was taken.
    unsigned taking = rows;
    for (; i < table.rows.size() && taking; ++i) {
        const Reading &r = table.rows[i];
        if (r.verdict != Verdict::Good || (station != kAllStations && r.station != station))
            continue;
        const unsigned now = taking & r.written;
        if (!now)
            continue;
        const double x = secondsOf(r.time);
        for (std::size_t k = 0; k < 3; ++k) {
            if (!(now >> k & 1u) || i < start[k])
                continue;
            const double y = zpv::rowValue(int(k), r.registers[k]);
            if (x >= x0 && x <= x1) {
                lines[k].lo = std::min(lines[k].lo, y);
                lines[k].hi = std::max(lines[k].hi, y);
            }
            d[k].add(x, y);
            if (d[k].done())
                taking &= ~(1u << k);
        }
    }
    for (std::size_t k = 0; k < 3; ++k)
        if (rows >> k & 1u) {
            lines[k].points = d[k].finish();
            lines[k].lone = d[k].lonePoints();
        }
    return lines;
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
