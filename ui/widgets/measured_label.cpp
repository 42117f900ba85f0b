#include "measured_label.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextOption>

#include <cmath>

bool MeasuredLabel::measurable() const
{
    const Qt::TextFormat format = textFormat();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain && !text().isEmpty() && !wordWrap() && margin() == 0 && indent() <= 0 && frameWidth() == 0 && pixmap().isNull()
        && (textInteractionFlags() & Qt::TextSelectableByMouse);
}

QSize MeasuredLabel::measured() const
{
    const QMargins m = contentsMargins();
    if (m_hintValid && m_hintText == text() && m_hintFont == font() && m_hintAlignment == alignment())
        return (m_hint + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
    // The document as the label sets up its own: the label's font, its
    // alignment, lines broken only where the text breaks them, no margin.
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultFont(font());
    doc.setPlainText(text());
    QTextOption option = doc.defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(QTextOption::ManualWrap);
    doc.setDefaultTextOption(option);
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(0);
    doc.rootFrame()->setFrameFormat(frame);
    doc.setTextWidth(-1);
    const QSizeF size = doc.size();
    m_hint = QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    m_hintText = text();
    m_hintFont = font();
    m_hintAlignment = alignment();
    m_hintValid = true;
    return (m_hint + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize MeasuredLabel::sizeHint() const
{
    if (!measurable())
        return QLabel::sizeHint();
    ensurePolished();
    return measured();
}

QSize MeasuredLabel::minimumSizeHint() const
{
    if (!measurable())
        return QLabel::minimumSizeHint();
    ensurePolished();
    return measured();
}
