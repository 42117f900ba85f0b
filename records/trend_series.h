#pragma once
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zpv::rec {

// The numbers the chart draws, taken from the row texts of each register read
// that reached them. Times in seconds since 1970 (the chart's time axis).
class TrendSeries {
public:
    static constexpr std::size_t kDefaultCap = 1800000;
    explicit TrendSeries(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    // rowMask: bit k set when the read wrote row k; texts: all thirteen rows.
    // A read from a faulty frame (good false) draws nothing: its numbers are
    // not the controller's and would only blow up the scale.
    void add(TimeUs t, unsigned rowMask, const std::array<std::string, 13> &texts, bool good = true);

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

// The number a row text shows; nothing for a text that is not one.
std::optional<double> rowNumber(const std::string &text);

} // namespace zpv::rec
