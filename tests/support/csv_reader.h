#pragma once
// Reads CSV files as a spreadsheet does, with the parser of its own in
// csv_parse.h, so a test checks the records' files without trusting the
// writer that made them.
#include "support/csv_parse.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <string>
#include <vector>

namespace zpvtest {

// Empty when the file cannot be read. Through Qt, which opens any name on
// every system (a narrow name on Windows holds only the code page's letters).
inline std::string readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// The file's records after its byte order mark. A file without one, or one
// a spreadsheet would not read, fails the test with that cause (and gives no
// records), whatever the caller goes on to check.
inline Table readCsvFile(const QString &path)
{
    const std::string doc = readFile(path);
    Table t;
    if (doc.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        QTest::qFail(qPrintable(path + QStringLiteral(": no UTF-8 byte order mark")), __FILE__, __LINE__);
        return t;
    }
    if (!parseCsv(doc.substr(3), &t))
        QTest::qFail(qPrintable(path + QStringLiteral(": not RFC 4180")), __FILE__, __LINE__);
    return t;
}

} // namespace zpvtest
