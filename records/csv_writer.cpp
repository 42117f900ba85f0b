#include "records/csv_writer.h"

namespace zpv::rec {

namespace {

const char *const kReadingColumns[13] = {
    "温度值 (℃)",   "湿度值 (%RH)",   "继电状态",       "温度上限 (℃)",   "温度下限 (℃)",
    "温度回差 (℃)", "温度校正 (℃)",   "湿度上限 (%RH)", "湿度下限 (%RH)", "湿度回差 (%RH)",
    "湿度校正 (%RH)", "控制模式",     "波特率 (bit/s)",
};

} // namespace

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvLine(const std::vector<std::string> &fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
    return out;
}

int OffsetCache::at(TimeUs t)
{
    constexpr std::int64_t kHourUs = 3600000000LL;
    const std::int64_t hour = t / kHourUs - (t % kHourUs < 0);
    if (hour != m_hour) {
        m_hour = hour;
        m_offset = localOffsetMinutes(hour * kHourUs);
        m_changes = localOffsetMinutes(hour * kHourUs + kHourUs - 1) != m_offset;
    }
    return m_changes ? localOffsetMinutes(t) : m_offset;
}

std::string readingsCsvHeader()
{
    std::vector<std::string> fields{"时间 (ISO 8601)"};
    for (const char *c : kReadingColumns)
        fields.emplace_back(c);
    return csvLine(fields);
}

std::string readingsCsvLine(const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    std::string out = isoTime(table.time(row), offsetMinutes);
    for (int k = 0; k < kRowCount; ++k) {
        out += ',';
        out += csvField(table.text(row, k));
    }
    out += "\r\n";
    return out;
}

std::string trafficCsvHeader() { return csvLine({"时间 (ISO 8601)", "方向", "数据 (十六进制)", "说明", "故障"}); }

std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes)
{
    return csvLine({isoTime(e.time, offsetMinutes), directionText(e.direction), e.hexText(), e.note(),
                    e.fault ? "是" : "否"});
}

std::string readingsCsvDocument(const ReadingsTable &table)
{
    std::string out(kUtf8Bom);
    out += readingsCsvHeader();
    out.reserve(out.size() + table.size() * 100);
    OffsetCache offsets;
    for (std::size_t i = 0; i < table.size(); ++i)
        out += readingsCsvLine(table, i, offsets.at(table.time(i)));
    return out;
}

std::string trafficCsvDocument(const std::deque<TrafficEntry> &rows)
{
    std::string out(kUtf8Bom);
    out += trafficCsvHeader();
    out.reserve(out.size() + rows.size() * 160);
    OffsetCache offsets;
    for (const TrafficEntry &e : rows)
        out += trafficCsvLine(e, offsets.at(e.time));
    return out;
}

std::string trafficTextDocument(const std::deque<TrafficEntry> &rows)
{
    std::string out;
    out.reserve(rows.size() * 160);
    OffsetCache offsets;
    for (const TrafficEntry &e : rows)
        out += trafficTextLine(e, offsets.at(e.time));
    return out;
}

} // namespace zpv::rec
