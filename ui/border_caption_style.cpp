#include "ui/border_caption_style.h"

#include <QApplication>
#include <qdrawutil.h>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGroupBox>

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

QRect BorderCaptionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                         const QWidget *widget) const
{
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_GroupBox || !hasCaption(option))
        return r;
    if (sub == SC_GroupBoxLabel) {
        const int left = option->rect.left() + kCaptionIndent;
        if (r.left() < left)
            r.moveLeft(left);
        r.moveTop(option->rect.top());
        // Just the caption's own width, so the line resumes right after it.
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (!(box->subControls & SC_GroupBoxCheckBox))
            r.setWidth(std::min(r.width(), option->fontMetrics.horizontalAdvance(box->text) + 1));
    } else if (sub == SC_GroupBoxFrame) {
        // Through the middle of the caption's capitals, as the Windows style draws it.
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        const QFontMetrics &fm = option->fontMetrics;
        r.setTop(label.top() + fm.ascent() - (fm.capHeight() + 1) / 2);
    }
    return r;
}

void BorderCaptionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    if (control != CC_GroupBox || !hasCaption(option))
        return QProxyStyle::drawComplexControl(control, option, painter, widget);

    // The line first, an etched one with a gap where the caption goes (some
    // styles, Fusion among them, draw their own line below the caption
    // whatever rectangle they are given); then the caption itself.
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect) - label.adjusted(-kCaptionGap, 0, kCaptionGap, 0));
    qDrawShadeRect(painter, frame, option->palette, true, 1, 0);
    painter->restore();

    QStyleOptionGroupBox caption = *qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    caption.subControls &= SC_GroupBoxLabel | SC_GroupBoxCheckBox;
    QProxyStyle::drawComplexControl(control, &caption, painter, widget);
}
