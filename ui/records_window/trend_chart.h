#pragma once
#include "records/readings_record.h"
#include "records/trend_series.h"

#include <QElapsedTimer>

#include <qcustomplot.h>

#include <vector>

// Temperature on the left axis, humidity on the right, one pair of lines per
// station; for a single station also the relay state as a shaded step trace
// along the bottom and the last limits read as lines. Each refresh draws only
// a decimated copy of what the visible span holds, read from the record.
class TrendChart : public QCustomPlot {
    Q_OBJECT
public:
    // The spans the window offers; 0 shows everything held.
    static constexpr int kSpanSeconds[] = {60, 600, 3600, 0};

    explicit TrendChart(QWidget *parent = nullptr);

    void setSpanSeconds(int seconds);
    // Following keeps the newest reading at the right edge.
    void setFollowing(bool on);
    bool following() const { return m_following; }
    // The station drawn, or zpv::rec::kAllStations for each its own lines.
    void setStation(int station) { m_station = station; }
    int station() const { return m_station; }

    // Puts the record's visible span on the graphs and replots.
    void refresh(const zpv::rec::ReadingsRecord &record);
    // The same, once the time one pixel column stands for has passed since
    // the last redraw (at least 100 ms, at most 5 s): a long span gains
    // nothing visible from redrawing for every reading. True when it drew.
    bool refreshIfDue(const zpv::rec::ReadingsRecord &record);
    int redrawIntervalMs(const zpv::rec::ReadingsRecord &record) const;
    // How long until refreshIfDue would draw again (0: now).
    int msUntilDue(const zpv::rec::ReadingsRecord &record) const;

    // The chart as a picture with a caption line above it (the date, port
    // and station it shows), for saving.
    QPixmap pictureWithCaption(const QString &caption);
    // Nothing to draw: a word instead of a time axis.
    bool showsEmpty() const;
    QString emptyText() const { return m_empty->text(); }
    // The name drawn by a limit line (0..3 as below), for tests.
    const QCPItemText *limitLabel(int which) const;

    // Points now on each graph (after decimation), for tests and benches.
    int pointsShown() const;
    // The value a limit line stands at (temperature high, low, humidity high,
    // low: 0..3), or nothing while it is hidden.
    std::optional<double> limitShown(int which) const;
    // The first station's temperature line.
    const QCPGraph *temperatureGraph() const { return m_series.empty() ? nullptr : m_series.front().temperature; }
    // The temperature lines, one per station drawn, with the station's number.
    std::vector<std::pair<int, const QCPGraph *>> temperatureGraphs() const;
    // The lines drawn in strips (the default) or each as one polyline; the
    // pixels are the same.
    void setLinesInStrips(bool on) { m_strips = on; }

    // Points marked because they stand alone (temperature and humidity).
    int lonePointsShown() const;

signals:
    // The operator dragged or zoomed: the view no longer follows.
    void followingChanged(bool on);

private:
    struct StationGraphs {
        int station = 0;
        QCPGraph *temperature = nullptr, *humidity = nullptr;
        QCPGraph *temperatureLone = nullptr, *humidityLone = nullptr;
    };
    void placeLimit(QCPItemStraightLine *line, const std::optional<double> &value);
    void setLine(QCPGraph *g, QCPGraph *lone, const zpv::rec::TrendLine &line);
    void showStations(const std::vector<int> &stations);

    std::vector<StationGraphs> m_series;
    QCPGraph *m_relay = nullptr, *m_relayLone = nullptr;
    QCPAxis *m_relayAxis = nullptr;
    QCPItemStraightLine *m_tHigh = nullptr, *m_tLow = nullptr, *m_hHigh = nullptr, *m_hLow = nullptr;
    QHash<QCPItemStraightLine *, QCPItemText *> m_limitTexts;
    QCPItemText *m_empty = nullptr;
    int m_span = 600;
    int m_station = zpv::rec::kAllStations;
    bool m_following = true;
    bool m_settingRange = false;
    bool m_strips = true;
    QElapsedTimer m_sinceRefresh;
};
