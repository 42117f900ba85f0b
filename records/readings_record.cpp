#include "records/readings_record.h"

namespace zpv::rec {

const RowLabel kRowLabels[kRowCount] = {
    {"温度值", "℃"},   {"湿度值", "%RH"},   {"继电状态", ""},    {"温度上限", "℃"},    {"温度下限", "℃"},
    {"温度回差", "℃"}, {"温度校正", "℃"},   {"湿度上限", "%RH"}, {"湿度下限", "%RH"},  {"湿度回差", "%RH"},
    {"湿度校正", "%RH"}, {"控制模式", ""},  {"波特率", "bit/s"},
};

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
