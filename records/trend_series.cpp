/*
 * Reads chart lines straight from the time-ordered readings table. trendLines finds the first row
 * of the span by binary search, looks back for each line's last earlier point, then feeds one
 * forward pass into a decimator per line. gapSeconds estimates from the readings' own spacing how
 * far apart two points may be and still be joined, and trendSpan gives the extent of the data.
 * Nothing is kept between calls.
 */
#include "records/trend_series.h"

#include "codec/reply_decoder.h"

#include <algorithm>
#include <cmath>

namespace zpv::rec {

namespace {

double secondsOf(TimeUs t) { return double(t) / 1e6; }

bool anyDrawn(const Reading &r, int station)
{
    // The mask keeps bits 0 to 2, so a reading that wrote none of the three drawn rows does not
    // count.
    return r.verdict == Verdict::Good && (station == kAllStations || r.station == station) && (r.written & 7u);
}

} // namespace

std::size_t firstRowFrom(const ReadingsTable &table, double seconds)
{
    // Compares in converted seconds, the same numbers trendLines tests against x0, so both agree
    // on which reading lies at the edge.
    const auto it = std::lower_bound(table.rows.begin(), table.rows.end(), seconds,
                                     [](const Reading &r, double s) { return secondsOf(r.time) < s; });
    return std::size_t(it - table.rows.begin());
}

TrendLine trendLine(const ReadingsTable &table, int station, int row, double x0, double x1, int columns,
                    double gapSeconds)
{
    // row must be 0 to 2, as it is both a bit in the mask and an index into the three lines.
    return std::move(trendLines(table, station, 1u << row, x0, x1, columns, gapSeconds)[std::size_t(row)]);
}

std::array<TrendLine, 3> trendLines(const ReadingsTable &table, int station, unsigned rows, double x0, double x1,
                                    int columns, double gapSeconds)
{
    std::array<TrendLine, 3> lines;
    for (TrendLine &line : lines) {
        // The inverted range makes the first value set both ends, and leaves lo > hi when there is
        // none.
        line.lo = INFINITY;
        line.hi = -INFINITY;
    }
    rows &= 7u;
    // Written as a negation so that a NaN bound is turned away as well.
    if (table.rows.empty() || !(x1 > x0) || !rows)
        return lines;
    std::array<MinMaxDecimator, 3> d{MinMaxDecimator(x0, x1, columns, gapSeconds),
                                     MinMaxDecimator(x0, x1, columns, gapSeconds),
                                     MinMaxDecimator(x0, x1, columns, gapSeconds)};
    const bool anyStation = station == kAllStations;
    const auto ofStation = [&](const Reading &r) {
        return r.verdict == Verdict::Good && (anyStation || r.station == station);
    };
    const std::size_t from = firstRowFrom(table, x0);
    // Each row from the station's last point of it before the span, to carry the line in.
    std::array<std::size_t, 3> start{from, from, from};
    unsigned looking = rows;
    // Stops once each wanted row has been found; a row never written before the span sends it back
    // to the table's start.
    for (std::size_t j = from; looking && j-- > 0;) {
        const Reading &r = table.rows[j];
        // With looking 111 and written 011 in binary, rows 0 and 1 start here and only row 2 is
        // still looked for.
        const unsigned found = ofStation(r) ? looking & r.written : 0u;
        for (std::size_t k = 0; k < 3; ++k)
            if (found >> k & 1u)
                start[k] = j;
        looking &= ~found;
    }
    std::size_t i = from;
    for (std::size_t k = 0; k < 3; ++k)
        if (rows >> k & 1u)
            i = std::min(i, start[k]);
    // Rows still taking points: a line is done once a point past x1 was taken.
    unsigned taking = rows;
    // Readings often repeat a register: its number is the one made before.
    std::array<long, 3> lastRegister{-1, -1, -1};
    std::array<double, 3> lastValue{};
    auto it = table.rows.begin() + std::ptrdiff_t(i);
    for (const auto end = table.rows.end(); it != end && taking; ++it, ++i) {
        const Reading &r = *it;
        if (!ofStation(r))
            continue;
        const unsigned now = taking & r.written;
        if (!now)
            continue;
        const double x = secondsOf(r.time);
        // The three decimators share span and column count, so the column worked out by one serves
        // them all.
        const long column = d[0].columnOf(x);
        const bool inSpan = x >= x0 && x <= x1;
        for (std::size_t k = 0; k < 3; ++k) {
            // The pass begins at the earliest start, so the other rows skip readings before their
            // own. With starts 90, 95 and 100, reading 90 goes to row 0 alone.
            if (!(now >> k & 1u) || i < start[k])
                continue;
            if (r.registers[k] != lastRegister[k]) {
                lastRegister[k] = r.registers[k];
                lastValue[k] = zpv::rowValue(int(k), r.registers[k]);
            }
            const double y = lastValue[k];
            // Points outside the span carry the line to the edges but must not stretch the value
            // range.
            if (inSpan) {
                lines[k].lo = std::min(lines[k].lo, y);
                lines[k].hi = std::max(lines[k].hi, y);
            }
            d[k].add(x, y, column);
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

// Scans inward from both ends and stops at the first hit on each side; a single good reading gives
// first equal to last.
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
    // With an infinite gap no distance counts as a break, so sparse readings stay joined.
    if (spacings.size() < 2)
        return INFINITY;
    // The median keeps one long pause from widening the gap: spacings 1, 1, 1 and 10 take index 2,
    // which is 1, and return 3.5. Spacings of 0.05 would give 0.175 and are raised to 0.3.
    std::nth_element(spacings.begin(), spacings.begin() + std::ptrdiff_t(spacings.size() / 2), spacings.end());
    return std::max(0.3, 3.5 * spacings[spacings.size() / 2]);
}

} // namespace zpv::rec
