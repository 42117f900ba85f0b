#pragma once
// Records and closes the window's modal message boxes, as an operator would
// press OK, so handlers that show one run to their end inside a test.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>

struct CaughtMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString informativeText;
};

class MessageCatcher : public QObject {
public:
    // Boxes are closed `closeAfterMs` after they appear; the largest number of
    // boxes seen open at once is kept too.
    explicit MessageCatcher(int closeAfterMs = 0) : m_closeAfterMs(closeAfterMs)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &MessageCatcher::poll);
        m_timer.start();
    }

    QList<CaughtMessage> messages;
    int maxOpenAtOnce = 0;
    // Called as each box is first seen, while its handler still waits on it.
    std::function<void()> onBox;

    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : messages)
            out << m.text;
        return out;
    }
    void clear()
    {
        messages.clear();
        maxOpenAtOnce = 0;
    }

private:
    void poll()
    {
        int open = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            ++open;
            if (!m_seen.contains(box)) {
                m_seen << box;
                messages.append({box->text(), box->windowTitle(), box->icon(), box->informativeText()});
                if (onBox)
                    onBox();
                QPointer<QMessageBox> guard(box);
                QTimer::singleShot(m_closeAfterMs, box, [guard] {
                    if (guard && guard->button(QMessageBox::Ok))
                        guard->button(QMessageBox::Ok)->click();
                    else if (guard)
                        guard->accept();
                });
            }
        }
        maxOpenAtOnce = std::max(maxOpenAtOnce, open);
        m_seen.removeIf([](const QPointer<QMessageBox> &p) { return p.isNull(); });
    }

    int m_closeAfterMs;
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_seen;
};
