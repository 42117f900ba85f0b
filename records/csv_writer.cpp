#include "records/csv_writer.h"

namespace zpv::rec {

namespace {

// The time as a spreadsheet reads a date; the offset beside it keeps the
// instant exact.
const char *const kTimeColumn = "时间 (本地)";
const char *const kOffsetColumn = "UTC 偏移";

// A decimal number as spreadsheets read one: a sign, digits with at most one
// point, an exponent.
bool plainNumber(std::string_view t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == from)
            return false;
    }
    return i == t.size();
}

// What a spreadsheet would take as a formula rather than a value.
bool formulaLike(std::string_view t)
{
    if (t.empty() || std::string_view("=+-@\t\r").find(t[0]) == std::string_view::npos)
        return false;
    return !plainNumber(t);
}

} // namespace

std::string csvField(std::string_view text)
{
    // A leading apostrophe makes spreadsheets take the rest as text.
    const bool guarded = formulaLike(text);
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!guarded && !quoted)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 3);
    if (quoted)
        out += '"';
    if (guarded)
        out += '\'';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quoted)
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
    std::vector<std::string> fields{kTimeColumn, kOffsetColumn};
    for (const RowLabel &l : kRowLabels)
        fields.push_back(*l.unit ? std::string(l.name) + " (" + l.unit + ")" : std::string(l.name));
    fields.emplace_back("状态");
    return csvLine(fields);
}

std::string readingsCsvLine(const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    std::string out = sheetTime(table.time(row), offsetMinutes) + ',' + offsetText(offsetMinutes);
    for (int k = 0; k < kRowCount; ++k) {
        out += ',';
        out += csvField(table.text(row, k));
    }
    out += ',';
    out += verdictText(table.verdict(row));
    out += "\r\n";
    return out;
}

std::string trafficCsvHeader()
{
    return csvLine({kTimeColumn, kOffsetColumn, "方向", "数据 (十六进制)", "说明", "故障"});
}

std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes)
{
    return csvLine({sheetTime(e.time, offsetMinutes), offsetText(offsetMinutes), directionText(e.direction), e.hexText(), e.note(),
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

std::string trafficTextDocument(const std::deque<TrafficEntry> &rows, const std::string &header)
{
    std::string out = header;
    out.reserve(out.size() + rows.size() * 160);
    OffsetCache offsets;
    for (const TrafficEntry &e : rows)
        out += trafficTextLine(e, offsets.at(e.time));
    return out;
}

} // namespace zpv::rec
