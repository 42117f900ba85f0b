#pragma once
#include "records/readings_record.h"

#include <QAbstractTableModel>

// The readings record as a table: time, the station that answered, the port
// and rate it answered on, the thirteen rows' texts, then the verdict of the
// reply they came from (a faulty one stands out in red).
// sync() takes in what was added and dropped since the last call.
class ReadingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReadingsModel(const zpv::rec::ReadingsRecord &record, QObject *parent = nullptr);
    void sync();
    enum Column { Time, Station, Port, Rate, FirstRow };
    static constexpr int kStatusColumn = FirstRow + zpv::rec::kRowCount;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const zpv::rec::ReadingsRecord &m_record;
    std::uint64_t m_first = 0; // number of the first row shown, counted since the start
    std::uint64_t m_end = 0;
};
