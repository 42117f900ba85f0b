/*
 * Draws the readings of one station, or of all, as temperature lines on the left axis and humidity
 * lines on the right, with relay steps and limit lines while a single station is shown. refresh()
 * does the work in order: graphs for the stations, the time range, the points for that range, the
 * limits, the value axes, then a queued replot. refreshIfDue() spaces these runs by how much time
 * a pixel covers. While the chart follows, refresh() sets the time range; a range change from
 * elsewhere ends the following, and m_settingRange tells the two apart.
 */
#include "trend_chart.h"

#include "codec/register_map.h"
#include "records/decimation.h"
#include "records/trend_series.h"
#include "strip_polyline.h"

#include <algorithm>
#include <cmath>

using namespace zpv::rec;

namespace {

const QColor kTemperature(0xD6, 0x27, 0x28);
const QColor kHumidity(0x1F, 0x77, 0xB4);
const QColor kRelay(0x2C, 0xA0, 0x2C);
// Further stations' lines: warm hues for temperature, cool ones for humidity.
const QColor kMoreTemperatures[] = {QColor(0xFF, 0x7F, 0x0E), QColor(0x8C, 0x56, 0x4B), QColor(0xE3, 0x77, 0xC2),
                                    QColor(0xBC, 0xBD, 0x22)};
const QColor kMoreHumidities[] = {QColor(0x17, 0xBE, 0xCF), QColor(0x94, 0x67, 0xBD), QColor(0x7F, 0x7F, 0x7F),
                                  QColor(0x39, 0x3B, 0x79)};

// A graph whose line is drawn in strips (see drawPolylineInStrips): the
// same pixels for a fraction of the time.
class StripGraph : public QCPGraph {
public:
    // Keeps a reference to the flag, not its value, so graphs already made obey a later change.
    // The flag must stay alive as long as the graph is drawn.
    StripGraph(QCPAxis *key, QCPAxis *value, const bool &strips) : QCPGraph(key, value), m_strips(strips) {}

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        // The library's own drawing wherever it does more than draw polylines.
        if (!m_strips || mParentPlot->plottingHints().testFlag(QCP::phFastPolylines) ||
            painter->modes().testFlag(QCPPainter::pmVectorized) || qFuzzyCompare(painter->pen().widthF(), 1.0)) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
            return;
        applyDefaultAntialiasingHint(painter);
        // Broken where a point is not a number, as the chart library does.
        int start = 0;
        // With ten points and point 4 not a number, points 0 to 3 and 5 to 9 are drawn. Two breaks
        // in a row give a count of 0, which draws nothing.
        for (int i = 0; i < lines.size(); ++i)
            if (qIsNaN(lines[i].y()) || qIsNaN(lines[i].x()) || qIsInf(lines[i].y())) {
                drawPolylineInStrips(*painter, lines.constData() + start, i - start);
                start = i + 1;
            }
        // The run after the last break, or the whole line when there was none.
        drawPolylineInStrips(*painter, lines.constData() + start, int(lines.size()) - start);
    }

private:
    const bool &m_strips;
};

// The first station has the main colour and the next four one each; the sixth (i = 5) has the
// second's again.
QColor temperatureColour(std::size_t i) { return i == 0 ? kTemperature : kMoreTemperatures[(i - 1) % 4]; }
QColor humidityColour(std::size_t i) { return i == 0 ? kHumidity : kMoreHumidities[(i - 1) % 4]; }

// The station's words before a line's name; none for the lines that stand
// for whatever station comes, before any reading.
QString stationName(int station)
{
    return station == kAllStations ? QString() : QStringLiteral("站号 %1 ").arg(station);
}

// A graph of marks only, for points with no neighbour to join; not in the legend.
QCPGraph *loneGraph(QCustomPlot *plot, QCPAxis *x, QCPAxis *y, const QColor &c)
{
    QCPGraph *g = plot->addGraph(x, y);
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, c, c, 5));
    // addGraph() puts a new graph in the legend by itself, so it has to be taken out again.
    g->removeFromLegend();
    return g;
}

QPen limitPen(const QColor &c, Qt::PenStyle style)
{
    QPen p(c, 1.5, style);
    return p;
}

QString registerName(int row) { return QString::fromUtf8(zpv::kRegisterMap[std::size_t(row)].name); }

// An axis's caption: the register's name and its unit, "温度值 (℃)".
QString columnHead(int row)
{
    return QStringLiteral("%1 (%2)").arg(registerName(row), QString::fromUtf8(zpv::kRegisterMap[std::size_t(row)].unit));
}

