#pragma once
#include "records/raw_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zpv::rec {

// Spreadsheets on Chinese Windows read a CSV as the local code page unless
// it starts with the UTF-8 byte order mark.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Why writing stopped.
enum class FileError {
    None,
    Open,     // could not be created
    Write,    // the system took no more (disk full, device gone)
    Removed,  // the file was deleted: what was written went with it
    Replaced, // another file took its name: what was written went with the old one
    Moved,    // renamed or moved away: what was written is in the moved file
    Changed,  // another program wrote to it or cut it short
};

// A CSV file that grows a row at a time, each row handed to the system as it
// is added, so a crash or a killed process loses at most the row in flight.
// Before each row it makes sure the file under its name is still the one it
// opened, as it left it; a row the system takes only in part is cut off
// again, so the file always ends with a whole row.
class CsvStream {
public:
    CsvStream() = default;
    CsvStream(const CsvStream &) = delete;
    CsvStream &operator=(const CsvStream &) = delete;

    // Creates (or empties) the file and writes the mark and the header.
    bool open(const std::filesystem::path &path, const std::string &header);
    bool append(const std::string &line);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    std::uint64_t rowsWritten() const { return m_rows; }
    FileError error() const { return m_error; }
    std::string errorText() const { return m_errorText; } // the system's reason
    // After FileError::Moved: where the file is now, when the system tells.
    std::string movedTo() const { return m_movedTo; }

private:
    bool stillOurs();
    bool write(std::string_view bytes);
    void fail(FileError e, int err);

    RawFile m_file;
    std::filesystem::path m_path;
    std::uint64_t m_size = 0; // bytes written, all of them whole rows
    std::uint64_t m_rows = 0;
    FileError m_error = FileError::None;
    std::string m_errorText;
    std::string m_movedTo;
};

} // namespace zpv::rec
