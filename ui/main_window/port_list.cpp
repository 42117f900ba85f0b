#include "port_list.h"

#include "serial/port_map.h"
#include "plain_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

PortListWatcher::PortListWatcher(QComboBox *combo, PortMap &map, std::function<int()> heldPort, QObject *parent)
    : QObject(parent), m_combo(combo), m_map(map), m_heldPort(std::move(heldPort))
{
    // The drop-down list lives in a popup of its own, shown however it is
    // asked for: mouse, keyboard or showPopup.
    m_combo->view()->window()->installEventFilter(this);
    m_combo->installEventFilter(this);
    fillToolTips();
    // A window that is not showing by the first turn of the event loop has
    // no paint to wait for: its tooltips are looked up then.
    QTimer::singleShot(0, this, [this] {
        if (!m_lookedUp && !m_combo->isVisible())
            lookup();
    });
}

void PortListWatcher::lookup()
{
    m_map.lookup(m_heldPort());
    m_lookedUp = true;
    fillToolTips();
}

void PortListWatcher::fillToolTips()
{
    // Changing the chosen entry's data makes the box show the entry's text
    // again: whatever the operator typed there stays.
    QLineEdit *edit = m_combo->lineEdit();
    const QString typed = edit ? edit->text() : QString();
    const int cursor = edit ? edit->cursorPosition() : 0;
    const int n = std::min(m_combo->count(), int(PortMap::kEntries));
    for (int i = 0; i < n; ++i) {
        const QString tip = plainToolTip(m_map.toolTip(i + 1));
        if (m_combo->itemData(i, Qt::ToolTipRole).toString() != tip)
            m_combo->setItemData(i, tip, Qt::ToolTipRole);
    }
    if (edit && edit->text() != typed) {
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    }
}

bool PortListWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_combo) {
        if (event->type() == QEvent::Paint) {
            m_combo->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (!m_lookedUp)
                    lookup();
            });
        }
    } else if (event->type() == QEvent::Show) {
        lookup();
    }
    return QObject::eventFilter(watched, event);
}
