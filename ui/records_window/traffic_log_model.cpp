#include "traffic_log_model.h"

#include <QBrush>
#include <QColor>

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
    m_scanned = m_log.dropped();
    endResetModel();
    sync();
}

void TrafficLogModel::sync()
{
    const std::uint64_t dropped = m_log.dropped();
    std::size_t gone = 0;
    while (gone < m_rows.size() && m_rows[gone] < dropped)
        ++gone;
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(gone));
        endRemoveRows();
    }
    std::vector<std::uint64_t> fresh;
    for (std::uint64_t n = std::max(m_scanned, dropped); n < m_log.added(); ++n)
        if (matches(m_log.at(std::size_t(n - dropped))))
            fresh.push_back(n);
    m_scanned = m_log.added();
    if (!fresh.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(fresh.size()) - 1);
        m_rows.insert(m_rows.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
}

const TrafficEntry &TrafficLogModel::entry(int row) const
{
    return m_log.at(std::size_t(m_rows[std::size_t(row)] - m_log.dropped()));
}

int TrafficLogModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TrafficLogModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TrafficLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const TrafficEntry &e = entry(index.row());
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
        return QString::fromStdString(e.hexText() + "\n" + e.note());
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
