#pragma once
#include "rack/rack_run.h"

#include <array>
#include <string>
#include <vector>

namespace zpv::rack {

// "正常", "超限", "无应答", "异常应答", "CRC 错误"; "未读" before the first read.
std::string stateText(State s);

// One row's limit as the report states it: "24.00 ~ 26.00", "中位数 -0.50 ~ +0.50";
// empty for none.
std::string limitText(const Limit &l);
// Every limit set: "温度值 中位数 -0.50 ~ +0.50；湿度值 40.00 ~ 80.00"; "无" for none.
std::string limitsText(const Limits &limits);

// What the report names besides the stations.
struct ReportHead {
    std::string title;
    std::string port;  // "COM1 (/dev/ttyUSB0)"
    int rate = 9600;
    int offsetMinutes = 0; // the local zone's, for the times written
    bool stoppedByLoss = false;
};

// The report's station table: the header, then one row per station in the
// plan's order. The PDF and the CSV both write these texts.
std::vector<std::string> reportColumns();
std::vector<std::vector<std::string>> reportRows(const RackRun &run, int offsetMinutes);
// The same figures shorter, for a page: the failures' counts by kind
// without their times, which faultRows gives.
std::vector<std::string> summaryColumns();
std::vector<std::vector<std::string>> summaryRows(const RackRun &run);
// Station, kind, count, first and last time of every kind of failure a
// station had, in the plan's order.
std::vector<std::string> faultColumns();
std::vector<std::vector<std::string>> faultRows(const RackRun &run, int offsetMinutes);
// The lines above the table: title, time span, port, rate, rounds, limits.
std::vector<std::pair<std::string, std::string>> reportHeadLines(const RackRun &run, const ReportHead &head);
// The whole CSV report, byte order mark and CRLF lines.
std::string reportCsv(const RackRun &run, const ReportHead &head);

// The rack's own recording: one row per station per round, written once the
// round is over (its limits judged): the station's last read.
std::string recordingHeader();
std::string recordingLine(const Station &st, int offsetMinutes);

// How often a long recording starts a new file.
enum class Split { None, Hourly, Daily };
// "名称_20260101_23.csv" (hourly), "名称_20260101.csv" (daily), "名称.csv".
std::string recordingFileName(const std::string &stem, TimeMs at, int offsetMinutes, Split split);

} // namespace zpv::rack
