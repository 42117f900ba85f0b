/*
 * Turns microsecond instants into local dates and the texts made from them. Each time text starts
 * from civil(), which adds the caller's offset and then splits days from time of day;
 * localOffsetMinutes supplies that offset from the system's zone, using daysFromCivil for the
 * opposite direction. The append functions write digits by hand and hand over to the snprintf
 * versions when a field would outgrow its fixed width. SheetTimeWriter alone keeps state between
 * calls: the text of the last second it wrote.
 */
#include "records/time_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zpv::rec {

TimeUs nowUs()
{
    using namespace std::chrono;
    // The system clock can be set back while the program runs, so a later call may return a
    // smaller value.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Floor division, so times before 1970 still split into day and time of day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Civil {
    int year, month, day, hour, minute, second, milli;
};

// Days to a civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
Civil civil(TimeUs t, int offsetMinutes)
{
    // The offset goes in before the split into days, so the date changes at local midnight. With t
    // = -1 and offset 0, ms is -1, days is -1 and rest is 86399999, which gives 1969-12-31
    // 23:59:59.999.
    const std::int64_t ms = floorDiv(t, 1000) + std::int64_t(offsetMinutes) * 60000;
    const std::int64_t days = floorDiv(ms, 86400000);
    std::int64_t rest = ms - days * 86400000;
    Civil c{};
    c.milli = int(rest % 1000);
    rest /= 1000;
    c.second = int(rest % 60);
    c.minute = int(rest / 60 % 60);
    c.hour = int(rest / 3600);
    // Counts days from 0000-03-01, so a leap day falls at the end of its year. Day 0 gives z =
    // 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365; the last term keeps the final day of an era,
    // doe 146096, in year 399 instead of 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February end a year that began in March, so their civil year is one higher.
    c.year = int(yoe + era * 400 + (c.month <= 2));
    return c;
}

// The inverse of civil's date part and bound to the same March-based year: 1970-01-01 becomes year
// 1969, doy 306, doe 135080, and returns 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

int localOffsetMinutes(TimeUs t)
{
    const std::time_t secs = std::time_t(floorDiv(t, 1000000));
    std::tm local{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order; both fill the caller's own tm
    // instead of a shared one.
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    // The local broken-down time read back as if it were UTC, less the instant.
    const std::int64_t asUtc =
        daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 + local.tm_hour * 3600
        + local.tm_min * 60 + local.tm_sec;
    // Eight hours ahead of UTC the difference is 28800 s, which gives 480.
    return int(floorDiv(asUtc - std::int64_t(secs), 60));
}

std::string isoTime(TimeUs t, int offsetMinutes)
{
    const Civil c = civil(t, offsetMinutes);
    // The sign is printed on its own, because -30 / 60 is 0 and would lose it; -210 becomes
    // "-03:30".
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second, c.milli, offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

namespace {

// n as `width` digits, zeros in front.
char *digits(char *p, int n, int width)
{
    // Fills from the last digit backwards. n must not be negative, and digits beyond width are
    // dropped, so callers check the range first.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + n % 10);
        n /= 10;
    }
    return p + width;
}

} // namespace

void appendSheetTime(std::string &out, TimeUs t, int offsetMinutes)
{
    const Civil c = civil(t, offsetMinutes);
    if (c.year < 0 || c.year > 9999) {
        out += sheetTime(t, offsetMinutes);
        return;
    }
    // Exactly the 23 characters of the text with no terminator, so it is appended by length.
    char buf[23];
    char *p = digits(buf, c.year, 4);
    *p++ = '-';
    p = digits(p, c.month, 2);
    *p++ = '-';
    p = digits(p, c.day, 2);
    *p++ = ' ';
    p = digits(p, c.hour, 2);
    *p++ = ':';
    p = digits(p, c.minute, 2);
    *p++ = ':';
    p = digits(p, c.second, 2);
    *p++ = '.';
    p = digits(p, c.milli, 3);
    out.append(buf, std::size_t(p - buf));
}

void SheetTimeWriter::append(std::string &out, TimeUs t, int offsetMinutes)
{
    const std::int64_t ms = floorDiv(t, 1000);
    const std::int64_t second = floorDiv(ms, 1000);
    // The offset is part of the key, since the same second reads differently in another zone.
    // m_valid is needed because second 0 is a real time.
    if (!m_valid || second != m_second || offsetMinutes != m_offset) {
        m_valid = true;
        m_second = second;
        m_offset = offsetMinutes;
        m_stamp.clear();
        appendSheetTime(m_stamp, t, offsetMinutes);
        m_stamp.resize(m_stamp.size() - 3); // the milliseconds go on each row
    }
    // Floor division keeps this within 0 to 999 before 1970 too: t = -1 gives second -1 and milli
    // 999.
    const int milli = int(ms - second * 1000);
    out += m_stamp;
    const char digits[3] = {char('0' + milli / 100), char('0' + milli / 10 % 10), char('0' + milli % 10)};
    out.append(digits, 3);
}

std::string sheetTime(TimeUs t, int offsetMinutes)
{
    const Civil c = civil(t, offsetMinutes);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second, c.milli);
    return buf;
}

std::string offsetText(int offsetMinutes)
{
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[16];
    std::snprintf(buf, sizeof buf, "UTC%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

void appendOffsetText(std::string &out, int offsetMinutes)
{
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // From 6000 minutes the hours need three digits, which the fixed buffer has no room for.
    if (off >= 6000) {
        out += offsetText(offsetMinutes);
        return;
    }
    char buf[9] = {'U', 'T', 'C', offsetMinutes < 0 ? '-' : '+'};
    digits(buf + 4, off / 60, 2);
    buf[6] = ':';
    digits(buf + 7, off % 60, 2);
    out.append(buf, sizeof buf);
}

std::string clockTime(TimeUs t, int offsetMinutes)
{
    const Civil c = civil(t, offsetMinutes);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", c.hour, c.minute, c.second, c.milli);
    return buf;
}

} // namespace zpv::rec
