#include "border_caption_style.h"

#include <QApplication>
#include <qdrawutil.h>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>

namespace {

// Where the caption starts, from the frame's left edge, and the gap the line
// leaves on each side of it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionGap = 2;

bool hasCaption(const QStyleOptionComplex *option)
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    return box && !box->text.isEmpty() && (box->subControls & QStyle::SC_GroupBoxLabel);
}

} // namespace

BorderCaptionStyle *BorderCaptionStyle::shared()
{
    static QPointer<BorderCaptionStyle> style;
    if (!style) {
        style = new BorderCaptionStyle;
        style->setParent(qApp);
    }
    return style;
}

int BorderCaptionStyle::captionAdvance(const QStyleOptionGroupBox *box, const QWidget *widget) const
{
    // The option's metrics are the widget's font's; without a widget there
    // is nothing to know them by.
    if (!widget)
        return box->fontMetrics.horizontalAdvance(box->text);
    const QFont &font = widget->font();
    for (const Measured &m : m_measured)
        if (m.text == box->text && m.font == font)
            return m.advance;
    const int advance = box->fontMetrics.horizontalAdvance(box->text);
    // A window has a handful of frames; a style shared by many keeps only the latest.
    if (m_measured.size() >= 16)
        m_measured.removeFirst();
    m_measured.append({box->text, font, advance});
    return advance;
}

QRect BorderCaptionStyle::labelRect(const QStyleOptionComplex *option, const QWidget *widget) const
{
    QRect r = QProxyStyle::subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    const int left = option->rect.left() + kCaptionIndent;
    if (r.left() < left)
        r.moveLeft(left);
    r.moveTop(option->rect.top());
    // Just the caption's own width, so the line resumes right after it.
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (!(box->subControls & SC_GroupBoxCheckBox))
        r.setWidth(std::min(r.width(), captionAdvance(box, widget) + 1));
    return r;
}

QRect BorderCaptionStyle::frameRect(const QStyleOptionComplex *option, const QRect &label, const QWidget *widget) const
{
    QRect r = QProxyStyle::subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    // Through the middle of the caption's capitals, as the Windows style draws it.
    const QFontMetrics &fm = option->fontMetrics;
    r.setTop(label.top() + fm.ascent() - (fm.capHeight() + 1) / 2);
    return r;
}

QRect BorderCaptionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                         const QWidget *widget) const
{
    if (control != CC_GroupBox || !hasCaption(option) || (sub != SC_GroupBoxLabel && sub != SC_GroupBoxFrame))
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect label = labelRect(option, widget);
    return sub == SC_GroupBoxLabel ? label : frameRect(option, label, widget);
}

void BorderCaptionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    if (control != CC_GroupBox || !hasCaption(option))
        return QProxyStyle::drawComplexControl(control, option, painter, widget);

    // The line first, an etched one with a gap where the caption goes (some
    // styles, Fusion among them, draw their own line below the caption
    // whatever rectangle they are given); then the caption itself.
    const QRect label = labelRect(option, widget);
    const QRect frame = frameRect(option, label, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect) - label.adjusted(-kCaptionGap, 0, kCaptionGap, 0));
    qDrawShadeRect(painter, frame, option->palette, true, 1, 0);
    painter->restore();

    QStyleOptionGroupBox caption = *qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    caption.subControls &= SC_GroupBoxLabel | SC_GroupBoxCheckBox;
    QProxyStyle::drawComplexControl(control, &caption, painter, widget);
}
