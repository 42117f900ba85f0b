#pragma once
#include <QString>

#include <optional>

// What the windows that run tries read alike from their boxes: a whole
// number in a range, and a try's time-out and retries as the operator gives
// them, with the words that refuse them.
namespace tryentry {

constexpr int kMaxTimeoutMs = 10000;
constexpr int kMaxRetries = 5;

inline const QString kBadTimeout = QStringLiteral("应答超时应为 1 到 10000 的整数（毫秒），或留空自动计算");
inline const QString kBadRetries = QStringLiteral("无应答重试次数应为 0 到 5 的整数");

// A whole number within lo..hi, blanks around it allowed.
std::optional<int> wholeIn(const QString &text, int lo, int hi);
// 1..kMaxTimeoutMs; blank: 0, the time-out taken from the line.
std::optional<int> timeoutMs(const QString &text);
// 0..kMaxRetries.
std::optional<int> retries(const QString &text);

} // namespace tryentry
