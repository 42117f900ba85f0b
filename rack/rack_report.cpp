/*
 * Turns a rack run into text: tables, head lines, a whole CSV report, and the lines and file names
 * of a recording. A table is a pair of functions, one for the column names and one for the cells,
 * which agree only by position, so a column added to one needs its cell at the same place in the
 * other. reportCsv joins head lines, header and rows. The functions keep no state between calls.
 * Times are milliseconds since 1970, shifted by an offset in minutes.
 */
#include "rack/rack_report.h"

#include "codec/reply_decoder.h"
#include "records/csv_writer.h"
#include "records/time_stamp.h"

#include <cstdio>
#include <ctime>

namespace zpv::rack {

namespace {

std::string fixed2(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The sign is written for positive values too, so 0.5 gives "+0.50" and reads as a distance from
// the median.
std::string signed2(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%+.2f", v);
    return buf;
}

// Zero means no time and gives an empty cell; the factor of 1000 turns milliseconds into
// microseconds.
std::string timeText(TimeMs t, int offsetMinutes)
{
    return t == 0 ? std::string() : rec::sheetTime(t * 1000, offsetMinutes);
}

// The whole-second text of a time: the report's span.
std::string secondText(TimeMs t, int offsetMinutes)
{
    // Cuts from the last point on; a text without one, the empty text of time zero among them,
    // passes unchanged.
    std::string s = timeText(t, offsetMinutes);
    const auto dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// This order fixes both the fault columns and the fault cells, since headers and rows loop over
// the same array.
const State kFaults[] = {State::NoReply, State::BadReply, State::CrcError, State::OutOfLimit};

} // namespace

// A value outside the enum falls through the switch to an empty text.
std::string stateText(State s)
{
    switch (s) {
    case State::NotRead:
        return "未读";
    case State::Normal:
        return "正常";
    case State::OutOfLimit:
        return "超限";
    case State::NoReply:
        return "无应答";
    case State::BadReply:
        return "异常应答";
    case State::CrcError:
        return "CRC 错误";
    }
    return {};
}

// Fixed bounds are the values themselves; median bounds are distances from the median, hence the
// signs.
std::string limitText(const Limit &l)
{
    switch (l.kind) {
    case Limit::None:
        return {};
    case Limit::Fixed:
        return fixed2(l.low) + " ~ " + fixed2(l.high);
    case Limit::Median:
        return "中位数 " + signed2(l.low) + " ~ " + signed2(l.high);
    }
    return {};
}

std::string limitsText(const Limits &limits)
{
    std::string out;
    for (int k = 0; k < kRows; ++k) {
        const std::string t = limitText(limits[std::size_t(k)]);
        if (t.empty())
            continue;
        // Rows without a limit are skipped above, so the separator depends on what is already
        // written, not on k.
        if (!out.empty())
            out += "；";
        out += std::string(kRegisterMap[std::size_t(k)].name) + " " + t;
    }
    return out.empty() ? "无" : out;
}

// Gives 22 columns: 3 for the station, 4 faults by 3, 2 quantities by 3, and the verdict.
// reportRows must push as many cells.
std::vector<std::string> reportColumns()
{
    std::vector<std::string> c = {"站号", "读取次数", "成功"};
    for (State s : kFaults)
        for (const char *what : {"次数", "首次", "末次"})
            c.push_back(stateText(s) + what);
    for (const char *row : {"温度", "湿度"})
        for (const char *what : {"最低", "平均", "最高"})
            c.push_back(std::string(row) + what);
    c.push_back("结论");
    return c;
}

std::vector<std::vector<std::string>> reportRows(const RackRun &run, int offsetMinutes)
{
    std::vector<std::vector<std::string>> rows;
    for (const Station &st : run.stations()) {
        std::vector<std::string> r = {std::to_string(st.station), std::to_string(st.reads), std::to_string(st.good)};
        for (State s : kFaults) {
            const Tally &t = st.byState[int(s)];
            r.push_back(std::to_string(t.count));
            // A fault that never happened passes 0, which timeText turns into an empty cell.
            r.push_back(timeText(t.count ? t.first : 0, offsetMinutes));
            r.push_back(timeText(t.count ? t.last : 0, offsetMinutes));
        }
        // Without a good reading the spread has no lowest or highest, so its three cells stay
        // empty but keep their places.
        for (const Spread *s : {&st.temperature, &st.humidity}) {
            for (double v : {s->low, s->mean(), s->high})
                r.push_back(s->n ? fixed2(v) : std::string());
        }
        r.push_back(st.passed() ? "合格" : "不合格");
        rows.push_back(std::move(r));
    }
    return rows;
}

// Gives 14 columns: 3 for the station, 4 fault counts, 6 figures and the verdict, in the order
// summaryRows fills them.
std::vector<std::string> summaryColumns()
{
    std::vector<std::string> c = {"站号", "读取", "成功"};
    for (State s : kFaults)
        c.push_back(stateText(s));
    for (const char *what : {"温度最低", "平均", "最高", "湿度最低", "平均", "最高"})
        c.push_back(what);
    c.push_back("结论");
    return c;
}

std::vector<std::vector<std::string>> summaryRows(const RackRun &run)
{
    std::vector<std::vector<std::string>> rows;
    for (const Station &st : run.stations()) {
        std::vector<std::string> r = {std::to_string(st.station), std::to_string(st.reads), std::to_string(st.good)};
        for (State s : kFaults)
            r.push_back(std::to_string(st.byState[int(s)].count));
        for (const Spread *s : {&st.temperature, &st.humidity})
            for (double v : {s->low, s->mean(), s->high})
                r.push_back(s->n ? fixed2(v) : std::string());
        r.push_back(st.passed() ? "合格" : "不合格");
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<std::string> faultColumns() { return {"站号", "类别", "次数", "首次", "末次"}; }

// A station gives one row per kind of fault it had, so up to four, and none when it had no fault.
std::vector<std::vector<std::string>> faultRows(const RackRun &run, int offsetMinutes)
{
    std::vector<std::vector<std::string>> rows;
    for (const Station &st : run.stations())
        for (State s : kFaults) {
            const Tally &t = st.byState[int(s)];
            if (t.count)
                rows.push_back({std::to_string(st.station), stateText(s), std::to_string(t.count),
                                timeText(t.first, offsetMinutes), timeText(t.last, offsetMinutes)});
        }
    return rows;
}

std::vector<std::pair<std::string, std::string>> reportHeadLines(const RackRun &run, const ReportHead &head)
{
    std::string span = secondText(run.firstRoundAt(), head.offsetMinutes) + " 至 "
                     + secondText(run.lastEndAt(), head.offsetMinutes) + " ("
                     + rec::offsetText(head.offsetMinutes) + ")";
    // Until a round is finished there is no span to state, so the text built above is replaced.
    if (run.roundsDone() == 0)
        span = "未完成一轮";
    // passed() counts as 1 or 0, so the sum is the number of stations that passed.
    int passed = 0;
    for (const Station &st : run.stations())
        passed += st.passed();
    std::vector<std::pair<std::string, std::string>> lines = {
        {"标题", head.title},
        {"时间", span},
        {"串口", head.port},
        {"波特率", std::to_string(head.rate)},
        {"轮数", std::to_string(run.roundsDone())},
        {"限值", limitsText(run.plan().limits)},
        {"合格", std::to_string(passed) + " / " + std::to_string(run.stations().size())},
    };
    if (head.stoppedByLoss)
        lines.push_back({"说明", "设备已断开，巡检中止；报告包含断开前读到的数据"});
    return lines;
}

std::string reportCsv(const RackRun &run, const ReportHead &head)
{
    // The UTF-8 byte order mark, by which a spreadsheet program knows how to read the Chinese
    // text.
    std::string out = "\xEF\xBB\xBF";
    for (const auto &[name, value] : reportHeadLines(run, head))
        out += rec::csvLine({name, value});
    // An empty line sets the name and value pairs apart from the station table.
    out += "\r\n";
    out += rec::csvLine(reportColumns());
    for (const auto &r : reportRows(run, head.offsetMinutes))
        out += rec::csvLine(r);
    return out;
}

// Starts with the byte order mark, so it belongs once, at the very start of a file. The register
// columns follow the map's order, as the values in recordingLine do.
std::string recordingHeader()
{
    std::vector<std::string> c = {"时间", "站号", "状态"};
    for (const RegisterInfo &r : kRegisterMap)
        c.push_back(r.name);
    return "\xEF\xBB\xBF" + rec::csvLine(c);
}

// RackRun::answer gives a good read the same time as lastReadAt and lastReplyAt, and a failed one
// only the first, so equal times mean the values are of the last read. A reading out of its limits
// therefore keeps its values.
std::string recordingLine(const Station &st, int offsetMinutes)
{
    std::vector<std::string> r = {rec::sheetTime(st.lastReadAt * 1000, offsetMinutes), std::to_string(st.station),
                                  stateText(st.state)};
    // A failed read leaves the values blank: the last good ones are no reading of its round.
    const bool fresh = st.hasReading && st.lastReplyAt == st.lastReadAt;
    for (int k = 0; k < kRows; ++k)
        r.push_back(fresh ? rowText(k, st.raw[std::size_t(k)]) : std::string());
    return rec::csvLine(r);
}

// The time goes into the name, so lines of the same local hour or day get the same file; without a
// split it is ignored.
std::string recordingFileName(const std::string &stem, TimeMs at, int offsetMinutes, Split split)
{
    if (split == Split::None)
        return stem + ".csv";
    // The offset is added first, so that the UTC conversion below yields local fields whatever
    // zone the system is set to. With an offset of 480, 16:30 UTC becomes 00:30 and the name
    // carries the next day's date.
    const std::time_t local = std::time_t(at / 1000 + TimeMs(offsetMinutes) * 60);
    std::tm tm{};
#ifdef _WIN32
    // The two platforms' functions take the same arguments in opposite order.
    gmtime_s(&tm, &local);
#else
    gmtime_r(&local, &tm);
#endif
    char buf[32];
    if (split == Split::Hourly)
        std::snprintf(buf, sizeof buf, "_%04d%02d%02d_%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
    else
        std::snprintf(buf, sizeof buf, "_%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return stem + buf + ".csv";
}

} // namespace zpv::rack
