#pragma once
#include "codec/frame_verdict.h"
#include "codec/register_map.h"
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zpv::rec {

constexpr int kRowCount = kRegisterCount;
using RowTextArray = std::array<std::string, kRowCount>;

// What each of the thirteen rows holds and its unit ("" for none): the
// register map's names and units, the records' column heads.
using RowLabel = RegisterInfo;
inline constexpr const auto &kRowLabels = kRegisterMap;

// What the readings record holds, as a plain copyable table: each row is a
// time and thirteen numbers of texts kept once each. A controller shows few
// distinct texts, so a row costs the same small size however long the run.
struct ReadingsTable {
    struct Row {
        TimeUs time = 0;
        std::array<std::uint32_t, kRowCount> ids{};
        Verdict verdict = Verdict::Good; // of the reply the rows came from
    };
    std::deque<Row> rows;
    std::vector<std::string> texts;

    std::size_t size() const { return rows.size(); }
    TimeUs time(std::size_t row) const { return rows[row].time; }
    std::string_view text(std::size_t row, int k) const { return texts[rows[row].ids[std::size_t(k)]]; }
    Verdict verdict(std::size_t row) const { return rows[row].verdict; }
};

// Every decoded register read with the row texts the window showed after it.
class ReadingsRecord {
public:
    // About 24 hours at the shortest polling period, 50 ms.
    static constexpr std::size_t kDefaultCap = 1800000;
    explicit ReadingsRecord(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    void add(TimeUs t, const RowTextArray &texts, Verdict verdict = Verdict::Good);

    std::size_t size() const { return m_table.size(); }
    TimeUs time(std::size_t row) const { return m_table.time(row); }
    std::string_view text(std::size_t row, int k) const { return m_table.text(row, k); }
    Verdict verdict(std::size_t row) const { return m_table.verdict(row); }
    std::uint64_t dropped() const { return m_dropped; }
    // For a copy to save from.
    const ReadingsTable &table() const { return m_table; }

private:
    std::uint32_t idOf(const std::string &text, int k);

    std::size_t m_cap;
    ReadingsTable m_table;
    std::unordered_map<std::string, std::uint32_t> m_ids;
    std::uint64_t m_dropped = 0;
};

} // namespace zpv::rec
