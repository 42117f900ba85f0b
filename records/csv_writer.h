#pragma once
#include "records/readings_record.h"
#include "records/traffic_log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zpv::rec {

// Spreadsheets on Chinese Windows read a CSV as the local code page unless
// it starts with the UTF-8 byte order mark.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One field, quoted when it holds a comma, a quote or a line break.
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
// The log as plain text, one row a line, tab-separated.
std::string trafficTextDocument(const std::deque<TrafficEntry> &rows);

// Why writing stopped.
enum class FileError { None, Open, Write, Removed };

// A CSV file that grows a row at a time, each row handed to the system as it
// is added, so a crash or a killed process loses at most the row in flight.
class CsvStream {
public:
    CsvStream() = default;
    ~CsvStream();
    CsvStream(const CsvStream &) = delete;
    CsvStream &operator=(const CsvStream &) = delete;

    // Creates (or empties) the file and writes the mark and the header.
    bool open(const std::filesystem::path &path, const std::string &header);
    bool append(const std::string &line);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    std::uint64_t rowsWritten() const { return m_rows; }
    FileError error() const { return m_error; }
    std::string errorText() const { return m_errorText; } // the system's reason

private:
    bool write(std::string_view bytes);
    void fail(FileError e, int err);

    std::FILE *m_file = nullptr;
    std::uint64_t m_rows = 0;
    FileError m_error = FileError::None;
    std::string m_errorText;
};

// Writes a whole file; false with the reason in *errorText.
bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText);

} // namespace zpv::rec
