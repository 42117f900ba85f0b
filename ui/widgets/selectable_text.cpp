#include "selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

SelectableText::SelectableText(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    // As a selectable label: focus on a click (for the copy key), the arrow
    // over the text, the label's size policy (its kind spaces it in a layout).
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    // The label's document: no margin, lines broken only where the text
    // breaks them, aligned as a label aligns.
    QTextDocument *doc = document();
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::ManualWrap);
    doc->setDefaultTextOption(option);
    // A label's colours: the window's background and text colour.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    followPalette();
}

void SelectableText::followPalette()
{
    QPalette p = palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (p.color(group, QPalette::Text) != p.color(group, QPalette::WindowText)) {
            p.setColor(group, QPalette::Text, p.color(group, QPalette::WindowText));
            changed = true;
        }
    if (changed)
        setPalette(p);
}

void SelectableText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void SelectableText::setText(const QString &text)
{
    QTextDocument *doc = document();
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (doc->blockCount() != lines.size()) {
        setPlainText(text);
    } else {
        QTextBlock block = doc->firstBlock();
        for (const QString &line : lines) {
            if (block.text() != line) {
                QTextCursor c(block);
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                if (line.isEmpty())
                    c.removeSelectedText();
                else
                    c.insertText(line);
            }
            block = block.next();
        }
    }
    if (textSize() != m_hinted)
        updateGeometry();
}

QSize SelectableText::textSize() const
{
    if (document()->isEmpty()) {
        // A label without text measures by its font: ask one.
        QLabel empty;
        empty.setFont(font());
        empty.setTextInteractionFlags(Qt::TextSelectableByMouse);
        return empty.sizeHint();
    }
    const QSizeF size = document()->documentLayout()->documentSize();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize SelectableText::sizeHint() const
{
    ensurePolished();
    m_hinted = textSize();
    const QMargins m = contentsMargins();
    return (m_hinted + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize SelectableText::minimumSizeHint() const { return sizeHint(); }
