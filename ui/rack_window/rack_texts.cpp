/*
 * Turns the rack run's errors, states and times into the text and row colours the window shows.
 */
#include "rack_texts.h"

#include "rack/rack_report.h"

#include <QDateTime>

using namespace zpv::rack;

namespace racktext {

QString listError(const StationList &list)
{
    const QString item = QString::fromStdString(list.item);
    switch (list.error) {
    case ListError::None:
        // An empty text means the list can start a run.
        return {};
    case ListError::Empty:
        return QStringLiteral("请输入要巡检的站号，例如 1-8, 12, 42");
    case ListError::NotNumber:
        return QStringLiteral("无法识别的站号：%1（应写成 1-8, 12, 42 这样）").arg(item);
    case ListError::OutOfRange:
        return QStringLiteral("站号应为 1 到 247 的整数：%1").arg(item);
    case ListError::Twice:
        return QStringLiteral("站号 %1 重复").arg(item);
    }
    return {};
}

QString badLimit(int row)
{
    // row is an index into the register map and must be within it; the register's name opens the
    // message.
    return QStringLiteral("%1的限值有误：下限和上限应为数字，下限不大于上限")
        .arg(QString::fromUtf8(zpv::kRegisterMap[std::size_t(row)].name));
}

QString stateText(State s) { return QString::fromStdString(zpv::rack::stateText(s)); }

QColor stateColour(State s)
{
    switch (s) {
    case State::NotRead:
        // An invalid colour, which a caller can tell from a real one with isValid(), leaves the
        // row uncoloured.
        return {};
    case State::Normal:
        return QColor(0xD8, 0xF5, 0xD0);
    case State::OutOfLimit:
        return QColor(0xFF, 0xD8, 0x90);
    case State::NoReply:
        return QColor(0xFF, 0xA8, 0xA8);
    case State::BadReply:
        return QColor(0xFF, 0xF0, 0x90);
    case State::CrcError:
        return QColor(0xF0, 0xC0, 0xF0);
    }
    return {};
}

QString clockText(TimeMs t)
{
    // 0 stands for a time not yet known; shown as a time it would read as the start of 1970.
    // Others are given in the computer's local time.
    return t == 0 ? QString() : QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace racktext
