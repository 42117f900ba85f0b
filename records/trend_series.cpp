#include "records/trend_series.h"

namespace zpv::rec {

void TrendSeries::push(Series &s, double t, double v)
{
    if (s.t.size() >= m_cap) {
        s.t.pop_front();
        s.v.pop_front();
    }
    s.t.push_back(t);
    s.v.push_back(v);
}

void TrendSeries::add(TimeUs t, unsigned rowMask, const std::array<std::optional<double>, 13> &values, bool good)
{
    if (!good)
        return;
    const double secs = double(t) / 1e6;
    const auto reached = [&](int row) { return (rowMask >> row & 1u) != 0; };
    const auto take = [&](int row, Series &s) {
        if (!reached(row))
            return;
        if (const auto v = values[std::size_t(row)])
            push(s, secs, *v);
    };
    take(0, m_temperature);
    take(1, m_humidity);
    take(2, m_relay);
    const auto limit = [&](int row, std::optional<double> &out) {
        if (reached(row))
            out = values[std::size_t(row)];
    };
    limit(3, temperatureHigh);
    limit(4, temperatureLow);
    limit(7, humidityHigh);
    limit(8, humidityLow);
}

} // namespace zpv::rec
