/*
 * Turns typed text into bounded whole numbers, or nullopt for text that is refused.
 */
#include "try_entries.h"

namespace tryentry {

std::optional<int> wholeIn(const QString &text, int lo, int hi)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<int> timeoutMs(const QString &text)
{
    // A blank is caught before wholeIn, which would refuse it: toInt fails on an empty string.
    if (text.trimmed().isEmpty())
        return 0;
    return wholeIn(text, 1, kMaxTimeoutMs);
}

std::optional<int> retries(const QString &text) { return wholeIn(text, 0, kMaxRetries); }

} // namespace tryentry
