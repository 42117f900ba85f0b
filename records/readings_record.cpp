/*
 * Keeps a bounded history of register reads and answers what each box showed after any of them.
 * Each add merges the rows just read into a running copy of the boxes and stores that whole copy,
 * so a stored row can be turned into text without looking at earlier ones. Line changes and typed
 * texts sit beside the rows, keyed by a row number that keeps counting when old rows are dropped;
 * lookups therefore add the table's first number to the index.
 */
#include "records/readings_record.h"

#include "codec/reply_decoder.h"

#include <algorithm>

namespace zpv::rec {

LineUsed ReadingsTable::line(std::size_t row) const
{
    const std::uint64_t number = first + row;
    // Finds the first entry past the row, so the one before it applies: with entries at 0 and 5,
    // row number 4 gets the entry at 0.
    auto it = std::upper_bound(lines.begin(), lines.end(), number,
                               [](std::uint64_t n, const std::pair<std::uint64_t, LineUsed> &e) { return n < e.first; });
    return it == lines.begin() ? LineUsed{} : std::prev(it)->second;
}

void ReadingsTable::appendText(std::string &out, std::size_t row, int k) const
{
    const Reading &r = rows[row];
    // Typed text is looked up before the filled bit, since a box may hold typed text though no
    // read has reached it.
    if (r.filled & kTypedBit) {
        const auto it = typed.find(first + row);
        if (it != typed.end() && it->second[std::size_t(k)]) {
            out += *it->second[std::size_t(k)];
            return;
        }
    }
    if (!(r.filled >> k & 1u)) {
        out += '0'; // the box's text before any read
        return;
    }
    char buf[zpv::kRowTextRoom];
    out.append(buf, zpv::writeRowText(k, r.registers[std::size_t(k)], buf));
}

std::string ReadingsTable::text(std::size_t row, int k) const
{
    std::string out;
    appendText(out, row, k);
    return out;
}

std::optional<double> ReadingsTable::value(std::size_t row, int k) const
{
    const Reading &r = rows[row];
    // Tests written, not filled: a register carried over from an earlier read still has text but
    // gives no number here.
    if (!(r.written >> k & 1u))
        return std::nullopt;
    return zpv::rowValue(k, r.registers[std::size_t(k)]);
}

void ReadingsRecord::add(TimeUs t, unsigned written, const RegisterArray &registers, Verdict verdict, int station,
                         LineUsed line, const TypedTexts *typed)
{
    // Bits beyond the last row are dropped, which also keeps a caller's bits out of kTypedBit.
    written &= (1u << kRowCount) - 1;
    for (int k = 0; k < kRowCount; ++k)
        if (written >> k & 1u)
            m_registers[std::size_t(k)] = registers[std::size_t(k)];
    m_filled = std::uint16_t(m_filled | written);

    Reading r;
    r.time = t;
    r.registers = m_registers;
    r.written = std::uint16_t(written);
    r.filled = m_filled;
    r.verdict = verdict;
    r.station = std::uint8_t(std::clamp(station, 0, 255));

    if (m_table.rows.size() >= m_cap) {
        m_table.rows.pop_front();
        ++m_table.first;
        // Lines and typed texts of rows gone go with them; the entry for the
        // new first row stays.
        auto &lines = m_table.lines;
        // With entries at 0 and 5, the first goes only once row 5 is the oldest kept.
        while (lines.size() > 1 && lines[1].first <= m_table.first)
            lines.erase(lines.begin());
        if (!m_table.typed.empty() && m_table.typed.begin()->first < m_table.first)
            m_table.typed.erase(m_table.typed.begin());
    }
    // Taken after the drop: at a cap of 3, the fourth row gets 1 + 2 = 3.
    const std::uint64_t number = m_table.first + m_table.rows.size();
    if (m_table.lines.empty() || m_table.lines.back().second != line)
        m_table.lines.emplace_back(number, line);
    if (typed && std::any_of(typed->begin(), typed->end(), [](const auto &s) { return bool(s); })) {
        // Set on this row's copy only, not in m_filled, so later rows don't inherit it.
        r.filled |= ReadingsTable::kTypedBit;
        m_table.typed.emplace(number, *typed);
    }
    m_table.rows.push_back(r);
    if (verdict == Verdict::Good) {
        LastGood &last = m_lastGood[r.station];
        for (int k = 0; k < kRowCount; ++k)
            if (written >> k & 1u)
                last.registers[std::size_t(k)] = registers[std::size_t(k)];
        last.written = std::uint16_t(last.written | written);
    }
    // A faulty frame's first byte may be noise, not a station.
    const auto at = std::lower_bound(m_stations.begin(), m_stations.end(), int(r.station));
    if (verdict == Verdict::Good && (at == m_stations.end() || *at != r.station))
        m_stations.insert(at, r.station);
}

std::optional<double> ReadingsRecord::lastGoodValue(int station, int k) const
{
    const auto it = m_lastGood.find(station);
    // The range check on k must come before the shift and the array index.
    if (it == m_lastGood.end() || k < 0 || k >= kRowCount || !(it->second.written >> k & 1u))
        return std::nullopt;
    return zpv::rowValue(k, it->second.registers[std::size_t(k)]);
}

} // namespace zpv::rec
