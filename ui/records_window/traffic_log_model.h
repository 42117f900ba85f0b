#pragma once
#include "records/traffic_log.h"

#include <QAbstractTableModel>

#include <deque>
#include <string>

// The traffic log as table rows, made as the view asks for them. sync() takes
// in what was added and dropped since the last call, so a view keeps its place.
class TrafficLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Filter { All, SentOnly, ReceivedOnly, FaultsOnly };
    enum Column { Time, Direction, Hex, Note, ColumnCount };

    explicit TrafficLogModel(const zpv::rec::TrafficLog &log, QObject *parent = nullptr);

    void setFilter(Filter f);
    void sync();

    // The log row behind a table row; null once the log has dropped it (the
    // view may ask between two syncs) or past the end.
    const zpv::rec::TrafficEntry *find(int row) const;
    // The rows as text, one a line, oldest first, for the clipboard; rows the
    // log no longer holds are left out.
    std::string rowsText(const QModelIndexList &rows) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether the filter shows the row.
    bool matches(const zpv::rec::TrafficEntry &e) const;
    Filter filter() const { return m_filter; }

private:

    const zpv::rec::TrafficLog &m_log;
    Filter m_filter = All;
    std::deque<std::uint64_t> m_rows; // numbers of the log rows shown
    std::uint64_t m_scanned = 0;      // log rows looked at so far
};
