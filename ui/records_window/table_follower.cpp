#include "table_follower.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <algorithm>

TableFollower::TableFollower(QAbstractItemView *view) : QObject(view), m_view(view)
{
    QScrollBar *bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &TableFollower::onRangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &TableFollower::onValueChanged);
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { onRowsAboutToBeRemoved(first, last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
    }
}

void TableFollower::onRowsAboutToBeRemoved(int, int)
{
    m_topRow = m_following ? -1 : m_view->indexAt(QPoint(0, 0)).row();
}

void TableFollower::onRowsRemoved(int first, int last)
{
    // The scroll value counts rows (or pixels) from the top: rows dropped
    // above the first one shown would move what is read up and away. Should
    // the top row go too, the first row after it comes to the top.
    const int top = m_topRow;
    m_topRow = -1;
    if (top < 0 || first >= top)
        return;
    const int above = std::min(last, top - 1) - first + 1;
    const int step = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
        ? 1
        : std::max(1, m_view->sizeHintForRow(0));
    QScrollBar *bar = m_view->verticalScrollBar();
    m_moving = true;
    bar->setValue(std::max(0, bar->value() - above * step));
    m_moving = false;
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