// DejaVu before the CJK font: WenQuanYi draws "℃" blank.
QFont chartFont(QFont f)
{
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    return f;
}

// The min and max of the visible values (lo > hi when none) and limits. The
// room below and above differs per axis (below, above: fractions of the
// range), so the two series' limit lines do not fall on top of each other.
void fitValues(QCPAxis *axis, double lo, double hi, double fallbackLo, double fallbackHi,
               const std::optional<double> &limitA, const std::optional<double> &limitB, double below, double above)
{
    for (const auto &l : {limitA, limitB})
        if (l) {
            lo = std::min(lo, *l);
            hi = std::max(hi, *l);
        }
    // With neither values nor limits, lo and hi are still infinite and the fallback range is used.
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        lo = fallbackLo;
        hi = fallbackHi;
    }
    // At least 1 wide, so that a flat line at 25 does not give the axis an empty range.
    const double range = std::max(1.0, hi - lo);
    axis->setRange(lo - range * below, hi + range * above);
}

} // namespace

TrendChart::TrendChart(QWidget *parent) : QCustomPlot(parent)
{
    setObjectName(QStringLiteral("plotTrend"));
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    xAxis->setTicker(ticker);
    xAxis->setLabel(QStringLiteral("时间"));
    yAxis->setLabel(columnHead(zpv::kRowTemperature));
    yAxis2->setVisible(true);
    yAxis2->setLabel(columnHead(zpv::kRowHumidity));
    yAxis->setLabelColor(kTemperature);
    yAxis2->setLabelColor(kHumidity);

    // The relay state on an axis of its own so its 0..3 steps sit low.
    m_relayAxis = axisRect()->addAxis(QCPAxis::atRight);
    // Steps up to 3 on an axis up to 12 stay in about the lowest quarter of the plot.
    m_relayAxis->setRange(-0.2, 12);
    m_relayAxis->setVisible(false);

    m_relay = addGraph(xAxis, m_relayAxis);
    m_relay->setName(registerName(zpv::kRowRelays));
    // Each state is held level until the next reading rather than sloping towards it.
    m_relay->setLineStyle(QCPGraph::lsStepLeft);
    m_relay->setPen(QPen(kRelay, 1));
    m_relay->setBrush(QColor(kRelay.red(), kRelay.green(), kRelay.blue(), 50));
    m_relayLone = loneGraph(this, xAxis, m_relayAxis, kRelay);

    // A high limit is named just above its line, a low one just below, so
    // two limits close together keep their names apart.
    const auto limit = [this](QCPAxis *axis, const QColor &c, Qt::PenStyle style, const QString &name, bool left,
                              bool high) {
        auto *line = new QCPItemStraightLine(this);
        line->point1->setAxes(xAxis, axis);
        line->point2->setAxes(xAxis, axis);
        line->setPen(limitPen(c, style));
        line->setVisible(false);
        // Named at the end of its own axis.
        auto *text = new QCPItemText(this);
        // Across, the name is placed by a share of the plot's width, so it stays put while the
        // time axis moves; upwards it is placed by value, so it moves with its limit.
        text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        text->position->setTypeY(QCPItemPosition::ptPlotCoords);
        text->position->setAxes(xAxis, axis);
        // AlignBottom sets the text's lower edge on the line, which puts the name above it.
        // placeLimit() reads the left or right flag back to choose the side.
        text->setPositionAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | (high ? Qt::AlignBottom : Qt::AlignTop));
        text->setColor(c);
        text->setFont(chartFont(font()));
        text->setClipToAxisRect(true);
        text->setVisible(false);
        // The object name keeps the bare register name, because placeLimit() writes the visible
        // text anew from it with each value.
        text->setObjectName(name);
        m_limitTexts.insert(line, text);
        return line;
    };
    m_tHigh = limit(yAxis, kTemperature, Qt::DashLine, registerName(zpv::kRowTempUpper), true, true);
    m_tLow = limit(yAxis, kTemperature, Qt::DotLine, registerName(zpv::kRowTempLower), true, false);
    m_hHigh = limit(yAxis2, kHumidity, Qt::DashLine, registerName(zpv::kRowHumUpper), false, true);
    m_hLow = limit(yAxis2, kHumidity, Qt::DotLine, registerName(zpv::kRowHumLower), false, false);

    // Until a reading comes, no time axis (it would read 00:00:00) but a word.
    m_empty = new QCPItemText(this);
    m_empty->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_empty->position->setCoords(0.5, 0.5);
    m_empty->setText(QStringLiteral("尚无读数"));
    m_empty->setObjectName(QStringLiteral("lblChartEmpty"));
    m_empty->setFont(chartFont(font()));
    m_empty->setColor(Qt::gray);
    xAxis->setTickLabels(false);

    const QFont f = chartFont(font());
    for (QCPAxis *axis : {xAxis, yAxis, yAxis2}) {
        axis->setLabelFont(f);
        axis->setTickLabelFont(f);
    }
    legend->setVisible(true);
    legend->setFont(f);
    // The legend in a row of its own above the plot, never over the data.
    axisRect()->insetLayout()->take(legend);
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legend);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    // Next to no stretch: the legend's row takes the height it needs and the plot gets the rest.
    plotLayout()->setRowStretchFactor(0, 0.001);

    // Mouse zoom and pan on the time axis only; the value axes follow the data.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // This signal comes for refresh()'s own setRange() too. Without the m_settingRange test the
    // first refresh would end the following.
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        if (!m_settingRange && m_following)
            setFollowing(false);
    });
    // While the user drags, lines go without antialiasing, so they are drawn in one piece and not
    // in strips.
    setNoAntialiasingOnDrag(true);
}

