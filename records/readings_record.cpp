#include "records/readings_record.h"

namespace zpv::rec {

RowTexts::RowTexts(const std::array<std::string, kRowCount> &texts)
{
    std::size_t total = 0;
    for (const std::string &t : texts)
        total += t.size();
    m_data.reserve(total);
    for (int k = 0; k < kRowCount; ++k) {
        m_data += texts[std::size_t(k)];
        m_ends[std::size_t(k)] = std::uint32_t(m_data.size());
    }
}

std::string_view RowTexts::text(int row) const
{
    if (row < 0 || row >= kRowCount)
        return {};
    const std::size_t begin = row == 0 ? 0 : m_ends[std::size_t(row - 1)];
    return std::string_view(m_data).substr(begin, m_ends[std::size_t(row)] - begin);
}

const ReadingsRow &ReadingsRecord::add(TimeUs t, const std::array<std::string, kRowCount> &texts)
{
    RowTexts candidate(texts);
    std::shared_ptr<const RowTexts> shared;
    if (!m_rows.empty() && *m_rows.back().texts == candidate)
        shared = m_rows.back().texts;
    else
        shared = std::make_shared<const RowTexts>(std::move(candidate));
    if (m_rows.size() >= m_cap) {
        m_rows.pop_front();
        ++m_dropped;
    }
    m_rows.push_back(ReadingsRow{t, std::move(shared)});
    return m_rows.back();
}

} // namespace zpv::rec
