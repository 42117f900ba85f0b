#include "records/csv_stream.h"

#include <cerrno>
#include <system_error>

namespace zpv::rec {

void CsvStream::fail(FileError e, int err)
{
    m_error = e;
    m_errorText = systemText(err);
    close();
}

bool CsvStream::open(const std::filesystem::path &path, const std::string &header)
{
    close();
    m_path = path;
    m_size = 0;
    m_rows = 0;
    m_error = FileError::None;
    m_errorText.clear();
    m_movedTo.clear();
    // Appending: should another program rewrite the file, no row lands at
    // an old offset inside what it wrote.
    if (!m_file.open(path, RawFile::Mode::Append)) {
        fail(FileError::Open, errno);
        return false;
    }
    const RawFile::Identity made = m_file.identity();
    std::string start(kUtf8Bom);
    start += header;
    if (write(start))
        return true;
    // Not even the header went in: no empty file stays behind under that name.
    const RawFile::Identity named = RawFile::identityOf(path);
    std::error_code ec;
    if (made.known && made.regular && named.known && named.device == made.device && named.inode == made.inode)
        std::filesystem::remove(path, ec);
    return false;
}

bool CsvStream::stillOurs()
{
    const RawFile::Identity open = m_file.identity();
    if (!open.known) {
        fail(FileError::Write, errno);
        return false;
    }
    if (!open.regular)
        return true; // a device or a pipe has no name to lose
    const RawFile::Identity named = RawFile::identityOf(m_path);
    if (open.links == 0) {
        fail(named.known ? FileError::Replaced : FileError::Removed, 0);
        return false;
    }
    if (!named.known || named.device != open.device || named.inode != open.inode) {
        m_movedTo = m_file.currentPath();
        fail(FileError::Moved, 0);
        return false;
    }
    if (open.size != m_size) {
        fail(FileError::Changed, 0);
        return false;
    }
    return true;
}

bool CsvStream::write(std::string_view bytes)
{
    if (!m_file.isOpen() || !stillOurs())
        return false;
    if (!m_file.writeAll(bytes)) {
        const int err = errno;
        // A part of a row would leave the file unreadable to its end.
        if (m_file.identity().regular)
            m_file.truncate(m_size);
        fail(FileError::Write, err);
        return false;
    }
    m_size += bytes.size();
    return true;
}

bool CsvStream::append(const std::string &line)
{
    if (!write(line))
        return false;
    ++m_rows;
    return true;
}

void CsvStream::close() { m_file.close(); }

} // namespace zpv::rec
