#pragma once
#include <cstdint>
#include <string>

namespace zpv::rec {

// Wall-clock time in microseconds since 1970-01-01 00:00 UTC.
using TimeUs = std::int64_t;

TimeUs nowUs();

// The local zone's offset from UTC at time t, in minutes (480 in China).
int localOffsetMinutes(TimeUs t);

// "2026-12-31T18:49:24.123+08:00": the local time at offsetMinutes, to the millisecond.
std::string isoTime(TimeUs t, int offsetMinutes);

// "2026-12-31 18:49:24.123": the local time as spreadsheets read a date and
// time (Gnumeric and LibreOffice keep a time with an offset as text).
std::string sheetTime(TimeUs t, int offsetMinutes);
// The same, appended to out.
void appendSheetTime(std::string &out, TimeUs t, int offsetMinutes);
// appendSheetTime for rows that mostly share their second with the row
// before, as a log's rows do: the date and time to the second made once a
// second, then only the milliseconds.
class SheetTimeWriter {
public:
    void append(std::string &out, TimeUs t, int offsetMinutes);

private:
    std::int64_t m_second = 0;
    int m_offset = 0;
    bool m_valid = false;
    std::string m_stamp; // "2026-12-31 18:49:24." for m_second
};

// "UTC+08:00", the offset that goes beside it (a bare "+08:00" would be
// read as a time of day).
std::string offsetText(int offsetMinutes);
void appendOffsetText(std::string &out, int offsetMinutes);

// "18:49:24.123": the time of day at offsetMinutes, to the millisecond.
std::string clockTime(TimeUs t, int offsetMinutes);

} // namespace zpv::rec
