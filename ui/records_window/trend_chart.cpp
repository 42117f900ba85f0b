#include "trend_chart.h"

#include "codec/register_map.h"
#include "records/decimation.h"

#include <algorithm>
#include <cmath>

using namespace zpv::rec;

namespace {

const QColor kTemperature(0xD6, 0x27, 0x28);
const QColor kHumidity(0x1F, 0x77, 0xB4);
const QColor kRelay(0x2C, 0xA0, 0x2C);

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

// The min and max of the visible values and limits. The room below and above
// differs per axis (below, above: fractions of the range), so the two series'
// limit lines do not fall on top of each other.
void fitValues(QCPAxis *axis, const TrendSeries::Series &s, double x0, double x1, double fallbackLo, double fallbackHi,
               const std::optional<double> &limitA, const std::optional<double> &limitB, double below, double above)
{
    double lo = INFINITY, hi = -INFINITY;
    auto first = std::lower_bound(s.t.begin(), s.t.end(), x0);
    const auto last = std::upper_bound(first, s.t.end(), x1);
    for (auto i = std::size_t(first - s.t.begin()); i < std::size_t(last - s.t.begin()); ++i) {
        lo = std::min(lo, s.v[i]);
        hi = std::max(hi, s.v[i]);
    }
    for (const auto &l : {limitA, limitB})
        if (l) {
            lo = std::min(lo, *l);
            hi = std::max(hi, *l);
        }
    if (!std::isfinite(lo)) {
        lo = fallbackLo;
        hi = fallbackHi;
    }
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
    m_relayAxis->setRange(-0.2, 12);
    m_relayAxis->setVisible(false);

    m_relay = addGraph(xAxis, m_relayAxis);
    m_relay->setName(QStringLiteral("继电状态"));
    m_relay->setLineStyle(QCPGraph::lsStepLeft);
    m_relay->setPen(QPen(kRelay, 1));
    m_relay->setBrush(QColor(kRelay.red(), kRelay.green(), kRelay.blue(), 50));
    m_temperature = addGraph(xAxis, yAxis);
    m_temperature->setName(registerName(zpv::kRowTemperature));
    m_temperature->setPen(QPen(kTemperature, 1.5));
    m_humidity = addGraph(xAxis, yAxis2);
    m_humidity->setName(registerName(zpv::kRowHumidity));
    m_humidity->setPen(QPen(kHumidity, 1.5));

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
        text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        text->position->setTypeY(QCPItemPosition::ptPlotCoords);
        text->position->setAxes(xAxis, axis);
        text->setPositionAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | (high ? Qt::AlignBottom : Qt::AlignTop));
        text->setColor(c);
        text->setFont(chartFont(font()));
        text->setClipToAxisRect(true);
        text->setVisible(false);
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
    plotLayout()->setRowStretchFactor(0, 0.001);

    // Mouse zoom and pan on the time axis only; the value axes follow the data.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        if (!m_settingRange && m_following)
            setFollowing(false);
    });
    setNoAntialiasingOnDrag(true);
}

void TrendChart::setSpanSeconds(int seconds)
{
    m_span = seconds;
    setFollowing(true);
}

void TrendChart::setFollowing(bool on)
{
    if (m_following == on)
        return;
    m_following = on;
    emit followingChanged(on);
}

void TrendChart::setGraph(QCPGraph *g, const TrendSeries::Series &s, double x0, double x1, int columns)
{
    const std::vector<Point> pts = decimateMinMax(s.t, s.v, x0, x1, columns);
    QVector<QCPGraphData> data;
    data.reserve(int(pts.size()));
    for (const Point &p : pts)
        data.append(QCPGraphData(p.x, p.y));
    g->data()->set(data, true);
}

void TrendChart::placeLimit(QCPItemStraightLine *line, const std::optional<double> &value)
{
    line->setVisible(bool(value));
    QCPItemText *text = m_limitTexts.value(line);
    text->setVisible(bool(value));
    if (value) {
        line->point1->setCoords(0, *value);
        line->point2->setCoords(1, *value);
        const bool left = text->positionAlignment() & Qt::AlignLeft;
        text->position->setCoords(left ? 0.01 : 0.99, *value);
        text->setText(QStringLiteral("%1 %2").arg(text->objectName()).arg(*value, 0, 'f', 2));
    }
}

int TrendChart::redrawIntervalMs(const TrendSeries &trend) const
{
    double span = m_span;
    if (span <= 0 || !m_following)
        span = xAxis->range().size();
    if (m_span <= 0 && m_following && !trend.temperature().t.empty())
        span = trend.temperature().t.back() - trend.temperature().t.front();
    const double perColumnMs = span * 1000.0 / std::max(1, axisRect()->width());
    return int(std::clamp(perColumnMs, 100.0, 1000.0));
}

bool TrendChart::refreshIfDue(const TrendSeries &trend)
{
    if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < redrawIntervalMs(trend))
        return false;
    refresh(trend);
    return true;
}

void TrendChart::refresh(const TrendSeries &trend)
{
    m_sinceRefresh.start();
    double first = INFINITY, last = -INFINITY;
    for (const auto *s : {&trend.temperature(), &trend.humidity(), &trend.relay()})
        if (!s->t.empty()) {
            first = std::min(first, s->t.front());
            last = std::max(last, s->t.back());
        }
    if (m_following && std::isfinite(last)) {
        const double x0 = m_span > 0 ? last - m_span : first;
        m_settingRange = true;
        xAxis->setRange(x0, std::max(last, x0 + 1));
        m_settingRange = false;
    }
    const bool empty = !std::isfinite(last);
    m_empty->setVisible(empty);
    xAxis->setTickLabels(!empty);
    const double x0 = xAxis->range().lower, x1 = xAxis->range().upper;
    const int columns = std::max(1, axisRect()->width());
    setGraph(m_temperature, trend.temperature(), x0, x1, columns);
    setGraph(m_humidity, trend.humidity(), x0, x1, columns);
    setGraph(m_relay, trend.relay(), x0, x1, columns);
    placeLimit(m_tHigh, trend.temperatureHigh);
    placeLimit(m_tLow, trend.temperatureLow);
    placeLimit(m_hHigh, trend.humidityHigh);
    placeLimit(m_hLow, trend.humidityLow);
    fitValues(yAxis, trend.temperature(), x0, x1, 0, 50, trend.temperatureHigh, trend.temperatureLow, 0.45, 0.08);
    fitValues(yAxis2, trend.humidity(), x0, x1, 0, 100, trend.humidityHigh, trend.humidityLow, 0.08, 0.45);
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
    plotLayout()->remove(title);
    plotLayout()->simplify();
    replot(QCustomPlot::rpQueuedReplot);
    return picture;
}

bool TrendChart::showsEmpty() const { return m_empty->visible() && !xAxis->tickLabels(); }

int TrendChart::pointsShown() const
{
    return m_temperature->dataCount() + m_humidity->dataCount() + m_relay->dataCount();
}

const QCPItemText *TrendChart::limitLabel(int which) const
{
    const QCPItemStraightLine *lines[] = {m_tHigh, m_tLow, m_hHigh, m_hLow};
    return which < 0 || which > 3 ? nullptr : m_limitTexts.value(const_cast<QCPItemStraightLine *>(lines[which]));
}

std::optional<double> TrendChart::limitShown(int which) const
{
    const QCPItemStraightLine *lines[] = {m_tHigh, m_tLow, m_hHigh, m_hLow};
    if (which < 0 || which > 3 || !lines[which]->visible())
        return std::nullopt;
    return lines[which]->point1->coords().y();
}
