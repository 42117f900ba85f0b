/*
 * Draws a rack run's report on landscape A4 pages: title, head lines, result table, fault table
 * and, for small racks, temperature charts. writeReportPdf sets up the file, the writer and the
 * painter, then calls the drawing functions in page order. They share one Pages object, whose
 * position each block moves down by the height it took. A font is set before its metrics are read,
 * because heights are worked out from the metrics. The painter has to end before the file is
 * committed.
 */
#include "rack_pdf.h"

#include "records/time_stamp.h"

#include <QSaveFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

using namespace zpv::rack;

namespace {

// Charts are drawn for racks of up to this many stations; beyond, a page of
// tiny charts would be read by nobody.
constexpr std::size_t kChartedStations = 48;

QString q(const std::string &s) { return QString::fromStdString(s); }

// Lays text out down the page, starting a new page when the next block
// does not fit.
class Pages {
public:
    Pages(QPdfWriter &writer, QPainter &p) : m_writer(writer), m_p(p)
    {
        // Page size in the writer's own pixels, so the resolution and the page layout must be set
        // before a Pages is made.
        m_area = QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
        m_y = 0;
    }
    QPainter &painter() { return m_p; }
    const QRectF &area() const { return m_area; }
    double y() const { return m_y; }
    void advance(double dy) { m_y += dy; }
    // Room for h more, or a new page.
    void need(double h)
    {
        // Asking for room moves nothing unless the page turns: the caller still has to advance by
        // what it draws, or the next block lands on top of it.
        if (m_y + h <= m_area.height())
            return;
        m_writer.newPage();
        m_y = 0;
    }

private:
    QPdfWriter &m_writer;
    QPainter &m_p;
    QRectF m_area;
    double m_y;
};

QFont pointFont(double points, bool bold = false)
{
    QFont f;
    // Qt takes a glyph from a later family when an earlier one lacks it, so Latin text and digits
    // can come from the first and Chinese from the others.
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A table with its header repeated on every page it reaches.
void drawTable(Pages &pages, const std::vector<std::string> &columns, const std::vector<std::vector<std::string>> &rows,
               const std::vector<double> &weights)
{
    QPainter &p = pages.painter();
    p.setFont(pointFont(7.5));
    // Metrics are taken for the PDF device: at 300 dots an inch a line is far higher than on a
    // screen, and screen metrics would make the rows overlap.
    const QFontMetricsF fm(p.font(), p.device());
    const double rowH = fm.height() * 1.5;
    double total = 0;
    for (double w : weights)
        total += w;
    // Column edges, one more than there are columns. Weights 1, 1.5, 1, 3, 3 add up to 9.5, so the
    // first column ends at 1/9.5 of the width, the second at 2.5/9.5 and the last at the full
    // width.
    std::vector<double> x{0};
    for (double w : weights)
        x.push_back(x.back() + w / total * pages.area().width());
    const auto drawRow = [&](const std::vector<std::string> &cells, bool header) {
        const double y = pages.y();
        if (header)
            p.fillRect(QRectF(0, y, pages.area().width(), rowH), QColor(0xE8, 0xE8, 0xE8));
        // Cells beyond the weights have no edges in x and are left out; a row with fewer cells
        // leaves the rest of its columns blank.
        for (std::size_t c = 0; c < cells.size() && c < weights.size(); ++c) {
            const QRectF cell(x[c] + 4, y, x[c + 1] - x[c] - 8, rowH);
            QString text = q(cells[c]);
            p.setPen(!header && text == QStringLiteral("不合格") ? QColor(0xC0, 0, 0) : QColor(Qt::black));
            p.drawText(cell, Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignHCenter),
                       fm.elidedText(text, Qt::ElideRight, cell.width()));
        }
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(QPointF(0, y + rowH), QPointF(pages.area().width(), y + rowH));
        pages.advance(rowH);
    };
    // Room for the header and one row together, so a header does not stand alone at the foot of a
    // page.
    pages.need(rowH * 2);
    drawRow(columns, true);
    for (const auto &r : rows) {
        // Where one row does not fit, two do not either, so need turns the page here and the
        // header is drawn at its top.
        if (pages.y() + rowH > pages.area().height()) {
            pages.need(rowH * 2);
            drawRow(columns, true);
        }
        drawRow(r, false);
    }
    pages.advance(rowH);
}

void heading(Pages &pages, const QString &text)
{
    QPainter &p = pages.painter();
    p.setFont(pointFont(10, true));
    p.setPen(Qt::black);
    const QFontMetricsF fm(p.font(), p.device());
    // The heading itself takes 1.9 line heights (0.5 above, 1.4 below); asking for 3 leaves about
    // one line for the start of what follows on the same page.
    pages.need(fm.height() * 3);
    pages.advance(fm.height() * 0.5);
    p.drawText(QPointF(0, pages.y() + fm.ascent()), text);
    pages.advance(fm.height() * 1.4);
}

// "23:49:56" of a time in the report's zone.
QString clockOf(TimeMs t, int offsetMinutes)
{
    // sheetTime is given microseconds, hence the factor 1000. The clock is the eight characters
    // from index 11, after the date and its separator.
    return q(zpv::rec::sheetTime(t * 1000, offsetMinutes)).mid(11, 8);
}

// Each station's temperature against time, four to a row, the run's first
// and last time under each.
void drawCharts(Pages &pages, const RackRun &run, int offsetMinutes)
{
    QPainter &p = pages.painter();
    // A4 landscape less the margins is about 3224 pixels wide at 300 dots an inch, so a chart gets
    // about 806 by 443.
    const double w = pages.area().width() / 4;
    const double h = w * 0.55;
    const auto &stations = run.stations();
    // One scale for all, so a station that drifts stands out.
    double lo = 1e9, hi = -1e9;
    // The end is at least a millisecond after the start, as the points' positions are divided by
    // the difference.
    TimeMs t0 = run.firstRoundAt(), t1 = std::max(run.lastEndAt(), t0 + 1);
    for (const Station &st : stations)
        for (const auto &[t, v] : st.trace.points) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // No point was found in any trace: lo and hi still hold their starting values, and there is no
    // scale to draw.
    if (lo > hi)
        return;
    // A steady rack would otherwise stretch noise over the full height, or divide by zero when all
    // values are equal. With 25.10 to 25.30 the middle is 25.20 and the scale becomes 24.95 to
    // 25.45.
    if (hi - lo < 0.5) {
        const double mid = (hi + lo) / 2;
        lo = mid - 0.25;
        hi = mid + 0.25;
    }
    p.setFont(pointFont(7));
    const QFontMetricsF fm(p.font(), p.device());
    // One pass for each line of charts: six stations give four charts, then two. The page turns
    // only between lines, so charts side by side share the same y.
    for (std::size_t i = 0; i < stations.size(); i += 4) {
        pages.need(h + fm.height());
        for (std::size_t j = i; j < std::min(i + 4, stations.size()); ++j) {
            const Station &st = stations[j];
            const QRectF box(double(j - i) * w + 6, pages.y(), w - 12, h - fm.height());
            // The plot is the box less the scale's figures on the left, the caption above and the
            // times below; \"00.00\" sets the width kept for the figures.
            const QRectF plot = box.adjusted(fm.horizontalAdvance(QStringLiteral("00.00")) + 4, fm.height() + 2, -4,
                                             -fm.height() - 2);
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawRect(plot);
            p.setPen(st.passed() ? Qt::black : QColor(0xC0, 0, 0));
            p.drawText(QRectF(box.left(), box.top(), box.width(), fm.height()), Qt::AlignLeft,
                       QStringLiteral("站号 %1 温度(℃)%2").arg(st.station).arg(st.passed() ? QString()
                                                                                     : QStringLiteral(" 不合格")));
            p.setPen(QColor(0x60, 0x60, 0x60));
            // The scale's ends inside the plot's height, clear of the caption.
            const double scaleW = plot.left() - box.left() - 2;
            p.drawText(QRectF(box.left(), plot.top(), scaleW, fm.height()), Qt::AlignRight | Qt::AlignTop,
                       QString::number(hi, 'f', 2));
            p.drawText(QRectF(box.left(), plot.bottom() - fm.height(), scaleW, fm.height()),
                       Qt::AlignRight | Qt::AlignBottom, QString::number(lo, 'f', 2));
            p.drawText(QRectF(plot.left(), plot.bottom() + 1, plot.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop,
                       clockOf(t0, offsetMinutes));
            p.drawText(QRectF(plot.left(), plot.bottom() + 1, plot.width(), fm.height()), Qt::AlignRight | Qt::AlignTop,
                       clockOf(t1, offsetMinutes));
            QPainterPath path;
            bool first = true;
            for (const auto &[t, v] : st.trace.points) {
                // Times run left to right and values upwards, so the height is taken off the
                // bottom. On a scale of 20 to 30, a value of 27.5 a quarter into the run lies a
                // quarter across and three quarters up.
                const QPointF pt(plot.left() + plot.width() * double(t - t0) / double(t1 - t0),
                                 plot.bottom() - plot.height() * (v - lo) / (hi - lo));
                first ? path.moveTo(pt) : path.lineTo(pt);
                first = false;
            }
            QPen pen(QColor(0x20, 0x50, 0xC0));
            pen.setWidthF(std::max(1.0, w / 300));
            p.setPen(pen);
            p.drawPath(path);
        }
        pages.advance(h + fm.height() * 0.5);
    }
}

} // namespace

// Every early return leaves the target file alone, since only commit puts the new one in its
// place. reason may be null; it is set only on failure.
bool writeReportPdf(const QString &path, const RackRun &run, const ReportHead &head, QString *reason)
{
    // Written beside its place and put there whole: a failed save leaves an
    // earlier report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    QPdfWriter writer(&file);
    writer.setTitle(q(head.title));
    writer.setCreator(QStringLiteral("zpv4120"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                     QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&writer)) {
        file.cancelWriting();
        if (reason)
            *reason = QStringLiteral("无法生成 PDF");
        return false;
    }
    Pages pages(writer, p);
    p.setFont(pointFont(14, true));
    {
        const QFontMetricsF fm(p.font(), p.device());
        p.drawText(QPointF(0, fm.ascent()), head.title.empty() ? QStringLiteral("多站巡检报告") : q(head.title));
        pages.advance(fm.height() * 1.6);
    }
    p.setFont(pointFont(9));
    {
        const QFontMetricsF fm(p.font(), p.device());
        for (const auto &[name, value] : reportHeadLines(run, head)) {
            // The title is already drawn large at the top of the page.
            if (name == "标题")
                continue;
            const QRectF r(0, pages.y(), pages.area().width(), fm.height() * 3);
            // Measures the value as wrapped to the right of the widest name expected, so the names
            // form a column and a long value continues under itself.
            const QRectF used = p.boundingRect(r.adjusted(fm.horizontalAdvance(QStringLiteral("波特率：  ")), 0, 0, 0),
                                               Qt::TextWordWrap, q(value));
            pages.need(used.height());
            p.drawText(QPointF(0, pages.y() + fm.ascent()), q(name) + QStringLiteral("："));
            p.drawText(used.translated(0, 0), Qt::TextWordWrap, q(value));
            pages.advance(std::max(used.height(), fm.height()) * 1.2);
        }
    }
    heading(pages, QStringLiteral("各站结果"));
    // One weight for each summary column, in the same order; a column added to summaryColumns is
    // not drawn until it has a weight here.
    drawTable(pages, summaryColumns(), summaryRows(run), {1, 1, 1, 1, 1.2, 1.2, 1, 1.2, 1, 1, 1.2, 1, 1, 1.2});
    const auto faults = faultRows(run, head.offsetMinutes);
    heading(pages, QStringLiteral("故障记录"));
    if (faults.empty()) {
        p.setFont(pointFont(9));
        const QFontMetricsF fm(p.font(), p.device());
        p.drawText(QPointF(0, pages.y() + fm.ascent()), QStringLiteral("无"));
        pages.advance(fm.height() * 1.5);
    } else {
        drawTable(pages, faultColumns(), faults, {1, 1.5, 1, 3, 3});
    }
    // Without a finished round the heading would stand over no usable charts.
    if (run.stations().size() <= kChartedStations && run.roundsDone() > 0) {
        heading(pages, QStringLiteral("各站温度"));
        drawCharts(pages, run, head.offsetMinutes);
    }
    // Ending the painter writes the rest of the PDF into the file; committed before this, the
    // document would be incomplete.
    p.end();
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}
