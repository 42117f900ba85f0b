#include "text_display.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

void makeDisplayOnly(QPlainTextEdit *box)
{
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QTextDocument *doc = box->document();
    doc->setUndoRedoEnabled(false);
    // The program's texts are one line (hex bytes or plain words, never a
    // line break), so the document is one block for good: its layout keeps
    // the glyphs it made, and painting draws them instead of shaping the
    // text again on every paint.
    doc->firstBlock().layout()->setCacheEnabled(true);
}

void showText(QPlainTextEdit *box, const QString &text)
{
    QTextDocument *doc = box->document();
    // Cheap checks first: the length needs no copy of the text.
    if (doc->characterCount() == text.size() + 1 && doc->toPlainText() == text)
        return;
    QTextCursor all(doc);
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    if (text.isEmpty())
        all.removeSelectedText();
    else
        all.insertText(text);
    all.endEditBlock();
    // The caret goes back to the top, as after setPlainText, where the
    // operator can see it; in a box without focus it is not drawn, and
    // placing it would lay out the text once more.
    if (box->hasFocus())
        box->setTextCursor(QTextCursor(doc));
}

void showText(QLineEdit *box, const QString &text)
{
    if (box->text() == text && !box->hasSelectedText() && !box->isUndoAvailable() && !box->isRedoAvailable()
        && box->window()->focusWidget() != box)
        return;
    box->setText(text);
}
