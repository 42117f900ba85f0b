#pragma once
#include "exchange/try_entries.h"
#include "find/search.h"

#include <QString>

#include <vector>

// The search window's own texts.
namespace findtext {

inline const QString kTitle = QStringLiteral("查找设备");
inline const QString kPollingStopped = QStringLiteral("查找期间轮询已停止，主窗口不处理回复");
inline const QString kOpenFailed = QStringLiteral("串口打开失败，无法查找设备");
inline const QString kLineHeld = QStringLiteral("多站巡检正在使用串口，请先停止巡检");
inline const QString kDeviceLost = QStringLiteral("设备已断开，查找已停止");
inline const QString kNothingFound = QStringLiteral("未找到设备");
inline const QString kBadRange = QStringLiteral("站号范围应为 1 到 250 的整数，起始不大于结束");
inline const QString kNoRate = QStringLiteral("请至少选择一个波特率");
inline const QString &kBadTimeout = tryentry::kBadTimeout;
inline const QString &kBadRetries = tryentry::kBadRetries;
inline const QString kScanOffer = QStringLiteral("全部扫描");

// "2400、9600"
QString ratesList(const std::vector<int> &rates);
// "已试 12 / 498 次，找到 1 台，剩余约 14 秒"; once stopped, "… 已停止".
QString progressText(const zpv::find::Search &s);
// What was tried and how long it took, the garbled rates, and what to check.
QString nothingFoundDetail(const zpv::find::Search &s, const std::vector<int> &rates, int from, int to,
                           qint64 elapsedMs);
QString collisionText(const std::vector<int> &rates);
QString finishedText(const zpv::find::Search &s, qint64 elapsedMs, bool stopped);
// The note of a result row.
QString foundNote(const zpv::find::Found &f);

} // namespace findtext
