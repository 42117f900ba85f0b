#pragma once
#include "records/csv_stream.h"
#include "records/readings_record.h"
#include "records/traffic_log.h"
#include "records/whole_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zpv::rec {

// One field, quoted when it holds a comma, a quote or a line break. A text a
// spreadsheet would run as a formula (starting with =, +, -, @, a tab or a
// carriage return, and not a number) gets a leading apostrophe, so it is
// read as the text it is; negative numbers stay numbers. Every CSV cell
// made from a text goes through here.
std::string csvField(std::string_view text);
// Fields joined by commas, ended with CRLF.
std::string csvLine(const std::vector<std::string> &fields);

// Local offsets looked up once an hour of record time, not once a row. An
// hour whose two ends disagree holds a change of offset (zones change on the
// half or quarter hour too): its rows are looked up one by one.
class OffsetCache {
public:
    int at(TimeUs t);

private:
    std::int64_t m_hour = INT64_MIN;
    int m_offset = 0;
    bool m_changes = false; // the offset changes within m_hour
};

std::string readingsCsvHeader();
// Row `row` of the table.
std::string readingsCsvLine(const ReadingsTable &table, std::size_t row, int offsetMinutes);
std::string trafficCsvHeader();
std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes);

// Whole documents, mark and header first, for saving what is held.
std::string readingsCsvDocument(const ReadingsTable &table);
std::string trafficCsvDocument(const std::deque<TrafficEntry> &rows);
// The log as plain text, one row a line, tab-separated, after the header
// lines given (each starting "# ", saying when and on which line).
std::string trafficTextDocument(const std::deque<TrafficEntry> &rows, const std::string &header = {});

} // namespace zpv::rec
