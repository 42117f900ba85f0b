#pragma once
#include "records/trend_series.h"

#include <QElapsedTimer>

#include <qcustomplot.h>

// Temperature on the left axis, humidity on the right, the relay state as a
// shaded step trace along the bottom and the last limits read as lines.
// Each refresh draws only a decimated copy of what the visible span holds.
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

    // Puts the series' visible span on the graphs and replots.
    void refresh(const zpv::rec::TrendSeries &trend);
    // The same, once the time one pixel column stands for has passed since
    // the last redraw (at least 100 ms, at most 1 s): a long span gains
    // nothing visible from redrawing for every reading. True when it drew.
    bool refreshIfDue(const zpv::rec::TrendSeries &trend);
    int redrawIntervalMs(const zpv::rec::TrendSeries &trend) const;

    // The chart as a picture with a caption line above it (the date, port
    // and station it shows), for saving.
    QPixmap pictureWithCaption(const QString &caption);
    // Nothing read yet: a word instead of a time axis.
    bool showsEmpty() const;
    // The name drawn by a limit line (0..3 as below), for tests.
    const QCPItemText *limitLabel(int which) const;

    // Points now on each graph (after decimation), for tests and benches.
    int pointsShown() const;
    // The value a limit line stands at (temperature high, low, humidity high,
    // low: 0..3), or nothing while it is hidden.
    std::optional<double> limitShown(int which) const;
    const QCPGraph *temperatureGraph() const { return m_temperature; }

signals:
    // The operator dragged or zoomed: the view no longer follows.
    void followingChanged(bool on);

private:
    void placeLimit(QCPItemStraightLine *line, const std::optional<double> &value);
    void setGraph(QCPGraph *g, const zpv::rec::TrendSeries::Series &s, double x0, double x1, int columns);

    QCPGraph *m_temperature = nullptr, *m_humidity = nullptr, *m_relay = nullptr;
    QCPAxis *m_relayAxis = nullptr;
    QCPItemStraightLine *m_tHigh = nullptr, *m_tLow = nullptr, *m_hHigh = nullptr, *m_hLow = nullptr;
    QHash<QCPItemStraightLine *, QCPItemText *> m_limitTexts;
    QCPItemText *m_empty = nullptr;
    int m_span = 600;
    bool m_following = true;
    bool m_settingRange = false;
    QElapsedTimer m_sinceRefresh;
};
