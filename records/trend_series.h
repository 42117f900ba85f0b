#pragma once
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace zpv::rec {

// The numbers the chart draws, taken from each register read that reached
// their rows. Times in seconds since 1970 (the chart's time axis).
class TrendSeries {
public:
    static constexpr std::size_t kDefaultCap = 1800000;
    explicit TrendSeries(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    // rowMask: bit k set when the read wrote row k; values: the numbers those
    // rows show (a reached row without one clears its limit). A read from a
    // faulty frame (good false) draws nothing: its numbers are not the
    // controller's and would only blow up the scale.
    void add(TimeUs t, unsigned rowMask, const std::array<std::optional<double>, 13> &values, bool good = true);

    struct Series {
        std::deque<double> t;
        std::deque<double> v;
    };
    const Series &temperature() const { return m_temperature; }
    const Series &humidity() const { return m_humidity; }
    const Series &relay() const { return m_relay; }

    // The last limits read (rows 3, 4, 7, 8).
    std::optional<double> temperatureHigh, temperatureLow, humidityHigh, humidityLow;

private:
    void push(Series &s, double t, double v);

    std::size_t m_cap;
    Series m_temperature, m_humidity, m_relay;
};

} // namespace zpv::rec
