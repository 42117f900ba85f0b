#include "table_follower.h"

#include <QAbstractItemView>
#include <QScrollBar>

TableFollower::TableFollower(QAbstractItemView *view) : QObject(view), m_view(view)
{
    QScrollBar *bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &TableFollower::onRangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &TableFollower::onValueChanged);
}

void TableFollower::catchUp()
{
    if (!m_following)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    m_moving = true;
    bar->setValue(bar->maximum());
    m_moving = false;
}

void TableFollower::onRangeChanged()
{
    // A changed range moves the value by itself (clamped): that is no choice
    // of the operator's, so the flag stands and the end is sought again.
    m_moving = true;
    QScrollBar *bar = m_view->verticalScrollBar();
    if (m_following)
        bar->setValue(bar->maximum());
    m_moving = false;
}

void TableFollower::onValueChanged(int value)
{
    if (m_moving)
        return;
    m_following = value >= m_view->verticalScrollBar()->maximum();
}