void TrendChart::setSpanSeconds(int seconds)
{
    // A span of 0 or less shows the whole record. Nothing is redrawn here; the new span shows at
    // the next refresh().
    m_span = seconds;
    setFollowing(true);
}

void TrendChart::setFollowing(bool on)
{
    // The signal goes out on a real change only, so a button that both sets this and listens to it
    // does not go round in circles. The flag is changed first, so listeners read the new state.
    if (m_following == on)
        return;
    m_following = on;
    emit followingChanged(on);
}

void TrendChart::setLine(QCPGraph *g, QCPGraph *lone, const TrendLine &line)
{
    QVector<QCPGraphData> data;
    data.reserve(int(line.points.size()));
    for (const Point &p : line.points)
        data.append(QCPGraphData(p.x, p.y));
    // The true says the points are already in rising x and skips the library's sort, so a
    // TrendLine must come in that order; the same goes for the marks below.
    g->data()->set(data, true);
    QVector<QCPGraphData> marks;
    for (const Point &p : line.lone)
        marks.append(QCPGraphData(p.x, p.y));
    lone->data()->set(marks, true);
}

void TrendChart::showStations(const std::vector<int> &stations)
{
    // Runs at every refresh, so the graphs are kept unless the list differs in length, members or
    // order.
    bool same = stations.size() == m_series.size();
    for (std::size_t i = 0; same && i < stations.size(); ++i)
        same = m_series[i].station == stations[i];
    if (same)
        return;
    // removeGraph() deletes the graph, which leaves the pointers in m_series dangling until it is
    // cleared just below.
    for (const StationGraphs &s : m_series)
        for (QCPGraph *g : {s.temperature, s.humidity, s.temperatureLone, s.humidityLone})
            removeGraph(g);
    m_series.clear();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        StationGraphs s;
        s.station = stations[i];
        // A new graph registers with the plot of its key axis, which owns it from then on. Colours
        // go by place in the list, not by station number, so a station's colour can change when
        // the list does.
        s.temperature = new StripGraph(xAxis, yAxis, m_strips);
        s.temperature->setName(stationName(s.station) + registerName(zpv::kRowTemperature));
        s.temperature->setPen(QPen(temperatureColour(i), 1.5));
        s.humidity = new StripGraph(xAxis, yAxis2, m_strips);
        s.humidity->setName(stationName(s.station) + registerName(zpv::kRowHumidity));
        s.humidity->setPen(QPen(humidityColour(i), 1.5));
        s.temperatureLone = loneGraph(this, xAxis, yAxis, temperatureColour(i));
        s.humidityLone = loneGraph(this, xAxis, yAxis2, humidityColour(i));
        m_series.push_back(s);
    }
}

void TrendChart::placeLimit(QCPItemStraightLine *line, const std::optional<double> &value)
{
    line->setVisible(bool(value));
    QCPItemText *text = m_limitTexts.value(line);
    text->setVisible(bool(value));
    // Without a value the line and its name are hidden but keep their old coordinates, so a reader
    // has to check visibility first, as limitShown() does.
    if (value) {
        // The line runs endlessly through its two points, so any two different x will do; the
        // equal y makes it level.
        line->point1->setCoords(0, *value);
        line->point2->setCoords(1, *value);
        const bool left = text->positionAlignment() & Qt::AlignLeft;
        text->position->setCoords(left ? 0.01 : 0.99, *value);
        text->setText(QStringLiteral("%1 %2").arg(text->objectName()).arg(*value, 0, 'f', 2));
    }
}

