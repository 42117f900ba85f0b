#pragma once
// CSV read as a spreadsheet reads it (RFC 4180), written apart from the
// records' writer. Plain C++: the fuzz targets use it too.
#include <string>
#include <vector>

namespace zpvtest {

using Table = std::vector<std::vector<std::string>>;

// RFC 4180: fields split by commas, records by CRLF; a quoted field may hold
// commas, CRLF and doubled quotes. Returns false on a malformed document.
inline bool parseCsv(const std::string &doc, Table *out)
{
    Table rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    bool fieldStarted = false;
    while (i < doc.size()) {
        const char c = doc[i];
        if (!fieldStarted && c == '"') {
            ++i;
            for (;;) {
                if (i >= doc.size())
                    return false; // an open quote at the end
                if (doc[i] == '"') {
                    if (i + 1 < doc.size() && doc[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += doc[i++];
            }
            fieldStarted = true;
            if (i < doc.size() && doc[i] != ',' && doc[i] != '\r')
                return false; // text after a closing quote
            continue;
        }
        if (c == ',') {
            row.push_back(field);
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= doc.size() || doc[i + 1] != '\n')
                return false; // a bare CR
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
            i += 2;
        } else if (c == '\n' || c == '"') {
            return false; // a bare LF, or a quote inside an unquoted field
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    if (fieldStarted || !row.empty())
        return false; // the last record must end with CRLF
    *out = rows;
    return true;
}

} // namespace zpvtest
