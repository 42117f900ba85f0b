/*
 * Thins a series sorted by x to the points that matter at a given pixel width, in one pass. Points
 * wait unchanged until they outnumber two a column; then the waiting ones are replayed into
 * columns and later ones go straight there. A column is written out when a point of another column
 * or a gap arrives, so finish() has to run last to flush what is still held.
 */
#include "records/decimation.h"

#include <algorithm>
#include <cmath>

namespace zpv::rec {

MinMaxDecimator::MinMaxDecimator(double x0, double x1, int columns, double gap)
    : m_x0(x0), m_x1(x1), m_width(columns > 0 ? (x1 - x0) / columns : 1), m_gap(gap), m_columns(std::max(columns, 1)),
      m_limit(std::size_t(std::max(columns, 1)) * 2)
{
}

void MinMaxDecimator::addPoint(double x, double y, long column)
{
    // A span that is empty, reversed or has a NaN end takes no points.
    if (m_after || !(m_x1 > m_x0))
        return;
    // The gap and prevX are read here because m_last is overwritten further down.
    const bool gapBefore = m_haveLast && x - m_last.x > m_gap;
    const double prevX = m_last.x;
    // Segments for the marks: a segment of one point stands alone.
    if (!m_haveLast || gapBefore) {
        if (m_segmentCount == 1)
            m_lone.push_back(m_segmentFirst);
        m_segmentFirst = {x, y};
        m_segmentCount = 0;
    }
    ++m_segmentCount;
    m_haveLast = true;
    m_last = {x, y};
    const Taken t{{x, y}, gapBefore, prevX};
    if (x < m_x0) {
        // Only the last point before the span counts.
        m_before = t;
        m_haveBefore = true;
        m_gathering = false;
        return;
    }
    // The held point goes in just ahead of the first point that is not before the span. Its own
    // gap mark is dropped, since the point it would be parted from was never taken.
    if (m_haveBefore) {
        m_haveBefore = false;
        Taken b = m_before;
        b.breakBefore = false;
        take(b, columnOf(b.p.x));
    }
    take(t, column);
    if (x > m_x1)
        m_after = true;
    m_gathering = m_columnMode && m_inColumn && !m_after;
}

void MinMaxDecimator::take(const Taken &t, long column)
{
    if (!m_columnMode) {
        m_waiting.push_back(t);
        if (m_waiting.size() <= m_limit)
            return;
        // Set before the replay, or take() would put each point back among the waiting. With 100
        // columns the 201st point brings this about.
        m_columnMode = true;
        std::vector<Taken> waiting;
        waiting.swap(m_waiting);
        for (const Taken &w : waiting)
            take(w, columnOf(w.p.x));
        return;
    }
    // The column is closed first, so its points land ahead of the NaN that breaks the line.
    if (m_inColumn && (column != m_column || t.breakBefore))
        emitColumn();
    if (t.breakBefore)
        m_out.push_back({(t.prevX + t.p.x) / 2, std::nan("")});
    if (!m_inColumn) {
        m_inColumn = true;
        m_column = column;
        m_lo = m_hi = t.p;
        m_loSeq = m_hiSeq = m_seq;
        ++m_seq;
    } else {
        gather(t.p);
    }
}

void MinMaxDecimator::emitColumn()
{
    // The column's lowest and highest point, in time order.
    if (m_loSeq <= m_hiSeq) {
        push(m_lo);
        push(m_hi);
    } else {
        push(m_hi);
        push(m_lo);
    }
    m_inColumn = false;
}

// A column of one point arrives as both lowest and highest, and the test on x drops the second.
// NaN equals no value, so a flat run is never merged across a break.
void MinMaxDecimator::push(const Point &p)
{
    // A run of equal values is one flat segment: its inner points draw nothing.
    if (!m_out.empty() && m_out.back().x == p.x)
        return;
    if (m_out.size() >= 2 && m_out[m_out.size() - 1].y == p.y && m_out[m_out.size() - 2].y == p.y)
        m_out.back() = p;
    else
        m_out.push_back(p);
}

std::vector<Point> MinMaxDecimator::finish()
{
    if (m_haveBefore) {
        // Every point lies before the span: the last carries the line in.
        m_haveBefore = false;
        Taken b = m_before;
        b.breakBefore = false;
        take(b, columnOf(b.p.x));
    }
    if (m_segmentCount == 1)
        m_lone.push_back(m_segmentFirst);
    m_segmentCount = 0;
    if (!m_columnMode) {
        std::vector<Point> out;
        out.reserve(m_waiting.size() + 4);
        for (std::size_t i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting[i].breakBefore && i > 0)
                out.push_back({(m_waiting[i].prevX + m_waiting[i].p.x) / 2, std::nan("")});
            out.push_back(m_waiting[i].p);
        }
        m_waiting.clear();
        return out;
    }
    if (m_inColumn)
        emitColumn();
    return std::move(m_out);
}

std::vector<Point> decimateMinMax(const std::deque<double> &t, const std::deque<double> &v, double x0, double x1,
                                  int columns)
{
    if (t.empty() || x1 <= x0 || columns < 1)
        return {};
    MinMaxDecimator d(x0, x1, columns);
    // From the last point before the span on.
    auto first = std::lower_bound(t.begin(), t.end(), x0);
    // When every time lies before x0, lower_bound gives the end and the step back picks the last
    // point.
    std::size_t i = std::size_t(first - t.begin());
    if (i > 0)
        --i;
    for (; i < t.size() && !d.done(); ++i)
        d.add(t[i], v[i]);
    return d.finish();
}

} // namespace zpv::rec
