#pragma once
#include "codec/frame_verdict.h"
#include "codec/register_map.h"
#include "records/time_stamp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zpv::rec {

constexpr int kRowCount = kRegisterCount;
using RowTextArray = std::array<std::string, kRowCount>;
using RegisterArray = std::array<std::uint16_t, kRowCount>;
// Texts the operator typed into boxes the read did not reach (others empty).
using TypedTexts = std::array<std::optional<std::string>, kRowCount>;

// What each of the thirteen rows holds and its unit ("" for none): the
// register map's names and units, the records' column heads.
using RowLabel = RegisterInfo;
inline constexpr const auto &kRowLabels = kRegisterMap;

// The line a reading came over: the port number (n of COMn) and the rate.
struct LineUsed {
    int port = 0;
    std::int32_t baud = 0;
    bool operator==(const LineUsed &o) const { return port == o.port && baud == o.baud; }
    bool operator!=(const LineUsed &o) const { return !(*this == o); }
};

// One register read: what each row's box holds after it, as the register
// value the register map turns into its text and number.
struct Reading {
    TimeUs time = 0;
    RegisterArray registers{};
    std::uint16_t written = 0; // bit k: this read wrote row k
    std::uint16_t filled = 0;  // bit k: some read has written row k (else the box still shows "0");
                               // bit 15: some box holds typed text
    Verdict verdict = Verdict::Good; // of the reply the rows came from
    std::uint8_t station = 0;        // the station that answered
};

// What the readings record holds, as a plain copyable table. Rows are
// numbered from the first ever added; texts are made when asked for.
struct ReadingsTable {
    static constexpr std::uint16_t kTypedBit = 0x8000;
    std::deque<Reading> rows;
    std::uint64_t first = 0; // number of rows[0]
    // The line from each row number on, oldest first; the first entry covers rows[0].
    std::vector<std::pair<std::uint64_t, LineUsed>> lines;
    // By row number, for the rare rows with typed texts.
    std::map<std::uint64_t, TypedTexts> typed;

    std::size_t size() const { return rows.size(); }
    const Reading &at(std::size_t row) const { return rows[row]; }
    TimeUs time(std::size_t row) const { return rows[row].time; }
    Verdict verdict(std::size_t row) const { return rows[row].verdict; }
    int station(std::size_t row) const { return rows[row].station; }
    LineUsed line(std::size_t row) const;
    // The text row k's box showed after the read; appended to out.
    void appendText(std::string &out, std::size_t row, int k) const;
    std::string text(std::size_t row, int k) const;
    // The number row k's box showed, when the read wrote row k.
    std::optional<double> value(std::size_t row, int k) const;
};

// Every decoded register read, with the rows' boxes as they stood after it.
class ReadingsRecord {
public:
    // About 24 hours at the shortest polling period, 50 ms.
    static constexpr std::size_t kDefaultCap = 1800000;
    explicit ReadingsRecord(std::size_t cap = kDefaultCap) : m_cap(cap ? cap : 1) {}

    // written: the rows this read wrote, with their registers (the others keep
    // what the boxes held); typed: texts of boxes the operator typed into.
    void add(TimeUs t, unsigned written, const RegisterArray &registers, Verdict verdict = Verdict::Good,
             int station = 1, LineUsed line = {}, const TypedTexts *typed = nullptr);

    std::size_t size() const { return m_table.size(); }
    TimeUs time(std::size_t row) const { return m_table.time(row); }
    std::string text(std::size_t row, int k) const { return m_table.text(row, k); }
    Verdict verdict(std::size_t row) const { return m_table.verdict(row); }
    std::uint64_t dropped() const { return m_table.first; }
    const ReadingsTable &table() const { return m_table; }
    // The stations that gave a good reading so far, in rising order.
    const std::vector<int> &stations() const { return m_stations; }
    // The number the station's last good reading that wrote row k gave it
    // (the chart's limit lines).
    std::optional<double> lastGoodValue(int station, int k) const;

private:
    std::size_t m_cap;
    ReadingsTable m_table;
    // The boxes as the last read left them.
    RegisterArray m_registers{};
    std::uint16_t m_filled = 0;
    std::vector<int> m_stations;
    struct LastGood {
        RegisterArray registers{};
        std::uint16_t written = 0;
    };
    std::map<int, LastGood> m_lastGood;
};

} // namespace zpv::rec
