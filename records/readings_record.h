#pragma once
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace zpv::rec {

constexpr int kRowCount = 13;

// The thirteen row texts of one moment, kept in one buffer.
class RowTexts {
public:
    RowTexts() = default;
    explicit RowTexts(const std::array<std::string, kRowCount> &texts);
    std::string_view text(int row) const;
    bool operator==(const RowTexts &o) const { return m_data == o.m_data && m_ends == o.m_ends; }

private:
    std::string m_data;
    std::array<std::uint32_t, kRowCount> m_ends{};
};

struct ReadingsRow {
    TimeUs time = 0;
    // Shared with the row before when nothing changed, as while a controller
    // holds steady: a held row then costs its time and a pointer.
    std::shared_ptr<const RowTexts> texts;
};

// Every decoded register read with the row texts the window showed after it.
class ReadingsRecord {
public:
    // About 24 hours at the shortest polling period, 50 ms.
    static constexpr std::size_t kDefaultCap = 1800000;
    explicit ReadingsRecord(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    // Returns the row as kept.
    const ReadingsRow &add(TimeUs t, const std::array<std::string, kRowCount> &texts);

    std::size_t size() const { return m_rows.size(); }
    const ReadingsRow &at(std::size_t i) const { return m_rows[i]; }
    std::uint64_t dropped() const { return m_dropped; }
    const std::deque<ReadingsRow> &rows() const { return m_rows; }

private:
    std::size_t m_cap;
    std::deque<ReadingsRow> m_rows;
    std::uint64_t m_dropped = 0;
};

} // namespace zpv::rec