int TrendChart::redrawIntervalMs(const ReadingsRecord &record) const
{
    double span = m_span;
    // A view of the whole record, or one the user has moved, is measured by the time axis as it
    // stands.
    if (span <= 0 || !m_following)
        span = xAxis->range().size();
    // Following the whole record, the axis still has the last refresh's range, so the span of the
    // data is taken instead, if there is any.
    if (m_span <= 0 && m_following) {
        const TrendSpan data = trendSpan(record.table(), m_station);
        if (data.any)
            span = data.last - data.first;
    }
    // The time one pixel column covers; redrawing sooner would hardly move the picture. 600 s over
    // 800 pixels gives 750 ms. The limits keep it between 100 ms and 5 s, and the 1 guards against
    // a plot without width.
    const double perColumnMs = span * 1000.0 / std::max(1, axisRect()->width());
    return int(std::clamp(perColumnMs, 100.0, 5000.0));
}

int TrendChart::msUntilDue(const ReadingsRecord &record) const
{
    // The timer is invalid until the first refresh(), so that one is due at once.
    if (!m_sinceRefresh.isValid())
        return 0;
    return int(std::max<qint64>(0, redrawIntervalMs(record) - m_sinceRefresh.elapsed()));
}

bool TrendChart::refreshIfDue(const ReadingsRecord &record)
{
    // The same condition as msUntilDue() giving 0, so a timer set by that finds the refresh due.
    if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < redrawIntervalMs(record))
        return false;
    refresh(record);
    return true;
}

void TrendChart::refresh(const ReadingsRecord &record)
{
    // Started before the work, so the time spent here counts towards the interval. A direct
    // refresh() also puts off the next one due.
    m_sinceRefresh.start();
    const ReadingsTable &table = record.table();
    std::vector<int> stations;
    if (m_station != kAllStations)
        stations.push_back(m_station);
    else
        stations = record.stations();
    // Before any good reading, one pair of lines for any station, named and
    // laid out as the chart always shows them.
    if (stations.empty())
        stations.push_back(kAllStations);
    // Has to come before the loop over m_series below, which fills the graphs made here.
    showStations(stations);
    const TrendSpan data = trendSpan(table, m_station);
    if (m_following && data.any) {
        // At least a second wide, so a single reading does not give an empty range when the whole
        // record is shown.
        double x0 = data.first, x1 = std::max(data.last, data.first + 1);
        if (m_span > 0) {
            const double extent = data.last - data.first;
            // With a span of 600 s, data from 0 to 1000 shows 400 to 1000, while data from 0 to
            // 100 shows -2 to 102.
            if (extent > m_span) {
                x0 = data.last - m_span;
                x1 = data.last;
            } else {
                // A short test fills the view, its ends clear of the edges.
                const double pad = std::max(extent, 1.0) * 0.02;
                x0 = data.first - pad;
                x1 = data.last + pad;
            }
        }
        m_settingRange = true;
        xAxis->setRange(x0, x1);
        m_settingRange = false;
    }
    const bool empty = !data.any;
    if (empty) {
        // Tells a record with only faulty readings of the chosen station from one with none, so
        // the empty chart says which it is.
        const bool faulty = std::any_of(table.rows.begin(), table.rows.end(), [this](const Reading &r) {
            return r.verdict != zpv::Verdict::Good && (m_station == kAllStations || r.station == m_station);
        });
        m_empty->setText(faulty ? QStringLiteral("只有故障读数：曲线不画故障帧的数值") : QStringLiteral("尚无读数"));
    }
    m_empty->setVisible(empty);
    xAxis->setTickLabels(!empty);
    // Read from the axis and not from data, because a view that does not follow keeps the range
    // the user chose.
    const double x0 = xAxis->range().lower, x1 = xAxis->range().upper;
    const int columns = std::max(1, axisRect()->width());
    // The relay and the limits belong to one controller: drawn for one only.
    const bool one = m_series.size() == 1;
    const int single = one ? m_series.front().station : kAllStations;
    // Upside-down infinities: the first real value replaces both, and fitValues() knows an
    // untouched pair by them.
    double tLo = INFINITY, tHi = -INFINITY, hLo = INFINITY, hHi = -INFINITY;
    TrendLine relay;
    for (const StationGraphs &s : m_series) {
        const double gap = gapSeconds(table, s.station, x0);
        // lines[2] is read only when a single station is shown, so the third argument and the test
        // at the end of this loop have to change together.
        auto lines = trendLines(table, s.station, one ? 7u : 3u, x0, x1, columns, gap);
        const TrendLine &t = lines[0], &h = lines[1];
        setLine(s.temperature, s.temperatureLone, t);
        setLine(s.humidity, s.humidityLone, h);
        tLo = std::min(tLo, t.lo);
        tHi = std::max(tHi, t.hi);
        hLo = std::min(hLo, h.lo);
        hHi = std::max(hHi, h.hi);
        // Moved out because lines ends with this pass, while the relay graph is filled after the
        // loop.
        if (one)
            relay = std::move(lines[2]);
    }
    m_relay->setVisible(one);
    m_relay->setName(one ? stationName(single) + registerName(zpv::kRowRelays) : registerName(zpv::kRowRelays));
    if (one) {
        setLine(m_relay, m_relayLone, relay);
        // Does nothing when the graph is in the legend already, so it can be called at every
        // refresh.
        m_relay->addToLegend();
    } else {
        // Hiding is not enough: pointsShown() counts the relay's points whether the graph is
        // visible or not.
        m_relay->data()->clear();
        m_relayLone->data()->clear();
        m_relay->removeFromLegend();
    }
    const auto limit = [&](int row) { return one ? record.lastGoodValue(single, row) : std::nullopt; };
    const std::optional<double> tHigh = limit(3), tLow = limit(4), hHigh = limit(7), hLow = limit(8);
    placeLimit(m_tHigh, tHigh);
    placeLimit(m_tLow, tLow);
    placeLimit(m_hHigh, hHigh);
    placeLimit(m_hLow, hLow);
    // Temperature gets its spare room below and humidity above, which parts the two. Without
    // limits, 20 to 30 ℃ gives an axis from 15.5 to 30.8, and 40 to 60 % one from 38.4 to 69.
    fitValues(yAxis, tLo, tHi, 0, 50, tHigh, tLow, 0.45, 0.08);
    fitValues(yAxis2, hLo, hHi, 0, 100, hHigh, hLow, 0.08, 0.45);
    // Queued, so several requests before the event loop runs again cost one drawing.
    replot(QCustomPlot::rpQueuedReplot);
}

