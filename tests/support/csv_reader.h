#pragma once
// Reads CSV files as a spreadsheet does, with the parser of its own in
// csv_parse.h, so a test checks the records' files without trusting the
// writer that made them.
#include "support/csv_parse.h"

#include <QString>
#include <QtGlobal>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zpvtest {

inline std::string readFile(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's records after its byte order mark; fails the test without one.
inline Table readCsvFile(const QString &path)
{
    const std::string doc = readFile(path);
    Table t;
    if (doc.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        qWarning("no UTF-8 byte order mark");
        return t;
    }
    if (!parseCsv(doc.substr(3), &t))
        qWarning("not RFC 4180");
    return t;
}

} // namespace zpvtest
