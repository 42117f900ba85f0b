#include "bounded_undo.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// Longer than any number typed by hand; the history of one edit of a text
// this long (at most the box's 32,767 characters) is all a box keeps.
constexpr int kLongText = 1024;

class UndoBound : public QObject {
public:
    explicit UndoBound(QLineEdit *box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
        // Only the operator's edits (the menu's Paste, Undo and Redo among
        // them): what the program sets has no history, and a poll sets rows.
        connect(box, &QLineEdit::textEdited, this, &UndoBound::checkSoon);
    }

    // A paste over a selection of the same text changes no text but still
    // adds history: the operator's own input is watched as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease: // a middle-click paste
            checkSoon();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void checkSoon()
    {
        // After the edit is done, not from inside the box's own handling of it.
        if (!m_checkQueued) {
            m_checkQueued = true;
            QTimer::singleShot(0, this, &UndoBound::check);
        }
    }

    void check()
    {
        m_checkQueued = false;
        if (!m_box->isUndoAvailable() || m_box->text().size() <= kLongText)
            return;
        const int cursor = m_box->cursorPosition();
        // Setting the same text clears the history and changes nothing else.
        m_box->setText(m_box->text());
        m_box->setCursorPosition(cursor);
    }

    QLineEdit *m_box;
    bool m_checkQueued = false;
};

} // namespace

void boundUndo(QLineEdit *box) { new UndoBound(box); }
