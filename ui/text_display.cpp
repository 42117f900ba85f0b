#include "ui/text_display.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

void makeDisplayOnly(QPlainTextEdit *box)
{
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->document()->setUndoRedoEnabled(false);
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
    // The caret and the view start at the top, as after setPlainText.
    QTextCursor start(doc);
    box->setTextCursor(start);
}
