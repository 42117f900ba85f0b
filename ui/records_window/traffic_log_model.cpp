/*
 * Presents a log that grows at its end and loses rows at its front as a filtered table. The model
 * holds no entries, just the running numbers of the log rows that pass the filter; a number less
 * dropped() is the row's place in the log. sync() moves the table on to the log's present state,
 * and cell requests and clipboard text go through find(), which copes with rows lost in between.
 */
#include "traffic_log_model.h"

#include "records/csv_writer.h"
#include "plain_text.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

using namespace zpv::rec;

TrafficLogModel::TrafficLogModel(const TrafficLog &log, QObject *parent) : QAbstractTableModel(parent), m_log(log) {}

bool TrafficLogModel::matches(const TrafficEntry &e) const
{
    switch (m_filter) {
    case SentOnly: return e.direction == zpv::rec::Direction::Sent;
    case ReceivedOnly: return e.direction == zpv::rec::Direction::Received;
    case FaultsOnly: return e.fault;
    case All: break;
    }
    return true;
}

void TrafficLogModel::setFilter(Filter f)
{
    beginResetModel();
    m_filter = f;
    m_rows.clear();
    // Back to the oldest row still held, so that the sync() below goes through the whole log again
    // with the new filter.
    m_scanned = m_log.dropped();
    endResetModel();
    sync();
}

void TrafficLogModel::sync()
{
    const std::uint64_t dropped = m_log.dropped();
    std::size_t gone = 0;
    // The numbers rise, so the dropped ones are all at the front: with 3, 5, 9 shown and 6
    // dropped, two rows go.
    while (gone < m_rows.size() && m_rows[gone] < dropped)
        ++gone;
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(gone));
        endRemoveRows();
    }
    std::vector<std::uint64_t> fresh;
    // The log may have dropped rows before they were looked at. With 10 scanned and 15 dropped the
    // scan starts at 15; from 10 the unsigned n - dropped would wrap round.
    for (std::uint64_t n = std::max(m_scanned, dropped); n < m_log.added(); ++n)
        if (matches(m_log.at(std::size_t(n - dropped))))
            fresh.push_back(n);
    m_scanned = m_log.added();
    if (!fresh.empty()) {
        // Taken after the removal above, since the new rows' positions count from what is left.
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(fresh.size()) - 1);
        m_rows.insert(m_rows.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
}

const TrafficEntry *TrafficLogModel::find(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return nullptr;
    const std::uint64_t n = m_rows[std::size_t(row)];
    if (n < m_log.dropped() || n >= m_log.added())
        return nullptr;
    return &m_log.at(std::size_t(n - m_log.dropped()));
}

std::string TrafficLogModel::rowsText(const QModelIndexList &rows) const
{
    QModelIndexList sorted = rows;
    // A selection comes in no set order; sorting by row gives oldest first. Each index adds a
    // line, so the caller passes one index per row.
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    OffsetCache offsets;
    for (const QModelIndex &i : sorted)
        if (const TrafficEntry *e = find(i.row()))
            text += trafficTextLine(*e, offsets.at(e->time));
    return text;
}

int TrafficLogModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TrafficLogModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TrafficLogModel::data(const QModelIndex &index, int role) const
{
    const TrafficEntry *found = index.isValid() ? find(index.row()) : nullptr;
    if (!found)
        return {}; // dropped since the last sync: blank until the next one removes it
    const TrafficEntry &e = *found;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Time: return QString::fromStdString(clockTime(e.time, localOffsetMinutes(e.time)));
        case Direction: return QString::fromUtf8(directionText(e.direction));
        case Hex: return QString::fromStdString(e.hexText());
        case Note: return QString::fromStdString(e.note());
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole)
        return plainToolTip(QString::fromStdString(e.hexText() + "\n" + e.note())); // a note may carry the system's words
    // Faults stand out in the list, whatever the filter.
    if (role == Qt::BackgroundRole && e.fault)
        return QBrush(QColor(0xFF, 0xD6, 0xD6));
    if (role == Qt::ForegroundRole && e.fault)
        return QBrush(QColor(0xB0, 0x00, 0x00));
    if (role == Qt::UserRole)
        return e.fault;
    return {};
}

QVariant TrafficLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time: return QStringLiteral("时间");
    case Direction: return QStringLiteral("方向");
    case Hex: return QStringLiteral("数据");
    case Note: return QStringLiteral("说明");
    default: return {};
    }
}
