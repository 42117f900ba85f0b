/*
 * Shows the readings record as table rows known by running numbers, which keep counting when the
 * record drops its oldest rows. sync() alone moves the shown range from m_first up to, not
 * including, m_end, and announces each removal and insertion to the views. data() turns a view's
 * row back into an index in the record, which can have moved on since the last sync().
 */
#include "readings_model.h"

#include "records/time_stamp.h"

#include <QColor>

using namespace zpv::rec;
using zpv::Verdict;
using zpv::verdictText;


ReadingsModel::ReadingsModel(const ReadingsRecord &record, QObject *parent)
    : QAbstractTableModel(parent), m_record(record)
{
    // An empty range at the record's oldest row, so that the first sync() has nothing to remove
    // and only inserts what is held.
    m_first = m_end = record.dropped();
    sync();
}

void ReadingsModel::sync()
{
    const std::uint64_t first = m_record.dropped();
    const std::uint64_t end = first + m_record.size();
    // Drops go before additions, as insert positions count from the new m_first. With 0 to 100
    // shown and the record now at 30 to 130, rows 0 to 29 go, then rows 70 to 99 are inserted.
    if (first > m_first) {
        const std::uint64_t gone = std::min(first, m_end) - m_first;
        if (gone > 0) {
            beginRemoveRows({}, 0, int(gone) - 1);
            m_first += gone;
            endRemoveRows();
        }
        // Had the record dropped past everything shown, the range restarts empty at its oldest
        // row.
        m_first = first;
        m_end = std::max(m_end, first);
    }
    if (end > m_end) {
        beginInsertRows({}, int(m_end - m_first), int(end - m_first) - 1);
        m_end = end;
        endInsertRows();
    }
}

int ReadingsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_end - m_first); }

int ReadingsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kStatusColumn + 1; }

QVariant ReadingsModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::ForegroundRole) || !index.isValid())
        return {};
    // If the record dropped rows since the last sync(), the unsigned difference wraps but the sum
    // still comes out right: m_first 10, dropped 12 and row 5 give 3. Row 1 wraps to a huge index,
    // which the size check turns away.
    const std::size_t row = std::size_t(m_first - m_record.dropped()) + std::size_t(index.row());
    if (row >= m_record.size())
        return {};
    const Verdict verdict = m_record.verdict(row);
    if (role == Qt::ForegroundRole)
        return verdict == Verdict::Good ? QVariant() : QVariant(QColor(0xC0, 0, 0));
    if (index.column() == kStatusColumn)
        return QString::fromUtf8(verdictText(verdict));
    const ReadingsTable &table = m_record.table();
    switch (index.column()) {
    case Time: {
        const TimeUs t = m_record.time(row);
        return QString::fromStdString(clockTime(t, localOffsetMinutes(t)));
    }
    case Station: return table.station(row);
    case Port: {
        const int port = table.line(row).port;
        return port > 0 ? QStringLiteral("COM%1").arg(port) : QString();
    }
    case Rate: {
        const int baud = table.line(row).baud;
        return baud > 0 ? QString::number(baud) : QString();
    }
    default: break;
    }
    return QString::fromStdString(table.text(row, index.column() - FirstRow));
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > kStatusColumn)
        return {};
    switch (section) {
    case Time: return QStringLiteral("时间");
    case Station: return QStringLiteral("站号");
    case Port: return QStringLiteral("串口");
    case Rate: return QStringLiteral("通信波特率");
    case kStatusColumn: return QStringLiteral("状态");
    default: break;
    }
    return QString::fromUtf8(kRowLabels[section - FirstRow].name);
}
