#include "records/csv_writer.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <cwchar>
#else
#include <sys/stat.h>
#endif

namespace zpv::rec {

namespace {

std::FILE *openFile(const std::filesystem::path &path, const char *mode)
{
#ifdef _WIN32
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}


// The time as a spreadsheet reads a date; the offset beside it keeps the
// instant exact.
const char *const kTimeColumn = "时间 (本地)";
const char *const kOffsetColumn = "UTC 偏移";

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
    const std::int64_t hour = t / 3600000000LL;
    if (hour != m_hour) {
        m_hour = hour;
        m_offset = localOffsetMinutes(t);
    }
    return m_offset;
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

CsvStream::~CsvStream() { close(); }

void CsvStream::fail(FileError e, int err)
{
    m_error = e;
    m_errorText = err ? std::strerror(err) : std::string();
    close();
}

bool CsvStream::open(const std::filesystem::path &path, const std::string &header)
{
    close();
    m_rows = 0;
    m_error = FileError::None;
    m_errorText.clear();
    errno = 0;
    m_file = openFile(path, "wb");
    if (!m_file) {
        fail(FileError::Open, errno);
        return false;
    }
    return write(kUtf8Bom) && write(header);
}

bool CsvStream::write(std::string_view bytes)
{
    if (!m_file)
        return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size() || std::fflush(m_file) != 0) {
        fail(FileError::Write, errno);
        return false;
    }
#ifndef _WIN32
    // Writing on into a file that was deleted would lose every row silently.
    struct stat st {};
    if (::fstat(fileno(m_file), &st) == 0 && st.st_nlink == 0) {
        fail(FileError::Removed, 0);
        return false;
    }
#endif
    return true;
}

bool CsvStream::append(const std::string &line)
{
    if (!write(line))
        return false;
    ++m_rows;
    return true;
}

void CsvStream::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText)
{
    errno = 0;
    std::FILE *f = openFile(path, "wb");
    if (!f) {
        if (errorText)
            *errorText = std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        if (errorText)
            *errorText = std::strerror(writeErr ? writeErr : errno);
        return false;
    }
    return true;
}

} // namespace zpv::rec
