#pragma once
#include "exchange/try_entries.h"
#include "rack/rack_run.h"
#include "rack/station_list.h"

#include <QColor>
#include <QString>

// The rack window's own texts.
namespace racktext {

inline const QString kTitle = QStringLiteral("多站巡检");
inline const QString kPollingStopped = QStringLiteral("巡检期间轮询已停止，主窗口不处理回复");
inline const QString kOpenFailed = QStringLiteral("串口打开失败，无法巡检");
inline const QString kLineHeld = QStringLiteral("查找设备正在使用串口，请先停止查找");
inline const QString kDeviceLost = QStringLiteral("设备已断开，巡检已停止");
inline const QString kDeviceLostDetail = QStringLiteral("报告包含断开前读到的数据。");
inline const QString kBadPeriod = QStringLiteral("巡检周期应为 10 到 3600000 的整数（毫秒）");
inline const QString &kBadTimeout = tryentry::kBadTimeout;
inline const QString &kBadRetries = tryentry::kBadRetries;
inline const QString kNothingToReport = QStringLiteral("尚未巡检，没有可保存的报告");
inline const QString kReportSaved = QStringLiteral("报告已保存");
inline const QString kReportFailed = QStringLiteral("报告保存失败");
inline const QString kRecordFailed = QStringLiteral("巡检记录无法写入，记录已停止");

// The message for a station list that cannot start a run.
QString listError(const zpv::rack::StationList &list);
// "温度值的限值有误：下限应为数字且不大于上限"
QString badLimit(int row);
QString stateText(zpv::rack::State s);
// The row colour a state gives; invalid for none.
QColor stateColour(zpv::rack::State s);
// "HH:mm:ss" of a time, blank for 0.
QString clockText(zpv::rack::TimeMs t);

} // namespace racktext
