#include "records/readings_record.h"

namespace zpv::rec {

std::uint32_t ReadingsRecord::idOf(const std::string &text, int k)
{
    // Most rows repeat the row before: no lookup for those.
    if (!m_table.rows.empty()) {
        const std::uint32_t last = m_table.rows.back().ids[std::size_t(k)];
        if (m_table.texts[last] == text)
            return last;
    }
    const auto [it, added] = m_ids.try_emplace(text, std::uint32_t(m_table.texts.size()));
    if (added)
        m_table.texts.push_back(text);
    return it->second;
}

void ReadingsRecord::add(TimeUs t, const RowTextArray &texts, Verdict verdict)
{
    ReadingsTable::Row row;
    row.time = t;
    row.verdict = verdict;
    for (int k = 0; k < kRowCount; ++k)
        row.ids[std::size_t(k)] = idOf(texts[std::size_t(k)], k);
    if (m_table.rows.size() >= m_cap) {
        m_table.rows.pop_front();
        ++m_dropped;
    }
    m_table.rows.push_back(row);
}

} // namespace zpv::rec
