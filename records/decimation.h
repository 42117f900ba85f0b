#pragma once
#include <cstddef>
#include <deque>
#include <limits>
#include <vector>

namespace zpv::rec {

struct Point {
    double x, y;
};

// Takes points sorted by x one at a time and keeps those that draw the same
// line as all of them in [x0, x1] split into `columns` pixel columns: each
// column keeps its lowest and highest point, in time order; runs of equal
// values keep their ends only; one point each side of the span carries the
// line to the edge. Fewer points than two a column pass through as they are.
// Two points further apart than `gap` are not joined: a NaN point between
// them breaks the line, and a point with such a gap on both sides (or alone)
// is also listed as standing alone, to be marked.
class MinMaxDecimator {
public:
    MinMaxDecimator(double x0, double x1, int columns, double gap = std::numeric_limits<double>::infinity());
    void add(double x, double y) { add(x, y, columnOf(x)); }
    // add(x, y) with x's pixel column, columnOf(x), already known (decimators
    // of one span share it).
    void add(double x, double y, long column)
    {
        // Most points fall inside the column being gathered, after the last
        // without a gap and not past x1: they only move its lowest or highest
        // point. That column holds a point of the span, so a point before the
        // span (column -1) is never one of them.
        if (m_gathering && column == m_column && x <= m_x1 && !(x - m_last.x > m_gap)) {
            ++m_segmentCount;
            m_last = {x, y};
            gather({x, y});
            return;
        }
        addPoint(x, y, column);
    }
    // The pixel column x falls in: -1 before the span, `columns` from x1 on.
    long columnOf(double x) const
    {
        if (x < m_x0)
            return -1L;
        if (x >= m_x1)
            return long(m_columns);
        return long((x - m_x0) / m_width);
    }
    // The line's points; call once, after the last add.
    std::vector<Point> finish();
    const std::vector<Point> &lonePoints() const { return m_lone; }
    // True once a point past x1 was taken: later points change nothing.
    bool done() const { return m_after; }

private:
    struct Taken {
        Point p;
        bool breakBefore; // a gap lies between it and the point before
        double prevX;     // that point's x
    };
    void addPoint(double x, double y, long column);
    void take(const Taken &t, long column);
    void gather(const Point &p)
    {
        if (p.y < m_lo.y) {
            m_lo = p;
            m_loSeq = m_seq;
        }
        if (p.y >= m_hi.y) { // the last of equal highs: a flat column keeps both its ends
            m_hi = p;
            m_hiSeq = m_seq;
        }
        ++m_seq;
    }
    void emitColumn();
    void push(const Point &p);

    double m_x0, m_x1, m_width, m_gap;
    int m_columns;
    bool m_haveBefore = false, m_after = false, m_haveLast = false;
    Taken m_before{};
    Point m_last{};
    // Segment bookkeeping for points standing alone.
    Point m_segmentFirst{};
    std::size_t m_segmentCount = 0;
    // Until more points than two a column came, they wait here as they are.
    std::vector<Taken> m_waiting;
    bool m_columnMode = false;
    std::size_t m_limit;
    // The column being gathered.
    bool m_inColumn = false;
    long m_column = 0;
    Point m_lo{}, m_hi{};
    std::size_t m_loSeq = 0, m_hiSeq = 0, m_seq = 0;
    std::vector<Point> m_out, m_lone;
    // In columns, inside one, after a point of the span and none waiting
    // before it: the next point of this column can simply be gathered.
    bool m_gathering = false;
};

// decimateMinMax over whole series, with no gaps.
std::vector<Point> decimateMinMax(const std::deque<double> &t, const std::deque<double> &v, double x0, double x1,
                                  int columns);

} // namespace zpv::rec
