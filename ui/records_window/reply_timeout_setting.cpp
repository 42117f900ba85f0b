/*
 * Keeps one count of milliseconds in the application's settings; parse() serves both typed text
 * and the stored value.
 */
#include "reply_timeout_setting.h"

#include "records/reply_timeout.h"

#include <QSettings>

namespace reply_timeout_setting {

namespace {
const char kKey[] = "replyTimeoutMs";
QSettings settings() { return QSettings(QStringLiteral("zpv4120"), QStringLiteral("records")); }
} // namespace

// A stored text that parse() turns down, such as "abc" or "-5", reads as 0, the same as nothing
// stored.
int stored() { return parse(settings().value(QLatin1String(kKey)).toString()).value_or(0); }

void store(int ms) { settings().setValue(QLatin1String(kKey), ms); }

std::optional<int> parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return 0;
    bool ok = false;
    const int ms = t.toInt(&ok);
    if (!ok || ms < 1 || ms > zpv::rec::kMaxReplyTimeoutMs)
        return std::nullopt;
    return ms;
}

} // namespace reply_timeout_setting
