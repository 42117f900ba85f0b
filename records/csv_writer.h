#pragma once
#include "records/csv_stream.h"
#include "records/readings_record.h"
#include "records/traffic_log.h"
#include "records/whole_file.h"

#include <cstdint>
#include <memory>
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
void appendCsvField(std::string &out, std::string_view text);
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
// Row `row` of the table: time, offset, station, port, rate, the thirteen
// rows' texts, the verdict.
std::string readingsCsvLine(const ReadingsTable &table, std::size_t row, int offsetMinutes);
void appendReadingsCsvLine(std::string &out, const ReadingsTable &table, std::size_t row, int offsetMinutes);

// Writes readings lines as appendReadingsCsvLine does, byte for byte, for
// rows in any order, but keeps between rows what they mostly share: the date
// and time to the second, the offset, the line, and each row's last register
// value with its text. A steady controller's row then costs little more than
// copying it. Rows with typed texts go the plain way.
class ReadingsLineFormatter {
public:
    // The most a line of a row without typed texts takes.
    static constexpr std::size_t kMaxLine = 512;
    void append(std::string &out, const ReadingsTable &table, std::size_t row, int offsetMinutes);
    // Rows [from, to) appended.
    void appendRows(std::string &out, const ReadingsTable &table, std::size_t from, std::size_t to,
                    OffsetCache &offsets);

private:
    char *write(char *p, const ReadingsTable &table, std::size_t row, int offsetMinutes);
    LineUsed lineOf(const ReadingsTable &table, std::size_t row);

    std::int64_t m_second = INT64_MIN;
    int m_stampOffset = 0;
    std::string m_stamp; // "2026-12-31 18:49:24." and the offset field after it: ",UTC+08:00"
    std::size_t m_stampDot = 0;
    std::size_t m_lineAt = 0; // index into table.lines last used
    bool m_haveLine = false;
    LineUsed m_line;
    std::string m_lineText; // ",COM1,9600"
    std::uint16_t m_filled = 0, m_known = 0;
    std::uint16_t m_values[kRowCount]{};
    char m_texts[kRowCount][24]{};
    std::uint8_t m_lengths[kRowCount]{};
};

std::string trafficCsvHeader();
std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes);
// times: as for appendTrafficTextLine.
void appendTrafficCsvLine(std::string &out, const TrafficEntry &e, int offsetMinutes, SheetTimeWriter *times = nullptr);

// A save's pieces hold this many rows each (about a megabyte), made by a few
// threads ahead of the writer, at most kPiecesAhead at a time: memory stays
// bounded however many rows are saved.
constexpr std::size_t kPieceRows = 8192;
constexpr std::size_t kPiecesAhead = 4;

// Whole documents as the pieces writeWholeFile takes, mark and header first,
// for saving what is held. Each keeps what it is given alive.
NextPiece readingsCsvPieces(std::shared_ptr<const ReadingsTable> table);
NextPiece trafficCsvPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows);
// The log as plain text, one row a line, tab-separated, after the header
// lines given (each starting "# ", saying when and on which line).
NextPiece trafficTextPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows, std::string header = {});
// Every piece joined, for the tests and small files.
std::string wholeDocument(const NextPiece &next);
std::string readingsCsvDocument(const ReadingsTable &table);
std::string trafficCsvDocument(const std::deque<TrafficEntry> &rows);
std::string trafficTextDocument(const std::deque<TrafficEntry> &rows, const std::string &header = {});

// When each line rate came into force, oldest first.
using RateChanges = std::vector<std::pair<TimeUs, std::int32_t>>;
// "站号 1, 42，9600, 19200 bit/s": the stations the rows' frames name and the
// rates in force at their times, for the text log's header ("" when the
// rows span neither).
std::string trafficSpanLine(const std::vector<TrafficEntry> &rows, const RateChanges &rates);

} // namespace zpv::rec