QPixmap TrendChart::pictureWithCaption(const QString &caption)
{
    // A title row above the legend for the picture only.
    plotLayout()->insertRow(0);
    auto *title = new QCPTextElement(this, caption, chartFont(font()));
    plotLayout()->addElement(0, 0, title);
    plotLayout()->setRowStretchFactor(0, 0.001);
    const QPixmap picture = toPixmap();
    // remove() deletes the title but leaves its row empty; simplify() drops that row, or each
    // picture would add one.
    plotLayout()->remove(title);
    plotLayout()->simplify();
    replot(QCustomPlot::rpQueuedReplot);
    return picture;
}

bool TrendChart::showsEmpty() const { return m_empty->visible() && !xAxis->tickLabels(); }

int TrendChart::pointsShown() const
{
    // Lone marks are not counted here; lonePointsShown() has those of the temperature and humidity
    // lines.
    int n = m_relay->dataCount();
    for (const StationGraphs &s : m_series)
        n += s.temperature->dataCount() + s.humidity->dataCount();
    return n;
}

int TrendChart::lonePointsShown() const
{
    int n = 0;
    for (const StationGraphs &s : m_series)
        n += s.temperatureLone->dataCount() + s.humidityLone->dataCount();
    return n;
}

std::vector<std::pair<int, const QCPGraph *>> TrendChart::temperatureGraphs() const
{
    // The pointers hold until showStations() next rebuilds the graphs, so they are not to be kept
    // across a refresh().
    std::vector<std::pair<int, const QCPGraph *>> out;
    for (const StationGraphs &s : m_series)
        out.emplace_back(s.station, s.temperature);
    return out;
}

const QCPItemText *TrendChart::limitLabel(int which) const
{
    // The order callers count by, 0 to 3: temperature high and low, then humidity high and low.
    // limitShown() uses the same, so both must change together.
    const QCPItemStraightLine *lines[] = {m_tHigh, m_tLow, m_hHigh, m_hLow};
    // The map is keyed by non-const pointers; the cast serves the lookup and nothing is changed
    // through it.
    return which < 0 || which > 3 ? nullptr : m_limitTexts.value(const_cast<QCPItemStraightLine *>(lines[which]));
}

std::optional<double> TrendChart::limitShown(int which) const
{
    const QCPItemStraightLine *lines[] = {m_tHigh, m_tLow, m_hHigh, m_hLow};
    if (which < 0 || which > 3 || !lines[which]->visible())
        return std::nullopt;
    return lines[which]->point1->coords().y();
}
